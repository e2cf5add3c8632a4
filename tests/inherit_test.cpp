// What a program the game starts is handed: the browser, from a web link,
// and any program started by a plain fork and exec, as SDL_OpenURL and other
// libraries start theirs. None of the game's descriptors reaches it: had
// the browser the data folder or its lock file open, it would keep the
// folder locked after the game quits, and the next start would be refused
// as another copy; had it a save's temporary file, it would hold the next
// savedata.ini open for writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/folder_lock.hpp"
#include "runtime/ini.hpp"
#include "runtime/sdl/sdl_platform.hpp"
#include "shell/settings.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"
#include "support/sdl_fixture.hpp"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using Descriptors = std::map<int, std::string>;  // number: what it leads to

std::string text(const Descriptors& fds) {
    std::string out;
    for (const auto& [fd, what] : fds) out += std::to_string(fd) + " -> " + what + "\n";
    return out;
}

// Whether `done` holds within 30 seconds, asked again and again.
template <typename Done>
bool within30s(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// xdg-open, first on PATH while it lives: it writes down what it was handed
// (its arguments, and where its stdin, stdout and stderr lead as it starts)
// and then, as a browser does, stays, so that the test can look at what it
// holds open. The shell that runs it holds no more than that once it has
// made way for sleep, whose stdin, stdout and stderr lead nowhere: one left
// behind holds no pipe of the test runner's.
class Browser {
public:
    Browser() : path_(dir_.file("xdg-open")), env_{{"PATH", (dir_.path() + ":" + searchPath()).c_str()}} {
        spit(path_, "#!/bin/sh\ns=; for n in 0 1 2; do s=\"$s$(readlink /proc/$$/fd/$n || echo closed)\n\"; done\n"
                        "printf '%s' \"$s\" >'" + dir_.file("standard") + "'\n"
                        "printf '%s\\n' \"$$\" \"$#\" \"$@\" >'" + dir_.file("args.part") + "' && mv '" +
                        dir_.file("args.part") + "' '" + dir_.file("args") + "'\nexec sleep 600 </dev/null >/dev/null 2>&1\n");
        fs::permissions(path_, fs::perms(0755));
    }
    ~Browser() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    const std::string& program() const { return path_; }

    struct Seen {
        pid_t pid = -1;
        std::vector<std::string> args;
        Descriptors fds;
        std::string environment;  // NAME=value, each after a line end
        std::string standard;     // where its stdin, stdout and stderr led as it started, a line each
    };
    // The last one started, once it waits; the next start is looked for anew.
    Seen seen() {
        Seen s;
        const std::string args = dir_.file("args");
        if (!waitForFile(args, 1, 30)) return s;
        std::istringstream in(slurp(args));
        fs::remove(args);
        std::string line;
        std::getline(in, line);
        s.pid = pid_ = std::stoi(line);
        std::getline(in, line);
        for (int n = std::stoi(line); n > 0 && std::getline(in, line);) s.args.push_back(line), --n;
        s.standard = slurp(dir_.file("standard"));
        const std::string proc = "/proc/" + std::to_string(s.pid);
        // Asleep, past what sleep opens and closes as it starts (the
        // loader's files, the locale's).
        const auto asleep = [&] {
            const std::string call = slurp(proc + "/syscall");
            return slurp(proc + "/comm") == "sleep\n" && (call.rfind(std::to_string(SYS_clock_nanosleep) + " ", 0) == 0 ||
                                                          call.rfind(std::to_string(SYS_nanosleep) + " ", 0) == 0);
        };
        if (!within30s(asleep)) return s;
        for (const auto& e : fs::directory_iterator(proc + "/fd")) {
            std::error_code ec;
            s.fds[std::stoi(e.path().filename().string())] = fs::read_symlink(e.path(), ec).string();
        }
        s.environment = "\n" + slurp(proc + "/environ");
        std::replace(s.environment.begin(), s.environment.end(), '\0', '\n');
        return s;
    }
    // Ends the last one. Reaped here when it is this process's child;
    // otherwise whether its parent reaped it, leaving no zombie.
    bool end(bool reapHere = false) {
        const pid_t pid = std::exchange(pid_, -1);
        if (pid <= 0) return false;
        ::kill(pid, SIGKILL);
        if (reapHere) return ::waitpid(pid, nullptr, 0) == pid;
        return within30s([&] { return slurp("/proc/" + std::to_string(pid) + "/stat").empty(); });
    }

private:
    static std::string searchPath() {
        const char* p = ::getenv("PATH");
        return p != nullptr ? p : "/usr/bin:/bin";
    }
    TempDir dir_;
    std::string path_;
    EnvFor env_;
    pid_t pid_ = -1;
};

// The program started as any library starts one: fork, exec, nothing closed.
Browser::Seen startedPlainly(Browser& browser, const std::string& url) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(browser.program().c_str(), "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Browser::Seen s = browser.seen();
    EXPECT_EQ(s.pid, pid);
    if (s.pid == pid) browser.end(true);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return s;
}

// A save held between making its temporary file and writing it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool held = false, go = false;
};

// With everything of the game's open at once (the data folder locked, a
// folder locked through its .lock file as on NFS, the store's copy of the
// folder, a save in flight, the fonts) a program started the plain way
// finds none of it; the browser, started by the game, finds only stdin,
// stdout and stderr, whatever a library left open besides.
TEST(Inherited, NoneOfTheGamesDescriptorsReachAProgramItStarts) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Browser browser;
    // What this process passes on of its own, from whatever started it.
    const Descriptors before = startedPlainly(browser, "https://example.com/").fds;
    ASSERT_FALSE(before.empty()) << "the stand-in for the browser never ran";

    TempDir data, nfs;
    rt::FolderLock dataLock, nfsLock;
    ASSERT_EQ(dataLock.take(data.path()), rt::FolderLock::Taken);
    nfsLock.flockCall = [](int fd, int operation) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EBADF;  // as NFS refuses a folder
            return -1;
        }
        return ::flock(fd, operation);
    };
    ASSERT_EQ(nfsLock.take(nfs.path()), rt::FolderLock::Taken);
    ASSERT_TRUE(fs::exists(nfs.file(rt::FolderLock::kLockFile)));

    Gate gate;
    auto store = std::make_unique<rt::FileIniStore>(data.file("savedata.ini"), dataLock.folder());
    store->seam = [&gate](rt::WriteStep step, const std::function<int()>& run) {
        if (step == rt::WriteStep::WriteData) {
            std::unique_lock<std::mutex> lock(gate.m);
            gate.held = true;
            gate.cv.notify_all();
            gate.cv.wait(lock, [&] { return gate.go; });
        }
        return run();
    };
    tamberlo::Settings settings(std::move(store));
    // Let go however the test ends: a failed assertion must not leave the
    // writer held and the test waiting for it.
    const struct LetGo {
        Gate& gate;
        ~LetGo() {
            {
                const std::lock_guard<std::mutex> lock(gate.m);
                gate.go = true;
            }
            gate.cv.notify_all();
        }
    } letGo{gate};
    tamberlo::GameState state;
    settings.load(state);  // its defaults are its first save
    {
        std::unique_lock<std::mutex> lock(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate.held; }));
    }
    ASSERT_EQ(temporaries(data.path()), 1);

    rt::SpriteBank bank;
    rt::SoundBank sounds;
    rt::SdlApp app;
    std::string error;
    ASSERT_TRUE(app.init(sdlTestOptions(), bank, sounds, error)) << error;

    const Browser::Seen plain = startedPlainly(browser, "https://example.com/");
    EXPECT_EQ(plain.fds, before) << "started the plain way, it holds\n"
                                 << text(plain.fds) << "where it held\n"
                                 << text(before);

    // A descriptor that is not close-on-exec, as a library may leave one.
    const int library = ::open(nfs.file("library").c_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(library, 0);
    ASSERT_TRUE(app.platform().openUrl("https://example.com/"));
    const Browser::Seen started = browser.seen();
    EXPECT_EQ(started.args, std::vector<std::string>{"https://example.com/"});
    Descriptors standard = started.fds;
    std::erase_if(standard, [](const auto& fd) { return fd.first > 2; });
    EXPECT_EQ(started.fds, standard) << "the browser holds\n" << text(started.fds);
    EXPECT_FALSE(standard.empty());
    EXPECT_TRUE(browser.end());
    ::close(library);

    {
        const std::lock_guard<std::mutex> lock(gate.m);
        gate.go = true;
    }
    gate.cv.notify_all();
    settings.flush();
    EXPECT_TRUE(settings.saving());
    EXPECT_NE(slurp(data.file("savedata.ini")).find("credit=5000.00"), std::string::npos);
}

// The address reaches xdg-open as one argument, whatever a shell would make
// of it, with the game's stdin, stdout and stderr, and its environment
// less what a launcher preloaded into the game (its library path stays). Without xdg-open, or without an address, nothing is started.
TEST(Browser, GetsTheAddressAsOneArgumentAndNoPreloadedLibrary) {
    Browser browser;
    TempDir dir;
    const EnvFor env{{"LD_PRELOAD", TAMBERLO_TEST_SYSCALLS},
                     {"LD_LIBRARY_PATH", "/opt/tamberlo-test"},
                     {"TAMBERLO_TEST_PASSED_ON", "yes"}};
    const std::string url = "https://example.com/a b?x='1'&y=\"2\";$(touch " + dir.file("shell") + ")`touch " +
                            dir.file("shell") + "`|*";
    rt::SdlPlatform platform;
    ASSERT_TRUE(platform.openUrl(url));
    const Browser::Seen seen = browser.seen();
    EXPECT_EQ(seen.args, std::vector<std::string>{url});
    // Its stdin, stdout and stderr are the game's: a program without them
    // would have the first files it opens taken for them.
    std::string standard;
    for (int n = 0; n < 3; ++n) {
        std::error_code ec;
        const std::string to = fs::read_symlink("/proc/self/fd/" + std::to_string(n), ec).string();
        standard += (ec ? "closed" : to) + "\n";
    }
    EXPECT_EQ(seen.standard, standard);
    EXPECT_EQ(seen.environment.find("LD_PRELOAD="), std::string::npos) << seen.environment;
    EXPECT_NE(seen.environment.find("\nTAMBERLO_TEST_PASSED_ON=yes\n"), std::string::npos) << seen.environment;
    EXPECT_NE(seen.environment.find("\nLD_LIBRARY_PATH=/opt/tamberlo-test\n"), std::string::npos) << seen.environment;
    EXPECT_TRUE(browser.end());
    EXPECT_FALSE(fs::exists(dir.file("shell")));

    EXPECT_FALSE(platform.openUrl(""));
    const EnvFor nowhere{{"PATH", dir.path().c_str()}};
    EXPECT_FALSE(platform.openUrl("https://example.com/"));
}

}  // namespace
