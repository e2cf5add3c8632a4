// Files that belong to another user: CI runs as root, who may read and
// write everything, so such tests drop to an unprivileged user in a child.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Runs `body` in a child process that is not root (it becomes nobody when
// the test runs as root) and returns what it returned; -1 when no child
// can drop its privileges here, with the reason in `why`.
int asUnprivileged(const std::function<int()>& body, std::string& why);

// In a child about to exec: becomes nobody when root. False when that fails.
bool dropPrivileges();

// Lets every user into a test folder (they are made private).
void openToAll(const std::string& dir);

}  // namespace testing_support
