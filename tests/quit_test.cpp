// Quitting signals: any number of them, in any order, are one orderly quit
// that waits for the save on its way to the disk; one that comes after the
// grace gives up a save that hangs, says so, and ends with status 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/quit.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::count;
using testing_support::exitCode;
using testing_support::slurp;
using testing_support::spit;
using testing_support::TempDir;
using testing_support::temporaries;
using testing_support::waitFor;
using Clock = std::chrono::steady_clock;

// Three decimals: the game's first save writes the credit back to the
// cent, so the file tells whether that save landed.
const std::string kOdd = "[fakemoney]\ncredit=400.005\n";

// The game on `data`, headless, every fsync of a file slowed by `fsyncMs`;
// the file `mark` is made as the first save reaches its fsync. Under
// `timeout`, which signals the game and then its process group, when asked.
pid_t startSlowed(const std::string& data, const std::string& mark, const std::string& log, int fsyncMs,
                  bool underTimeout = false) {
    const std::string preload = std::string("LD_PRELOAD=") + TAMBERLO_TEST_SYSCALLS;
    std::vector<std::string> args = {"--data-dir", data};
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                    "TAMBERLO_TEST_FSYNC_MS=" + std::to_string(fsyncMs),
                                    "TAMBERLO_TEST_FSYNC_MARK=" + mark};
    // The library is for the game alone (a sanitized one loads into no
    // other program): env puts it in as it becomes the game.
    if (underTimeout)
        args.insert(args.begin(), {"--preserve-status", "600", "/usr/bin/env", preload, TAMBERLO_BINARY});
    else
        env.push_back(preload);
    return testing_support::spawn(underTimeout ? "/usr/bin/timeout" : TAMBERLO_BINARY, args, env, log, "",
                                  [] { return ::setpgid(0, 0) == 0; });
}

bool waitForMark(const std::string& mark, pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
        if (fs::exists(mark)) return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct Repeats {
    const char* name;
    std::vector<int> signals;  // sent as the first save is on its way, a moment apart
    bool underTimeout = false;  // or: timeout's time runs out then
};

void PrintTo(const Repeats& r, std::ostream* os) { *os << r.name; }

class QuitAskedAgain : public ::testing::TestWithParam<Repeats> {};

TEST_P(QuitAskedAgain, WaitsForTheSaveInFlightAndEndsCleanly) {
    const Repeats& c = GetParam();
    TempDir data, scratch;
    spit(data.file("savedata.ini"), kOdd);
    const std::string mark = scratch.file("saving"), log = scratch.file("log");
    const pid_t pid = startSlowed(data.path(), mark, log, 1500, c.underTimeout);
    ASSERT_TRUE(waitForMark(mark, pid)) << slurp(log);
    if (c.underTimeout) ::kill(pid, SIGALRM);  // its timer, which it answers as it would when it ran out
    for (const int sig : c.signals) {
        ::kill(pid, sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_EQ(exitCode(waitFor(pid, 60)), 0) << slurp(log);
    EXPECT_NE(slurp(data.file("savedata.ini")).find("credit=400.01\n"), std::string::npos) << slurp(data.file("savedata.ini"));
    EXPECT_EQ(temporaries(data.path()), 0);
    EXPECT_EQ(slurp(log), "");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitAskedAgain,
    ::testing::Values(Repeats{"TermTwice", {SIGTERM, SIGTERM}}, Repeats{"IntTwice", {SIGINT, SIGINT}},
                      Repeats{"HupTwice", {SIGHUP, SIGHUP}}, Repeats{"TermThenInt", {SIGTERM, SIGINT}},
                      Repeats{"HupThenTerm", {SIGHUP, SIGTERM}}, Repeats{"ThreeInARow", {SIGINT, SIGTERM, SIGINT}},
                      Repeats{"Timeout", {}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A save that hangs (a dead network disk): asked again after the grace,
// the game gives it up at once, in one line, with status 1, and the file
// keeps what it held.
TEST(QuitAskedAgain, AfterTheGraceGivesUpASaveThatHangs) {
    TempDir data, scratch;
    spit(data.file("savedata.ini"), kOdd);
    const std::string mark = scratch.file("saving"), log = scratch.file("log");
    const pid_t pid = startSlowed(data.path(), mark, log, 600000);
    ASSERT_TRUE(waitForMark(mark, pid)) << slurp(log);
    const auto first = Clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - first < std::chrono::seconds(30)) {
        ::kill(pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto took = Clock::now() - first;
    if (ended == 0) status = waitFor(pid, 1);
    EXPECT_EQ(exitCode(status), 1) << slurp(log);
    EXPECT_GE(took, rt::kQuitGrace);
    EXPECT_EQ(slurp(log), "tamberlo: asked again to quit, 2 s or more after the first time, while the save of " +
                              data.file("savedata.ini") +
                              " was still on its way: it is given up, and the file keeps the state from before it\n");
    EXPECT_EQ(slurp(data.file("savedata.ini")), kOdd);
}

// The same rules in the process itself, where what hangs need not be a
// save.
TEST(QuitSignals, RepeatsWithinTheGraceAreOneQuitAndOneAfterItEndsAtOnce) {
    const auto pastTheGrace = [] { std::this_thread::sleep_for(rt::kQuitGrace + std::chrono::milliseconds(100)); };
    const std::string kSaving = "tamberlo: the save in flight\n";
    struct Case {
        const char* name;
        std::function<void()> then;  // after the handlers are taken
        int code;
        std::string said;
    };
    const Case cases[] = {
        {"three at once",
         [] {
             std::raise(SIGTERM);
             std::raise(SIGINT);
             std::raise(SIGHUP);
         },
         0, ""},
        {"one past the grace, a save in flight",
         [&] {
             std::raise(SIGTERM);
             const rt::SaveInFlight saving(kSaving);
             pastTheGrace();
             std::raise(SIGINT);
         },
         1, kSaving},
        {"one past the grace, no save in flight since the last one ended",
         [&] {
             std::raise(SIGTERM);
             { const rt::SaveInFlight ended(kSaving); }
             pastTheGrace();
             std::raise(SIGHUP);
         },
         1,
         "tamberlo: asked again to quit, 2 s or more after the first time: ending at once, with no save in "
         "flight\n"},
        {"a repeat after the back end let go, as the program ends",
         [] {
             std::raise(SIGTERM);
             rt::releaseQuitSignals();
             std::raise(SIGTERM);
         },
         0, ""},
        {"no quit: let go, the signal is the system's again",
         [] {
             rt::releaseQuitSignals();
             std::raise(SIGTERM);
         },
         128 + SIGTERM, ""},
        {"started again after a quit: none under way, and let go, the signal is the system's again",
         [] {
             std::raise(SIGTERM);
             rt::catchQuitSignals();
             if (rt::quitSignalled().load()) return;
             rt::releaseQuitSignals();
             std::raise(SIGTERM);
         },
         128 + SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string err = dir.file("stderr");
        int code = -1;
        const std::string out = testing_support::fromChild(
            [&] {
                const testing_support::Stderr capture(err);
                rt::catchQuitSignals();
                c.then();
                return std::string(rt::quitSignalled().load() ? "asked" : "not asked");
            },
            code);
        EXPECT_EQ(code, c.code) << out;
        if (c.code == 0) {
            EXPECT_EQ(out, "asked");
        }
        EXPECT_EQ(slurp(err), c.said);
    }
}

}  // namespace
