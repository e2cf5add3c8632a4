// Settings files the game cannot use: ones that are there but cannot be
// read, and ones that belong to another user. CI runs as root, who may read
// and write everything, so those tests drop to an unprivileged user.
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
