/*
 * Runs a test body as a user without root's rights, in a forked child. The child drops its
 * privileges, sends one byte through a pipe to say whether that worked, and only then runs the
 * body; the parent reads the byte, reaps the child and turns its status into an int.
 */
#include "support/users.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
}  // namespace

bool dropPrivileges() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNoGroup, kNoGroup, kNoGroup) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0 && ::geteuid() == kNobody;
}

int asUnprivileged(const std::function<int()>& body, std::string& why) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        const char ok = dropPrivileges() ? 1 : 0;
        (void)!::write(pipeFds[1], &ok, 1);
        ::close(pipeFds[1]);
        ::_exit(ok ? body() : 0);
    }
    ::close(pipeFds[1]);
    char dropped = 0;
    (void)!::read(pipeFds[0], &dropped, 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!dropped) {
        why = "cannot become the unprivileged user nobody (uid 65534) here";
        return -1;
    }
    // Only the low 8 bits of the body's result survive: 256 reads as 0. Death by SIGKILL (9) gives
    // 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void openToAll(const std::string& dir) { ::chmod(dir.c_str(), 0777); }

}  // namespace testing_support
