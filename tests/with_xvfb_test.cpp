// scripts/with-xvfb, which gives the window tests of make test their X
// server: one of its own that the command can use, stopped however the
// command ends; the display a developer named; the reason when Xvfb cannot
// start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/paths.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::exitCode;
using testing_support::slurp;
using testing_support::spit;
using testing_support::TempDir;

// What the command saw: the display named to it, and the screen's size
// as xdotool read it from the server there.
const std::string kLooks =
    "echo \"$TAMBERLO_TEST_X_DISPLAY\" >display; "
    "DISPLAY=$TAMBERLO_TEST_X_DISPLAY xdotool getdisplaygeometry >geometry.part 2>&1; mv geometry.part geometry; ";

struct Seen {
    int status = -1;
    std::string out, display, geometry;
    pid_t server = -1;  // as the script's first line tells it
};

// What an interrupted command ends with, as /proc/PID/cmdline shows it.
const std::string kAsleep("sleep\0" "60\0", 9);

// Whether a process of `group` runs `cmdline` within `seconds`.
bool runsIn(pid_t group, const std::string& cmdline, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        std::error_code ec;
        for (fs::directory_iterator it("/proc", ec), last; !ec && it != last; it.increment(ec)) {
            const std::string stat = slurp(it->path() / "stat");  // pid (comm) state ppid pgrp ...
            const auto comm = stat.rfind(')');
            if (comm == std::string::npos) continue;
            std::istringstream fields(stat.substr(comm + 1));
            char state = 0;
            pid_t parent = 0, pgrp = 0;
            if (fields >> state >> parent >> pgrp && pgrp == group && slurp(it->path() / "cmdline") == cmdline)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Runs `command` (sh) under the script in `dir`, in a process group of its
// own; with `interrupt`, that group gets SIGINT, as from Ctrl-C, once the
// command is in its last `sleep 60`. Not sooner: a shell that gets SIGINT
// just as a child of its ends normally takes it as handled by that child,
// and dash holds one that comes while it starts a child until that child
// ends; either way the shell goes on into the sleep.
Seen withXvfb(const TempDir& dir, const std::string& command, std::vector<std::string> env, bool interrupt = false) {
    env.insert(env.begin(), "TAMBERLO_TEST_X_DISPLAY=");  // what the case sets comes after
    const pid_t pid = testing_support::spawn(TAMBERLO_WITH_XVFB, {"sh", "-c", command}, env, dir.file("out"), dir.path(),
                                             [] { return ::setpgid(0, 0) == 0; });
    if (interrupt && runsIn(pid, kAsleep, 30)) ::kill(-pid, SIGINT);
    Seen r;
    r.status = exitCode(testing_support::waitFor(pid, 30));
    r.out = slurp(dir.file("out"));
    r.display = slurp(dir.file("display"));
    r.geometry = slurp(dir.file("geometry"));
    if (const auto at = r.out.find("(pid "); at != std::string::npos && at < r.out.find('\n'))
        r.server = static_cast<pid_t>(std::atoi(r.out.c_str() + at + 5));
    return r;
}

const std::string kCannotStart = "window tests skipped: Xvfb could not start";

// The command runs with a server it can use, which is gone once the
// script has ended, whether the command succeeded, failed or was
// interrupted; its status is the script's.
TEST(WithXvfb, TheCommandHasAServerThatIsStoppedHoweverItEnds) {
    struct Case {
        const char* name;
        std::string tail;
        bool interrupt;
        int status;
    };
    for (const Case& c : {Case{"succeeds", "exit 0", false, 0}, Case{"fails", "exit 3", false, 3},
                          Case{"interrupted", "sleep 60", true, 130}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Seen r = withXvfb(dir, kLooks + c.tail, {}, c.interrupt);
        if (r.out.rfind(kCannotStart, 0) == 0) GTEST_SKIP() << r.out;
        EXPECT_EQ(r.status, c.status) << r.out;
        ASSERT_EQ(r.display.rfind(':', 0), 0u) << r.display << r.out;
        EXPECT_EQ(r.out.rfind("window tests: on Xvfb " + r.display.substr(0, r.display.size() - 1) + " (pid ", 0), 0u)
            << r.out;
        EXPECT_EQ(r.geometry, "1280 800\n");
        ASSERT_GT(r.server, 0) << r.out;
        const bool alive = ::kill(r.server, 0) == 0;
        EXPECT_FALSE(alive) << "the server goes on";
        if (alive) ::kill(r.server, SIGTERM);
    }
}

// The server stays as it was after a client: it does not reset once it has
// seen the last one go.
TEST(WithXvfb, TheServerKeepsWhatAClientLeftAfterTheLastOneLeaves) {
    TempDir dir;
    // The server has seen the first client go once its descriptors are back
    // to those it had before it; waited for some seconds at most.
    const Seen r = withXvfb(
        dir,
        "x=$(pgrep -P $PPID -x Xvfb); fds() { ls /proc/$x/fd | wc -l; }; before=$(fds); export "
        "DISPLAY=$TAMBERLO_TEST_X_DISPLAY; xprop -root -f TAMBERLO_LEFT 8s -set TAMBERLO_LEFT here || exit 9; "
        "for _ in $(seq 300); do [ $(fds) -le $before ] && break; sleep 0.02; done; xprop -root TAMBERLO_LEFT >left",
        {});
    if (r.out.rfind(kCannotStart, 0) == 0) GTEST_SKIP() << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(slurp(dir.file("left")), "TAMBERLO_LEFT(STRING) = \"here\"\n") << r.out;
}

// A display named by the developer is used, and no server is started.
TEST(WithXvfb, ADisplayNamedIsTheOneUsed) {
    TempDir dir;
    const Seen r = withXvfb(dir, "echo \"$TAMBERLO_TEST_X_DISPLAY\" >display", {"TAMBERLO_TEST_X_DISPLAY=:4321"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.display, ":4321\n");
    EXPECT_EQ(r.out, "window tests: on :4321, the display named in TAMBERLO_TEST_X_DISPLAY\n");
}

// An Xvfb that cannot start: the command runs without a display, and the
// last line says why, in the server's own words.
TEST(WithXvfb, WhenXvfbCannotStartTheCommandRunsAndTheLastLineSaysWhy) {
    TempDir dir;
    fs::create_directory(dir.file("bin"));
    spit(dir.file("bin/Xvfb"), "#!/bin/sh\nprintf '(EE) \\nFatal server error:\\n(EE) no screens found(EE) \\n' >&2\nexit 1\n");
    ::chmod(dir.file("bin/Xvfb").c_str(), 0755);
    const char* path = std::getenv("PATH");
    const Seen r = withXvfb(dir, "echo \"[$TAMBERLO_TEST_X_DISPLAY]\"; exit 4",
                           {"PATH=" + dir.file("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    EXPECT_EQ(r.status, 4);
    const std::string why = kCannotStart + " (it exited with status 1: no screens found)\n";
    EXPECT_EQ(r.out, why + "[]\n" + why);
}

}  // namespace
