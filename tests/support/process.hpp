// The real program run as a child process, for the tests of the binary.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Starts `binary` with these arguments, the extra environment ("NAME=value";
// "NAME=" empties one) and stdout and stderr together in `log`; in `cwd`
// when given. `inChild` runs in the child before the program starts; when
// it returns false the child ends with status 126.
pid_t spawn(const std::string& binary, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log, const std::string& cwd = "", const std::function<bool()>& inChild = {});

// The child's wait status; after `seconds` it is killed and the test fails.
int waitFor(pid_t pid, int seconds);

// The exit status, or 128 + the signal that ended it.
int exitCode(int status);

// What `body` returns, run in a child process that then ends with _exit:
// no static destructors, no leak check of a sanitized build. The child's
// exit code (2 where what it returned could not be passed on) in `code`.
std::string fromChild(const std::function<std::string()>& body, int& code);

// The whole file, or "" when there is none.
std::string slurp(const std::string& path);
// How often `part` stands in `text`.
int count(const std::string& text, const std::string& part);
// The temporary files of a writer ("….tmp-…") in folder `dir`.
int temporaries(const std::string& dir);
// Makes or replaces the file with exactly `text`.
void spit(const std::string& path, const std::string& text);

// What this process writes on stderr while one lives goes into a file.
class Stderr {
public:
    explicit Stderr(const std::string& path);
    ~Stderr();
    Stderr(const Stderr&) = delete;
    Stderr& operator=(const Stderr&) = delete;

private:
    int saved_ = -1;
};

// Whether a file of at least `bytes` bytes stands at `path` within `seconds`.
bool waitForFile(const std::string& path, std::size_t bytes, int seconds);

}  // namespace testing_support
