// Settings files the game cannot use: ones that are there but cannot be
// read, and ones that belong to another user. Root may read and write
// everything, so run as root those tests drop to the user nobody; run by
// an ordinary user they stay that user, and what needs another user's
// file is left out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/ini.hpp"

namespace testing_support {

// What the regular ones begin with.
extern const std::string kUnusableText;

struct UnusableFile {
    const char* name;
    void (*make)(const std::string& path);
    rt::IniFault::Kind kind;
    const char* reason;
};
// Too large, a folder, a pipe: never to be written over.
const std::vector<UnusableFile>& unusableFiles();
// Whether what make() made at `path` is still there as it was.
bool stillAsMade(const std::string& path);

// Runs `body` in a child process that is not root (it becomes nobody when
// the test runs as root) and returns what it returned; -1 when no child
// can drop its privileges here, with the reason in `why`.
int asUnprivileged(const std::function<int()>& body, std::string& why);

// In a child about to exec: becomes nobody when root. False when that fails.
bool dropPrivileges();

// Makes `path` the unprivileged child's own: nobody's when root; an
// ordinary user's files are theirs already. False when that fails.
bool giveToUnprivileged(const std::string& path);

// Whether the unprivileged child is another user than the one who made
// the test's files, which only root can bring about; the reason in `why`
// when not.
bool unprivilegedIsAnotherUser(std::string& why);

// Whether this process may open `path` to write, as the kernel answers it:
// root may write a read-only file, an ordinary user may not.
bool mayWrite(const std::string& path);

// Lets every user into a test folder (they are made private).
void openToAll(const std::string& dir);

// The game's binary and pictures copied into a fresh folder in `under`
// that every user may enter, as bin/tamberlo beside share/tamberlo, where
// it finds them as installed; removed with it.
class GameCopy {
public:
    explicit GameCopy(const std::string& under);
    ~GameCopy();
    GameCopy(const GameCopy&) = delete;
    GameCopy& operator=(const GameCopy&) = delete;

    // The binary's path; "" where none could be made there that another
    // user can run (no child can become nobody, a file system mounted
    // noexec), with the reason in why().
    const std::string& binary() const { return binary_; }
    const std::string& why() const { return why_; }

private:
    std::string root_, binary_, why_;
};

// The copy of the game for tests that run it as another user, who may not
// reach the build tree (a clone in /root or in a private folder): made once
// per test program under /tmp. Its path, or "" with the reason in `why`.
std::string gameForOthers(std::string& why);

}  // namespace testing_support
