// The game where the machine takes something away: its folder swapped
// during a save, threads, memory, the file-size and descriptor limits, the
// display. What cannot be had is done without, told in one line, or ends
// the game with one line and status 1; never a signal, never a lost save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files.hpp"
#include "runtime/folder_lock.hpp"
#include "runtime/ini.hpp"
#include "runtime/limits.hpp"
#include "runtime/sdl/sdl_svg.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"
#include "support/unusable.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::count;
using testing_support::exitCode;
using testing_support::slurp;
using testing_support::spit;
using testing_support::TempDir;
using testing_support::temporaries;
using testing_support::waitFor;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// ---- A folder swapped ------------------------------------------------------

// The folder moved away and another put in its place at any step of a
// save: the save goes on into the folder it began in, and the other's file
// stays as it is. So does a read: it reads the folder held.
TEST(Edges, ASaveGoesIntoTheFolderItWasGivenWhateverTakesItsPlaceAtAnyStep) {
    const std::string theirs = "[fakemoney]\ncredit=777.77\n";
    struct Case {
        const char* name;
        int step;  // a WriteStep, or -1: before the save
    };
    std::vector<Case> cases{{"before the save", -1}};
    for (auto s : {rt::WriteStep::CreateTemp, rt::WriteStep::WriteData, rt::WriteStep::Sync, rt::WriteStep::Rename,
                   rt::WriteStep::SyncDir})
        cases.push_back({rt::stepName(s), static_cast<int>(s)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = dir.file("data"), away = dir.file("away");
        fs::create_directory(data);
        spit(data + "/savedata.ini", "[fakemoney]\ncredit=1.00\n");
        const int folder = rt::openFolder(data);
        ASSERT_GE(folder, 0);
        rt::FileIniStore ini(data + "/savedata.ini", folder);
        ::close(folder);  // the store keeps its own
        auto swap = [&] {
            fs::rename(data, away);
            fs::create_directory(data);
            spit(data + "/savedata.ini", theirs);
        };
        ASSERT_TRUE(ini.open());
        ini.writeNumber("fakemoney", "credit", 3, 2);
        if (c.step < 0) swap();
        ini.seam = [&](rt::WriteStep s, const std::function<int()>& step) {
            if (static_cast<int>(s) == c.step) swap();
            return step();
        };
        EXPECT_TRUE(ini.save());
        EXPECT_EQ(slurp(data + "/savedata.ini"), theirs);
        EXPECT_EQ(slurp(away + "/savedata.ini"), "[fakemoney]\ncredit=3.00\n");
        EXPECT_EQ(temporaries(data) + temporaries(away), 0);

        // And the next run's read, with the store's folder swapped again.
        const int held = rt::openFolder(away);
        rt::FileIniStore again(away + "/savedata.ini", held);
        ::close(held);
        fs::rename(away, dir.file("gone"));
        fs::create_directory(away);
        spit(away + "/savedata.ini", theirs);
        ASSERT_TRUE(again.open());
        EXPECT_EQ(again.readNumber("fakemoney", "credit", 0), 3);
    }
}

// A stale temporary file of a killed writer is swept from the folder held,
// and not from one that took its path.
TEST(Edges, TheSweepOfStaleTemporariesIsInTheFolderHeld) {
    TempDir dir;
    const std::string data = dir.file("data"), away = dir.file("away");
    fs::create_directory(data);
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    spit(data + "/savedata.ini.tmp-ours12", "x");
    fs::last_write_time(data + "/savedata.ini.tmp-ours12", old);
    const int folder = rt::openFolder(data);
    rt::FileIniStore ini(data + "/savedata.ini", folder);
    ::close(folder);
    fs::rename(data, away);
    fs::create_directory(data);
    spit(data + "/savedata.ini.tmp-them34", "y");
    fs::last_write_time(data + "/savedata.ini.tmp-them34", old);
    ASSERT_TRUE(ini.open());
    EXPECT_FALSE(fs::exists(away + "/savedata.ini.tmp-ours12"));
    EXPECT_TRUE(fs::exists(data + "/savedata.ini.tmp-them34"));
}

// On a file system without locks the folder is still held open for the
// saves, and known under its other names, so that it is not locked (and
// told) a second time as the folder of the file.
TEST(Edges, WithoutLocksTheFolderStaysOpenAndKnown) {
    TempDir dir;
    fs::create_directory_symlink(dir.path(), dir.file("alias"));
    for (int err : {ENOLCK, EOPNOTSUPP}) {
        rt::FolderLock lock;
        lock.flockCall = [err](int, int) {
            errno = err;
            return -1;
        };
        ASSERT_EQ(lock.take(dir.path()), rt::FolderLock::Unsupported);
        EXPECT_EQ(lock.error(), err);
        EXPECT_GE(lock.folder(), 0);
        EXPECT_TRUE(lock.is(dir.file("alias")));
        EXPECT_FALSE(lock.holds(dir.path()));
        EXPECT_FALSE(rt::FolderLock::heldBy({&lock}, dir.path()));
    }
    rt::FolderLock busy;
    busy.flockCall = [](int, int) {
        errno = EWOULDBLOCK;
        return -1;
    };
    EXPECT_EQ(busy.take(dir.path()), rt::FolderLock::Busy);
    EXPECT_EQ(busy.folder(), -1);
}

// ---- The game under the machine's limits -----------------------------------

struct Outcome {
    int status = -1;
    std::string log;
    bool reached = false;  // saved its frame, and was then stopped
};

// Runs the game on `data` with `limits` set in the child, until it has
// saved frame 10 (then stops it with SIGTERM) or ended by itself.
Outcome runWith(const std::string& data, const std::function<bool()>& limits, int seconds = 60,
                std::vector<std::string> env = {}, const std::string& game = TAMBERLO_BINARY) {
    TempDir scratch;
    testing_support::openToAll(scratch.path());
    const std::string png = scratch.file("frame.png"), log = scratch.file("log");
    env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TAMBERLO_SCREENSHOT=" + png,
                           "TAMBERLO_SCREENSHOT_FRAME=10"});
    const pid_t pid = testing_support::spawn(game, {"--data-dir", data}, env, log, "", limits);
    Outcome r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            r.status = status;
            r.log = slurp(log);
            return r;
        }
        if (slurp(png).size() >= 8) {
            r.reached = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGTERM);
    r.status = waitFor(pid, 20);
    r.log = slurp(log);
    return r;
}

std::function<bool()> limit(int resource, rlim_t soft, rlim_t hard) {
    return [=] {
        const rlimit l{soft, hard};
        return ::setrlimit(resource, &l) == 0;
    };
}

// A save past the file-size limit fails as a full disk would: told once,
// the file kept, no temporary file left; the game plays on.
TEST(Edges, ASavePastTheFileSizeLimitIsToldAndLeavesNothingBehind) {
    TempDir data;
    const std::string path = data.file("savedata.ini");
    std::string big = "[other]\n";
    while (big.size() < 4096) big += "key" + std::to_string(big.size()) + "=1\n";
    spit(path, big);
    const Outcome r = runWith(data.path(), limit(RLIMIT_FSIZE, 2048, 2048));
    EXPECT_TRUE(r.reached) << r.log;
    EXPECT_EQ(exitCode(r.status), 0) << r.log;
    EXPECT_EQ(r.log, "tamberlo: cannot save " + path + " (" + std::strerror(EFBIG) + "); progress is not being saved\n");
    EXPECT_EQ(slurp(path), big);
    EXPECT_EQ(temporaries(data.path()), 0);
}

// Caught rather than ignored: a program the game starts, the browser, dies
// of a file too large as it would anywhere.
TEST(Edges, AProgramTheGameStartsKeepsTheDefaultForAFileTooLarge) {
    TempDir dir;
    const std::string out = dir.file("status");
    const pid_t pid = ::fork();
    if (pid == 0) {
        rt::fitLimits(0);
        struct sigaction now {};
        ::sigaction(SIGXFSZ, nullptr, &now);
        if (now.sa_handler == SIG_DFL) ::_exit(2);  // the game's own write would end it
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execlp("grep", "grep", "^SigIgn:", "/proc/self/status", static_cast<char*>(nullptr));
        ::_exit(3);
    }
    EXPECT_EQ(exitCode(waitFor(pid, 20)), 0);
    const std::string line = slurp(out);
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << line;
}

// The game needs so many descriptors: below that, where the hard limit
// allows, it raises its own; where not, it says so and does not start. At
// the limit it plays and saves.
TEST(Edges, TooFewDescriptorsAreRaisedOrToldBeforeAnythingStarts) {
    constexpr rlim_t kNeeded = 64;
    struct Case {
        rlim_t soft, hard;
        bool plays;
    };
    for (const Case c : {Case{kNeeded - 1, kNeeded - 1, false}, Case{20, 20, false}, Case{kNeeded, kNeeded, true},
                         Case{20, kNeeded, true}, Case{20, 4096, true}}) {
        SCOPED_TRACE(std::to_string(c.soft) + "/" + std::to_string(c.hard));
        TempDir data;
        const Outcome r = runWith(data.path(), limit(RLIMIT_NOFILE, c.soft, c.hard));
        EXPECT_EQ(r.reached, c.plays) << r.log;
        EXPECT_EQ(exitCode(r.status), c.plays ? 0 : 1) << r.log;
        if (c.plays) {
            EXPECT_EQ(r.log, "");
            EXPECT_NE(slurp(data.file("savedata.ini")).find("credit=5000.00"), std::string::npos);
        } else {
            EXPECT_EQ(r.log, "tamberlo: only " + std::to_string(c.soft) +
                                 " files may be open at once (ulimit -n); the game needs " + std::to_string(kNeeded) +
                                 "\n");
            EXPECT_FALSE(fs::exists(data.file("savedata.ini")));
        }
    }
}

// Without a thread to be had the game plays on: saves are written on its
// own thread, and that is told once; a save that fails is told as ever.
TEST(Edges, WithoutThreadsTheGamePlaysAndSaves) {
    std::string why;
    const std::string game = testing_support::gameForOthers(why);
    if (game.empty()) GTEST_SKIP() << why;
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "a read-only file" : "no file");
        TempDir data;
        testing_support::openToAll(data.path());
        const std::string path = data.file("savedata.ini");
        const std::string frozen = "[other]\nx=1\n";
        if (readOnly) {
            spit(path, frozen);
            ::chmod(path.c_str(), 0444);
        }
        // Every process of the user counts: with none allowed, no thread can
        // be made; the game itself is already there.
        // The leak checker at the end of a sanitized build needs a thread too.
        const Outcome r = runWith(
            data.path(), [] { return testing_support::dropPrivileges() && limit(RLIMIT_NPROC, 0, 0)(); }, 60,
            {"ASAN_OPTIONS=detect_leaks=0"}, game);
        EXPECT_TRUE(r.reached) << r.log;
        EXPECT_EQ(exitCode(r.status), 0) << r.log;
        EXPECT_EQ(count(r.log, "tamberlo: no thread for saving (Resource temporarily unavailable); saves are written "
                               "as the game plays\n"),
                  1)
            << r.log;
        if (readOnly) {
            EXPECT_EQ(count(r.log, "tamberlo: cannot save " + path + " (Permission denied); progress is not being saved\n"),
                      1)
                << r.log;
            EXPECT_EQ(slurp(path), frozen);
        } else {
            EXPECT_NE(slurp(path).find("credit=5000.00"), std::string::npos);
        }
    }
}

// Under any limit on its address space, the game plays, leaving out with
// a line what it cannot make, or ends with a line of its own and status 1:
// never a signal.
TEST(Edges, UnderAnyLimitOnItsAddressSpaceTheGameNeverDiesOfASignal) {
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs the whole address space";
    // Near 75 MB it runs out of memory in play; near 300 MB glibc's malloc
    // crashed making arenas for threads.
    for (const rlim_t megabytes : {40u, 60u, 70u, 70u, 80u, 80u, 100u, 150u, 250u, 300u, 300u, 300u, 400u}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        TempDir data;
        const rlim_t bytes = megabytes << 20;
        // Stopped after a while when it plays without a picture of frame 10.
        const Outcome r = runWith(data.path(), limit(RLIMIT_AS, bytes, bytes), megabytes >= 250 ? 60 : 4);
        ASSERT_TRUE(WIFEXITED(r.status)) << exitCode(r.status) << "\n" << r.log;
        // Ended by itself: the last line says why.
        if (exitCode(r.status) != 0) {
            EXPECT_EQ(exitCode(r.status), 1);
            EXPECT_EQ(r.log.rfind("tamberlo: "), r.log.rfind('\n', r.log.size() - 2) + 1) << r.log;
        }
        // One line for each thing done without.
        std::istringstream lines(r.log);
        std::vector<std::string> seen;
        for (std::string line; std::getline(lines, line);) {
            // The picture of frame 10, which only tests ask for, is written
            // by a library that says its own troubles.
            if (line.rfind("libpng ", 0) == 0) continue;
            EXPECT_EQ(line.rfind("tamberlo: ", 0), 0u) << line;
            const std::string kind = line.substr(0, 24);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), kind), 0) << r.log;
            seen.push_back(kind);
        }
        // From 250 MB up, all of it.
        if (megabytes >= 250) {
            EXPECT_TRUE(r.reached);
            EXPECT_EQ(r.log, "");
        }
    }
}

// A process under such a limit, however wide, asks for least: a
// screen-sized picture is made on one thread.
TEST(Edges, UnderALimitOnTheAddressSpacePicturesAreMadeOnOneThread) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: always one thread";
    EXPECT_GT(rt::svgStrips(1440, 900), 1);
    // The soft limit is the one that holds, with the hard one or without.
    for (const rlim_t hard : {rlim_t{8} << 30, RLIM_INFINITY}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit l{rlim_t{8} << 30, hard};
            ::_exit(::setrlimit(RLIMIT_AS, &l) == 0 && rt::svgStrips(1440, 900) == 1 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(exitCode(status), 0) << hard;
    }
}

// Memory that runs out in play ends the game as it unwinds: the last save
// stays, and one line says why, made beforehand when there is no memory
// even for that line. Status 1, never a signal.
TEST(Edges, MemoryThatRunsOutInPlayEndsTheGameInOneLine) {
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator is not the one the test puts in";
    struct Case {
        const char* variable;
        const char* line;
    };
    for (const Case& c : {Case{"TAMBERLO_TEST_NO_MEMORY_ONCE_THERE", "tamberlo: out of memory (std::bad_alloc); the game ends\n"},
                          Case{"TAMBERLO_TEST_NO_MEMORY_THERE", "tamberlo: out of memory; the game ends\n"}}) {
        SCOPED_TRACE(c.variable);
        TempDir data, scratch;
        const std::string path = data.file("savedata.ini"), png = scratch.file("frame.png"), log = scratch.file("log");
        spit(path, "[fakemoney]\ncredit=400.005\n");
        // From the picture of frame 10 on, once the start-up save is done.
        const pid_t pid = testing_support::spawn(
            TAMBERLO_BINARY, {"--data-dir", data.path()},
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TAMBERLO_SCREENSHOT=" + png,
             "TAMBERLO_SCREENSHOT_FRAME=10", std::string("LD_PRELOAD=") + TAMBERLO_TEST_NO_MEMORY,
             std::string(c.variable) + "=" + png},
            log, "", {});
        const int status = waitFor(pid, 60);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << slurp(log);
        EXPECT_EQ(exitCode(status), 1);
        EXPECT_EQ(slurp(log), c.line);
        EXPECT_NE(slurp(path).find("\ncredit=400.01\n"), std::string::npos) << slurp(path);
    }
}

// On a file system without locks the game says so once and plays; a
// second folder, the one savedata.ini links into, is told on its own.
TEST(Edges, OnAFileSystemWithoutLocksTheGameSaysSoOncePerFolderAndPlays) {
    const std::vector<std::string> noLocks{std::string("LD_PRELOAD=") + TAMBERLO_TEST_SYSCALLS, "TAMBERLO_TEST_NO_LOCKS=1"};
    const std::string told = " (No locks available); a second copy of the game on this folder is not kept out\n";
    TempDir data, other;
    Outcome r = runWith(data.path(), {}, 60, noLocks);
    EXPECT_TRUE(r.reached) << r.log;
    EXPECT_EQ(exitCode(r.status), 0);
    EXPECT_EQ(r.log, "tamberlo: cannot lock " + data.path() + told);
    EXPECT_NE(slurp(data.file("savedata.ini")).find("credit=5000.00"), std::string::npos);

    fs::rename(data.file("savedata.ini"), other.file("savedata.ini"));
    fs::create_symlink(other.file("savedata.ini"), data.file("savedata.ini"));
    r = runWith(data.path(), {}, 60, noLocks);
    EXPECT_TRUE(r.reached) << r.log;
    EXPECT_EQ(r.log, "tamberlo: cannot lock " + data.path() + told + "tamberlo: cannot lock " + other.path() + told);
}

// The folder savedata.ini links into, swapped for another the instant it
// is locked, before the game has read a byte of it: the game reads the
// folder it locked, tells that its path leads elsewhere, and leaves the
// other folder as it was, stale temporaries and all.
TEST(Edges, AFolderSwappedAsItIsLockedIsNeverReadNorWritten) {
    TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    const std::string data = base + "/data", files = base + "/files", away = base + "/away", other = base + "/other";
    const std::string ours = "[fakemoney]\ncredit=1.00\n", theirs = "[fakemoney]\ncredit=777.77\n";
    for (const std::string& d : {data, files, other}) fs::create_directory(d);
    spit(files + "/savedata.ini", ours);
    fs::create_symlink(files + "/savedata.ini", data + "/savedata.ini");
    spit(other + "/savedata.ini", theirs);
    spit(other + "/savedata.ini.tmp-old123", "x");
    fs::last_write_time(other + "/savedata.ini.tmp-old123", fs::file_time_type::clock::now() - std::chrono::minutes(5));
    const Outcome r = runWith(data, {}, 60,
                              {std::string("LD_PRELOAD=") + TAMBERLO_TEST_SYSCALLS,
                               "TAMBERLO_TEST_SWAP_ON_LOCK=" + files + ":" + away + ":" + other});
    EXPECT_TRUE(r.reached) << r.log;
    ASSERT_TRUE(fs::exists(away + "/savedata.ini")) << "the folder was not swapped";
    EXPECT_EQ(r.log, "tamberlo: cannot save " + files +
                         "/savedata.ini (its folder was moved or replaced while the game ran); progress is not being "
                         "saved\n");
    EXPECT_EQ(slurp(files + "/savedata.ini"), theirs);
    EXPECT_TRUE(fs::exists(files + "/savedata.ini.tmp-old123"));
    EXPECT_EQ(slurp(away + "/savedata.ini"), ours);
}

// ---- The display gone --------------------------------------------------------

// An X server of the test's own, on a display number it takes itself
// (-displayfd: it writes the number once it accepts clients). The test
// kills it, and then removes the socket and lock files it leaves behind;
// numbers picked by looking for such files ran out on a machine.
class OwnDisplay {
public:
    OwnDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const pid_t pid = testing_support::spawn(
            "/usr/bin/Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            {}, "/dev/null");
        ::close(fds[1]);
        pollfd ready{fds[0], POLLIN, 0};
        std::string number;
        char c = 0;
        while (::poll(&ready, 1, 5000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (c == '\n' && !number.empty()) {
            pid_ = pid;
            name_ = ":" + number;
        } else if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ~OwnDisplay() { end(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    bool up() const { return pid_ > 0; }
    const std::string& name() const { return name_; }
    // As a server that dies does.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        const std::string number = name_.substr(1);
        std::error_code ignored;
        fs::remove("/tmp/.X11-unix/X" + number, ignored);
        fs::remove("/tmp/.X" + number + "-lock", ignored);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The X server gone while a save is on its way to the disk: the game
// finishes it, says so in one line and ends with status 1. The file holds
// the last state, and no temporary file is left.
TEST(Edges, WhenTheDisplayGoesTheSaveInFlightReachesTheDisk) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb here";
    OwnDisplay x;
    if (!x.up()) GTEST_SKIP() << "Xvfb does not start here";
    TempDir data, scratch;
    const std::string mark = scratch.file("saving");
    // The first run's defaults are its first save.
    const pid_t pid = testing_support::spawn(
        TAMBERLO_BINARY, {"--data-dir", data.path()},
        {"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy", std::string("LD_PRELOAD=") + TAMBERLO_TEST_SYSCALLS,
         "TAMBERLO_TEST_FSYNC_MS=1500", "TAMBERLO_TEST_FSYNC_MARK=" + mark},
        scratch.file("log"));
    for (int i = 0; i < 1500 && !fs::exists(mark); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(mark)) << slurp(scratch.file("log"));
    x.end();
    const int status = waitFor(pid, 20);
    EXPECT_EQ(exitCode(status), 1);
    EXPECT_EQ(slurp(scratch.file("log")), "tamberlo: lost the connection to the display " + x.name() + "\n");
    EXPECT_NE(slurp(data.file("savedata.ini")).find("credit=5000.00"), std::string::npos);
    EXPECT_EQ(temporaries(data.path()), 0);
}

}  // namespace
