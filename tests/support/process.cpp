/*
 * Runs programs or functions in forked children, limits how long a test waits for a spawned one,
 * and reads or writes the files around them. A test passes the pid from spawn to waitFor, which
 * reaps the child, and gives the raw wait status to exitCode. fromChild forks, reads and reaps in
 * one call, with a pipe for the result and no time limit.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

pid_t spawn(const std::string& binary, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log, const std::string& cwd, const std::function<bool()>& inChild) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // Comes before the redirection, so what inChild prints still goes to the test's own
        // output.
        if (inChild && !inChild()) ::_exit(126);
        // Opened before the chdir: a relative log path counts from the caller's folder, a relative
        // binary path from cwd.
        FILE* f = std::fopen(log.c_str(), "w");
        if (f != nullptr) {
            ::dup2(::fileno(f), 1);
            ::dup2(::fileno(f), 2);
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        // putenv keeps the pointer, not a copy; the strings in env last until the exec.
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string bin = binary;
        argv.push_back(bin.data());
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the game did not end in time";
    return status;
}

// A child that waitFor had to kill gives 128 + 9 = 137.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

std::string fromChild(const std::function<std::string()>& body, int& code) {
    // Stays -1 when no pipe or no child can be made.
    code = -1;
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = body();
        ::_exit(::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 2);
    }
    ::close(fds[1]);
    std::string out;
    if (pid < 0) {
        ::close(fds[0]);
        return "no child";
    }
    char buf[512];
    // Read to the end before waitpid: a child with more to say than the pipe holds would block in
    // write and never exit. The end is seen only because the parent has closed its own write end.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    code = exitCode(status);
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    // Moves on by one character, so overlapping matches count: "aa" stands twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

int temporaries(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().find(".tmp-") != std::string::npos;
    return n;
}

void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

Stderr::Stderr(const std::string& path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    ::dup2(::fileno(f), 2);
    // Descriptor 2 is a duplicate by now, so closing f leaves the redirection in place.
    std::fclose(f);
}

Stderr::~Stderr() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
}

bool waitForFile(const std::string& path, std::size_t bytes, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (slurp(path).size() < bytes) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace testing_support
