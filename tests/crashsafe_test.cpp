// The settings file survives a writer killed in any step of a save, the
// steps that make a save durable run in order, and failed writes leave the
// game running on its records, told once, until the disk comes back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <random>
#include <set>
#include <thread>

#include "draw/kinds.hpp"
#include "shell/settings.hpp"
#include "support/counted_heap.hpp"
#include "support/harness.hpp"
#include "support/process.hpp"
#include "support/unusable.hpp"

namespace {

using namespace testing_support;
using tamberlo::Bankroll;
using tamberlo::Cents;
using tamberlo::GameState;

// Written independently of the store's formatter, so a formatting fault shows.
std::string dollars(Cents c) {
    const Cents a = c < 0 ? -c : c;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return buf;
}

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

int tempFiles(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().rfind("savedata.ini.tmp-", 0) == 0;
    return n;
}

GameState loadWithSettings(const std::string& path, int& writes) {
    GameState s;
    tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
    settings.afterWrite = [&](bool) { ++writes; };
    settings.load(s);
    settings.flush();
    return s;
}

// ---- A writer killed at random instants -------------------------------------

// Record set number i: every key differs from set to set, so a mix shows.
Bankroll recordSet(std::int64_t i) {
    Bankroll b;
    b.credit = 100000 + 3 * i;
    b.overall = 250 - 11 * i;
    b.bestwin = 5 * i;
    b.allcardswin = 13 * i;
    return b;
}

const char* const kPrefsText = "[prefs]\ndenom=5\nmusic=2\ntheme=1\nspeedpick=3\nshowcredits=2\n";

std::string fileFor(std::int64_t i) {
    const Bankroll b = recordSet(i);
    return std::string(kPrefsText) + "\n[fakemoney]\ncredit=" + dollars(b.credit) + "\noverall=" + dollars(b.overall) +
           "\nbestwin=" + dollars(b.bestwin) + "\nallcardswin=" + dollars(b.allcardswin) + "\n";
}

// Where a writer is: one of the steps of an atomic replace, or between
// two writes (the store reading the file, the game going on).
constexpr int kBetween = 5;
constexpr int kPlaces = 6;
const char* placeName(int p) { return p == kBetween ? "between writes" : rt::stepName(static_cast<rt::WriteStep>(p)); }

// What the writer had begun and finished when it died, and where it was;
// shared with the child.
struct Progress {
    std::atomic<std::int64_t> started{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<int> place{kBetween};
    std::atomic<bool> reached{false};  // the writer got to the place it is to die in
};

// How a writer dies: at `target`, after a few writes. Held, it waits there
// to be killed; else it goes on after a pause and the kill may come in the
// system call of that step or after it.
struct Death {
    int target;
    bool hold;
    int writesFirst;
    std::uint64_t seed;
};

[[noreturn]] void writeForever(const std::string& path, Progress& p, std::int64_t i, const Death& d) {
    std::mt19937_64 rng(d.seed);
    int writes = 0;
    auto arrive = [&](int place) {
        p.place = place;
        if (place != d.target || writes < d.writesFirst || p.reached) return;
        p.reached = true;
        if (d.hold)
            for (;;) ::sched_yield();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 300);
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    auto store = std::make_unique<rt::FileIniStore>(path);
    store->seam = [&](rt::WriteStep s, const std::function<int()>& step) {
        arrive(static_cast<int>(s));
        return step();
    };
    tamberlo::Settings settings(std::move(store));
    GameState loaded;
    settings.load(loaded);  // the file is whole: nothing to default
    for (;; ++i) {
        p.started = i;
        settings.writeRecords(recordSet(i));
        settings.flush();
        p.done = i;
        ++writes;
        arrive(kBetween);
    }
}

// Kills land in every step of the write, the writing of the data included,
// and between writes; each leaves the old file or the new one, whole.
TEST(KilledWriter, LeavesTheOldOrTheNewCompleteFileNeverATornOne) {
    constexpr int kKills = 240;
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    {
        spit(path, fileFor(0));
    }
    void* mem = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* progress = new (mem) Progress;

    std::mt19937_64 rng(20240611);
    std::array<int, kPlaces> killsAt{};
    std::int64_t at = 0;  // the set the file holds
    int temps = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const Death death{k % kPlaces, (k / kPlaces) % 2 == 0, 1 + static_cast<int>(rng() % 3), rng()};
        progress->started = at;
        progress->done = at;
        progress->place = kBetween;
        progress->reached = false;
        std::fflush(nullptr);  // nothing buffered may be written twice
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writeForever(path, *progress, at + 1, death);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!progress->reached && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        EXPECT_TRUE(progress->reached) << "the writer never got to " << placeName(death.target);
        if (!death.hold) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        const int place = progress->place;
        ++killsAt[static_cast<std::size_t>(place)];
        if (death.hold) {
            EXPECT_EQ(place, death.target);
        }
        const std::int64_t done = progress->done, started = progress->started;
        const std::string text = slurp(path);
        std::int64_t now = -1;
        for (std::int64_t i : {done, started})
            if (text == fileFor(i)) now = i;
        ASSERT_NE(now, -1) << "neither set " << done << " nor " << started << " after a kill " << placeName(place)
                           << ":\n"
                           << text;
        // Before the rename the old file stands; after it, the new one.
        if (place == static_cast<int>(rt::WriteStep::SyncDir)) {
            EXPECT_EQ(now, started) << placeName(place);
        } else if (place != static_cast<int>(rt::WriteStep::Rename)) {
            EXPECT_EQ(now, done) << placeName(place);
        }
        ASSERT_GE(now, at);
        at = now;

        rt::FileIniStore ini(path);
        ini.open();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const char* key : {"denom", "music", "theme", "speedpick", "showcredits"})
            EXPECT_TRUE(std::isfinite(ini.readNumber("prefs", key, nan))) << key;
        const Bankroll want = recordSet(now);
        EXPECT_EQ(std::llround(ini.readNumber("fakemoney", "credit", nan) * 100), want.credit);
        EXPECT_EQ(std::llround(ini.readNumber("fakemoney", "overall", nan) * 100), want.overall);
        EXPECT_EQ(std::llround(ini.readNumber("fakemoney", "bestwin", nan) * 100), want.bestwin);
        EXPECT_EQ(std::llround(ini.readNumber("fakemoney", "allcardswin", nan) * 100), want.allcardswin);

        int writes = 0;
        const GameState s = loadWithSettings(path, writes);
        EXPECT_EQ(writes, 0);  // nothing was missing, so nothing defaulted
        EXPECT_EQ(s.bank.credit, want.credit);
        EXPECT_EQ(s.bank.overall, want.overall);
        EXPECT_EQ(s.bank.bestwin, want.bestwin);
        EXPECT_EQ(s.bank.allcardswin, want.allcardswin);
        EXPECT_EQ(s.prefs.denom, 5);
        EXPECT_EQ(s.prefs.music, 2);
        EXPECT_EQ(s.prefs.speedpick, 3);
        EXPECT_EQ(s.prefs.showcredits, 2);

        // A kill leaves at most the one temporary file it interrupted. They
        // are young, so the store leaves them (a writer might still be at
        // work on one) and they must not matter.
        const int t = tempFiles(dir.path());
        EXPECT_LE(t, temps + 1);
        temps = t;
        if (HasFailure()) break;
    }
    std::printf("%d kills, %lld sets written, %d temporaries left; kills by place:", kKills,
                static_cast<long long>(at), temps);
    for (int p = 0; p < kPlaces; ++p) std::printf(" %s %d,", placeName(p), killsAt[static_cast<std::size_t>(p)]);
    std::printf("\n");
    for (int p = 0; p < kPlaces; ++p) EXPECT_GT(killsAt[static_cast<std::size_t>(p)], 0) << placeName(p);
    EXPECT_GT(at, 0);
    progress->~Progress();
    ::munmap(mem, sizeof(Progress));
}

// The game does not wait for its saves: it hands each state to the writer
// and plays on, and the writer takes the newest. Killed with states still
// waiting, or in the middle of a save, the file holds one of the states the
// game handed over, whole: never a mix, never one older than the file had.
TEST(KilledWriter, WithSavesPendingLeavesAStateTheGameWasIn) {
    constexpr int kKills = 60;
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    spit(path, fileFor(0));
    struct Shared {
        std::atomic<std::int64_t> handed{0};   // the newest state handed to the writer
        std::atomic<std::int64_t> writing{0};  // the newest one handed when the writer began a save
        std::atomic<int> saves{0};
    };
    void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* shared = new (mem) Shared;
    std::mt19937_64 rng(20240612);
    std::int64_t at = 0;
    int pendingAtKill = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        shared->handed = at;
        shared->writing = at;
        shared->saves = 0;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto store = std::make_unique<rt::FileIniStore>(path);
            store->seam = [shared](rt::WriteStep step, const std::function<int()>& run) {
                if (step == rt::WriteStep::CreateTemp) {
                    shared->writing = shared->handed.load();
                    ++shared->saves;
                }
                return run();
            };
            tamberlo::Settings settings(std::move(store));
            GameState loaded;
            settings.load(loaded);
            for (std::int64_t i = at + 1;; ++i) {
                shared->handed = i;
                settings.writeRecords(recordSet(i));
                settings.poll();
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
        const int savesFirst = 1 + static_cast<int>(rng() % 4);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shared->saves < savesFirst && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
        const std::int64_t handed = shared->handed;
        pendingAtKill += handed > shared->writing;

        rt::FileIniStore ini(path);
        ASSERT_TRUE(ini.open());
        const std::int64_t now = (ini.readScaled("fakemoney", "credit", 2).value_or(-1) - 100000) / 3;
        ASSERT_EQ(slurp(path), fileFor(now)) << "not a state the game handed over";
        ASSERT_GE(now, at);
        ASSERT_LE(now, handed);
        at = now;
    }
    std::printf("%d kills, %lld states reached the file, %d kills with newer states pending\n", kKills,
                static_cast<long long>(at), pendingAtKill);
    EXPECT_GT(at, kKills);
    EXPECT_GT(pendingAtKill, 0);
    shared->~Shared();
    ::munmap(mem, sizeof(Shared));
}

// ---- The order of the durable steps -----------------------------------------

// A power loss cannot be had by killing a process; what makes a save survive
// one is the order of the steps: the data written and synced before the
// rename puts it in place, the folder synced after it. Each step must run,
// once, in that order, with the files as it expects them; nothing is
// removed, the temporary file being the file by then, and its descriptor
// is closed once: closed again, it could be one that another thread has
// opened meanwhile.
TEST(DurableSteps, DataSyncedBeforeTheRenameAndTheFolderAfterIt) {
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    const std::string before = "[fakemoney]\ncredit=100.00\n";
    spit(path, before);
    rt::FileIniStore ini(path);
    ASSERT_TRUE(ini.open());
    ini.writeNumber("fakemoney", "credit", 250.75, 2);
    const std::string after = ini.render();
    auto tempText = [&]() -> std::string {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("savedata.ini.tmp-", 0) == 0) return slurp(e.path());
        return "(none)";
    };
    auto tempMode = [&]() -> mode_t {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("savedata.ini.tmp-", 0) == 0) {
                struct stat st {};
                return ::stat(e.path().c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
            }
        return 07777;
    };
    std::vector<std::string> removed;
    ini.calls.remove = [&removed, real = ini.calls.remove](int folder, const char* name) {
        removed.push_back(name);
        return real(folder, name);
    };
    std::vector<int> closed;
    ini.calls.close = [&closed, real = ini.calls.close](int fd) {
        closed.push_back(fd);
        return real(fd);
    };
    std::vector<rt::WriteStep> seen;
    ini.seam = [&](rt::WriteStep s, const std::function<int()>& step) {
        SCOPED_TRACE(rt::stepName(s));
        seen.push_back(s);
        switch (s) {
            case rt::WriteStep::CreateTemp: EXPECT_EQ(tempFiles(dir.path()), 0); break;
            case rt::WriteStep::WriteData: EXPECT_EQ(tempText(), ""); break;
            case rt::WriteStep::Sync: EXPECT_EQ(tempText(), after); break;
            case rt::WriteStep::Rename: EXPECT_EQ(slurp(path), before); break;
            case rt::WriteStep::SyncDir:
                EXPECT_EQ(slurp(path), after);
                EXPECT_EQ(tempFiles(dir.path()), 0);
                break;
        }
        const int r = step();
        EXPECT_EQ(r, 0) << std::strerror(errno);
        // Made private, before it has the file's owner and mode: another
        // user who opened it now could read every later save through it.
        if (s == rt::WriteStep::CreateTemp) {
            EXPECT_EQ(tempMode() & 077, 0u);
        }
        return r;
    };
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(seen, (std::vector<rt::WriteStep>{rt::WriteStep::CreateTemp, rt::WriteStep::WriteData,
                                                rt::WriteStep::Sync, rt::WriteStep::Rename, rt::WriteStep::SyncDir}));
    EXPECT_EQ(removed, std::vector<std::string>{});
    EXPECT_EQ(closed.size(), 1u);
}

// ---- Writes that fail ---------------------------------------------------------

// Each failed write stops at another step with another fault, as a folder
// that cannot be written, a full disk or a failing one would.
struct Disk {
    bool broken = false;
    int failures = 0;
};

struct Failure {
    rt::WriteStep step;
    int error;
};
constexpr Failure kFailures[] = {{rt::WriteStep::CreateTemp, EACCES},
                                 {rt::WriteStep::WriteData, ENOSPC},
                                 {rt::WriteStep::Sync, ENOSPC},
                                 {rt::WriteStep::Rename, EIO}};

TEST(FailedWrites, GameGoesOnToldOnceAKindAndTheNextGoodWriteCatchesTheFileUp) {
    auto disk = std::make_shared<Disk>();
    Harness::Options o;
    o.iniBefore =
        "[prefs]\ndenom=1\nmusic=2\ntheme=1\nspeedpick=3\nshowcredits=1\n"
        "[fakemoney]\ncredit=5000.00\noverall=0.00\nbestwin=0.00\nallcardswin=0.00\n";
    o.store = [disk](const std::string& path) {
        auto ini = std::make_unique<rt::FileIniStore>(path);
        ini->seam = [disk](rt::WriteStep step, const std::function<int()>& run) {
            const Failure& f = kFailures[disk->failures % 4];
            if (!disk->broken || step != f.step) return run();
            ++disk->failures;
            errno = f.error;
            return -1;
        };
        return ini;
    };
    Harness h(o);
    std::vector<bool> outcomes;
    std::vector<std::string> told;
    h.game().settings().afterWrite = [&](bool ok) { outcomes.push_back(ok); };
    h.game().settings().tell = [&](const std::string& line) { told.push_back(line); };
    const std::string before = h.iniText();
    ASSERT_EQ(h.state().prefs.speedpick, 3);

    disk->broken = true;
    h.enterGame();
    h.press(tamberlo::KSpeedPick);  // 3 -> 1
    h.setUpCard(1, 1, {1, 2});
    h.script(twentyBalls({1, 2}));  // both hit: 15 credits
    h.playGame();
    h.script(twentyBalls({}, {1, 2}));  // no hit
    h.playGame();

    const Bankroll& b = h.state().bank;
    EXPECT_EQ(b.credit, tamberlo::kNewPlayerCredit - 1 + 15 - 1);
    EXPECT_EQ(b.overall, 14 - 1);
    EXPECT_EQ(b.bestwin, 15);
    EXPECT_EQ(b.allcardswin, 15);
    EXPECT_EQ(h.state().prefs.speedpick, 1);
    EXPECT_EQ(outcomes, std::vector<bool>(5, false));  // a pref, then credit and records twice
    EXPECT_EQ(disk->failures, 5);
    EXPECT_FALSE(h.game().settings().saving());
    // Three kinds of fault in five failures: three lines, each naming the file.
    const std::string name = h.game().settings().path();
    EXPECT_EQ(told, (std::vector<std::string>{
                        "cannot save " + name + " (Permission denied); progress is not being saved",
                        "cannot save " + name + " (No space left on device); progress is not being saved",
                        "cannot save " + name + " (Input/output error); progress is not being saved"}));
    EXPECT_EQ(h.iniText(), before);
    EXPECT_EQ(tempFiles(std::filesystem::path(h.iniPath()).parent_path()), 0);

    // Back on a working disk, a one-key write carries everything pending.
    disk->broken = false;
    h.press(tamberlo::KSpeedPick);  // 1 -> 2
    EXPECT_EQ(outcomes.back(), true);
    EXPECT_TRUE(h.game().settings().saving());
    EXPECT_EQ(told.size(), 3u);
    int writes = 0;
    const GameState s = loadWithSettings(h.iniPath(), writes);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(s.prefs.speedpick, 2);
    EXPECT_EQ(s.prefs.denom, 1);
    EXPECT_EQ(s.bank.credit, b.credit);
    EXPECT_EQ(s.bank.overall, b.overall);
    EXPECT_EQ(s.bank.bestwin, b.bestwin);
    EXPECT_EQ(s.bank.allcardswin, b.allcardswin);
}

// Each system call of a save, made to fail as a disk or a file system
// would: the save fails, it is told once however often it fails, the old
// file stays as it was and no temporary file or descriptor is left. A
// short or interrupted write is no failure; a folder that cannot be synced
// leaves the new file in place, unsure to last.
TEST(FailedWrites, EachSystemCallOfASaveThatFailsIsToldOnceAndLeavesTheFileAsItWas) {
    auto fails = [](int err) {
        return [err](auto...) {
            errno = err;
            return -1;
        };
    };
    using Calls = rt::FileCalls;
    struct Case {
        const char* call;
        std::function<void(Calls&)> breakIt;
        std::string reason;  // told; "" when the save works
        bool replaced;       // the new file is in place
        bool othersFile = false;
    };
    const std::string noOwner = "its owner and group cannot be kept";
    const Calls real;
    int calls = 0;  // of the broken call, across the two saves of a case
    const std::vector<Case> cases{
        {"create", [&](Calls& c) { c.create = fails(EACCES); }, std::strerror(EACCES), false},
        {"create, every name taken", [&](Calls& c) { c.create = fails(EEXIST); }, std::strerror(EEXIST), false},
        {"write", [&](Calls& c) { c.write = fails(ENOSPC); }, std::strerror(ENOSPC), false},
        {"write, short", [&](Calls& c) {
             c.write = [&](int fd, const void* d, std::size_t n) { return real.write(fd, d, std::min<std::size_t>(n, 7)); };
         }, "", true},
        {"write, short then failing", [&](Calls& c) {
             c.write = [&](int fd, const void* d, std::size_t n) -> ssize_t {
                 if (++calls % 2 == 0) return fails(EDQUOT)();
                 return real.write(fd, d, n / 2);
             };
         }, std::strerror(EDQUOT), false},
        {"write, no progress", [&](Calls& c) { c.write = [](int, const void*, std::size_t) { return ssize_t{0}; }; },
         std::strerror(EIO), false},
        {"fsync", [&](Calls& c) { c.fsync = fails(EIO); }, std::strerror(EIO), false},
        {"fsync, over quota", [&](Calls& c) { c.fsync = fails(EDQUOT); }, std::strerror(EDQUOT), false},
        {"write, interrupted", [&](Calls& c) {
             c.write = [&](int fd, const void* d, std::size_t n) -> ssize_t {
                 if (++calls % 2 == 1) return fails(EINTR)();
                 return real.write(fd, d, n);
             };
         }, "", true},
        // As on Linux, the descriptor is gone all the same.
        {"close", [&](Calls& c) {
             c.close = [&](int fd) {
                 real.close(fd);
                 return fails(EIO)();
             };
         }, std::strerror(EIO), false},
        {"rename", [&](Calls& c) { c.rename = fails(EBUSY); }, std::strerror(EBUSY), false},
        {"fsync of the folder", [&](Calls& c) { c.syncFolder = fails(EIO); }, std::strerror(EIO), true},
        {"stat of the file", [&](Calls& c) { c.stat = fails(EIO); }, std::strerror(EIO), false},
        {"access to the file", [&](Calls& c) { c.access = fails(EACCES); }, std::strerror(EACCES), false},
        {"fstat of the temporary", [&](Calls& c) { c.fstat = fails(EIO); }, std::strerror(EIO), false},
        {"chown of the temporary", [&](Calls& c) { c.chown = fails(EPERM); }, noOwner, false, true},
        {"chmod of the temporary", [&](Calls& c) { c.chmod = fails(EPERM); }, std::strerror(EPERM), false},
    };
    const std::string before = std::string(kPrefsText) + "\n[fakemoney]\ncredit=100.00\n";
    std::string leftOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        calls = 0;
        TempDir dir;
        const std::string path = dir.file("savedata.ini");
        spit(path, before);
        const int descriptors = openDescriptors();
        // The temporary is this user's: its owner is changed only for
        // another user's file, which only root can make.
        if (c.othersFile) {
            std::string why;
            if (!testing_support::unprivilegedIsAnotherUser(why)) {
                leftOut += std::string("; ") + c.call + ": " + why;
                continue;
            }
            ASSERT_TRUE(testing_support::giveToUnprivileged(path)) << std::strerror(errno);
        }
        auto store = std::make_unique<rt::FileIniStore>(path);
        rt::FileIniStore& ini = *store;
        auto settingsOf = std::make_unique<tamberlo::Settings>(std::move(store));
        tamberlo::Settings& settings = *settingsOf;
        std::vector<std::string> told;
        settings.tell = [&](const std::string& line) { told.push_back(line); };
        GameState s;
        settings.load(s);
        settings.flush();
        ASSERT_TRUE(told.empty());
        c.breakIt(ini.calls);
        settings.writePref("music", 1);
        settings.flush();
        settings.writePref("speedpick", 1);
        settings.flush();
        const std::string after =
            "[prefs]\ndenom=5\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=2\n\n[fakemoney]\ncredit=100.00\n";
        if (c.reason.empty()) {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(settings.saving());
        } else {
            EXPECT_EQ(told, std::vector<std::string>{"cannot save " + path + " (" + c.reason +
                                                     "); progress is not being saved"});
            EXPECT_FALSE(settings.saving());
        }
        EXPECT_EQ(slurp(path), c.replaced ? after : before);
        EXPECT_EQ(tempFiles(dir.path()), 0);
        settingsOf.reset();
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor left open";
    }
    if (!leftOut.empty()) GTEST_SKIP() << "the other cases ran; left out" << leftOut;
}

// A store that throws std::bad_alloc, while broken, where memory runs out:
// in its write of the file, in its save as a whole, or in a number written.
struct Throwing : rt::FileIniStore {
    enum Where { InTheWrite, InTheSave, InANumber };
    Throwing(const std::string& path, Where at) : FileIniStore(path), where(at) {
        calls.write = [this, real = calls.write](int fd, const void* d, std::size_t n) -> ssize_t {
            if (broken && where == InTheWrite) throw std::bad_alloc();
            return real(fd, d, n);
        };
    }
    bool save() override {
        if (broken && where == InTheSave) throw std::bad_alloc();
        return FileIniStore::save();
    }
    void writeNumber(std::string_view section, std::string_view key, double value, int decimals) override {
        if (broken && where == InANumber) throw std::bad_alloc();
        FileIniStore::writeNumber(section, key, value, decimals);
    }
    const Where where;
    std::atomic<bool> broken{false};
};

// A save whose writing throws is a save that failed, also after one that
// worked: told, not counted as written, the file as it was and nothing of
// the save left behind. The writer lives on, and the next save carries it.
TEST(FailedWrites, ASaveWhoseWritingThrowsIsToldAsFailedAndTheNextOneCarriesIt) {
    for (const Throwing::Where where : {Throwing::InTheWrite, Throwing::InTheSave, Throwing::InANumber}) {
        SCOPED_TRACE(where);
        TempDir dir;
        const std::string path = dir.file("savedata.ini");
        spit(path, std::string(kPrefsText) + "\n[fakemoney]\ncredit=100.00\n");
        auto store = std::make_unique<Throwing>(path, where);
        Throwing& ini = *store;
        tamberlo::Settings settings(std::move(store));
        std::vector<bool> outcomes;
        std::vector<std::string> told;
        settings.afterWrite = [&](bool ok) { outcomes.push_back(ok); };
        settings.tell = [&](const std::string& line) { told.push_back(line); };
        GameState s;
        settings.load(s);
        settings.writePref("music", 1);
        settings.flush();
        ASSERT_EQ(outcomes, std::vector<bool>{true});
        const std::string saved = slurp(path);
        const int descriptors = openDescriptors();

        ini.broken = true;
        settings.writePref("speedpick", 1);
        settings.flush();
        EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
        EXPECT_FALSE(settings.saving());
        EXPECT_EQ(told, std::vector<std::string>{"cannot save " + path + " (" + std::strerror(ENOMEM) +
                                                 "); progress is not being saved"});
        EXPECT_EQ(slurp(path), saved);
        EXPECT_EQ(tempFiles(dir.path()), 0);
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor left open";

        ini.broken = false;
        settings.writePref("showcredits", 1);
        settings.flush();
        EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true}));
        EXPECT_TRUE(settings.saving());
        EXPECT_EQ(slurp(path), "[prefs]\ndenom=5\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n\n[fakemoney]\ncredit=100.00\n");
    }
}

// Out of memory even to tell of the failed save: the writer hands what
// ended it to the game's thread, which ends as it does out of memory (one
// line, status 1), rather than the writer ending the game by a signal.
TEST(FailedWrites, AWriterWithNoMemoryEvenToTellOfItHandsThatToTheGamesThread) {
    struct Starved : rt::FileIniStore {
        using FileIniStore::FileIniStore;
        bool save() override {
            if (!broken) return FileIniStore::save();
            saving = true;
            while (!another) std::this_thread::yield();
            testing_support::heap::refuseAbove = 15;  // not even the reason's text
            throw std::bad_alloc();
        }
        std::atomic<bool> broken{false}, saving{false}, another{false};
    };
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    int code = -1;
    const std::string out = testing_support::fromChild(
        [&] {
            ::alarm(60);  // a flush that waits for ever ends the child
            auto store = std::make_unique<Starved>(path);
            Starved& ini = *store;
            tamberlo::Settings settings(std::move(store));
            GameState s;
            settings.load(s);
            settings.flush();
            ini.broken = true;
            settings.writePref("music", 2);
            // and one more asked for while that one runs out
            while (!ini.saving) std::this_thread::yield();
            settings.writePref("music", 1);
            ini.another = true;
            bool thrown = false;
            try {
                settings.flush();
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            testing_support::heap::refuseAbove = SIZE_MAX;
            return std::string(thrown ? "std::bad_alloc on the game's thread" : "nothing thrown");
        },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "std::bad_alloc on the game's thread");
}

// The folder that cannot be opened at start-up: the file is not read, told
// once, and never written.
TEST(FailedWrites, AFolderThatCannotBeOpenedIsToldAndItsFileNeverWritten) {
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    spit(path, kPrefsText);
    auto store = std::make_unique<rt::FileIniStore>(path);
    store->calls.openFolder = [](const char*) {
        errno = EMFILE;
        return -1;
    };
    tamberlo::Settings settings(std::move(store));
    std::vector<std::string> told;
    settings.tell = [&](const std::string& line) { told.push_back(line); };
    GameState s;
    settings.load(s);
    settings.writePref("music", 1);
    settings.flush();
    EXPECT_EQ(told, std::vector<std::string>{"cannot read " + path + " (" + std::strerror(EMFILE) +
                                             "); playing on the defaults and saving nothing, so that the file stays "
                                             "as it is"});
    EXPECT_EQ(slurp(path), kPrefsText);
}

}  // namespace
