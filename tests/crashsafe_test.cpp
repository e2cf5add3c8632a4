// The settings file survives a writer killed at any instant, and failed
// writes leave the game running on its records until the disk comes back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "shell/kinds.hpp"
#include "shell/settings.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;
using tamberlo::Bankroll;
using tamberlo::Cents;
using tamberlo::GameState;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Written independently of the store's formatter, so a formatting fault shows.
std::string dollars(Cents c) {
    const Cents a = c < 0 ? -c : c;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return buf;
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

// What the writer had begun and finished when it died; shared with the child.
struct Progress {
    std::atomic<std::int64_t> started{0};
    std::atomic<std::int64_t> done{0};
};

[[noreturn]] void writeForever(const std::string& path, Progress& p, std::int64_t i) {
    tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
    for (;; ++i) {
        p.started = i;
        settings.writeRecords(recordSet(i));
        p.done = i;
    }
}

TEST(KilledWriter, LeavesTheOldOrTheNewCompleteFileNeverATornOne) {
    constexpr int kKills = 250;
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    {
        std::ofstream(path, std::ios::binary) << fileFor(0);
    }
    void* mem = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* progress = new (mem) Progress;

    std::mt19937_64 rng(20240611);
    // Wider than one write (about a millisecond on a disk, far less on tmpfs),
    // so the kills land in every step of it.
    std::uniform_int_distribution<int> delayUs(0, 4000);
    std::int64_t at = 0;  // the set the file holds
    int inFlight = 0, temps = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        progress->started = at;
        progress->done = at;
        std::fflush(nullptr);  // nothing buffered may be written twice
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writeForever(path, *progress, at + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        const std::int64_t done = progress->done, started = progress->started;
        inFlight += started != done;
        const std::string text = slurp(path);
        std::int64_t now = -1;
        for (std::int64_t i : {done, started})
            if (text == fileFor(i)) now = i;
        ASSERT_NE(now, -1) << "neither set " << done << " nor " << started << ":\n" << text;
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

        // A kill leaves at most the one temporary file it interrupted; the
        // stale ones stay (the store does not sweep them) and must not matter.
        const int t = tempFiles(dir.path());
        EXPECT_LE(t, temps + 1);
        temps = t;
        if (HasFailure()) break;
    }
    std::printf("%d kills, %d during a write, %lld sets written, %d stale temporaries\n", kKills, inFlight,
                static_cast<long long>(at), temps);
    EXPECT_GT(inFlight, 0);
    EXPECT_GT(at, 0);
    progress->~Progress();
    ::munmap(mem, sizeof(Progress));
}

// ---- Writes that fail ---------------------------------------------------------

// Each failed write stops at another step, as a full disk or a folder that
// cannot be written would.
struct Disk {
    bool broken = false;
    int failures = 0;
};

TEST(FailedWrites, GameGoesOnAndTheNextGoodWriteCatchesTheFileUp) {
    auto disk = std::make_shared<Disk>();
    Harness::Options o;
    o.iniBefore =
        "[prefs]\ndenom=1\nmusic=2\ntheme=1\nspeedpick=3\nshowcredits=1\n"
        "[fakemoney]\ncredit=5000.00\noverall=0.00\nbestwin=0.00\nallcardswin=0.00\n";
    o.store = [disk](const std::string& path) {
        auto ini = std::make_unique<rt::FileIniStore>(path);
        ini->faultHook = [disk](rt::WriteStep step) {
            static constexpr rt::WriteStep kSteps[] = {rt::WriteStep::CreateTemp, rt::WriteStep::WriteData,
                                                       rt::WriteStep::Sync, rt::WriteStep::Rename};
            if (!disk->broken || step != kSteps[disk->failures % 4]) return true;
            ++disk->failures;
            return false;
        };
        return ini;
    };
    Harness h(o);
    std::vector<bool> outcomes;
    h.game().settings.afterWrite = [&](bool ok) { outcomes.push_back(ok); };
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
    EXPECT_EQ(b.credit, 500000 - 1 + 15 - 1);
    EXPECT_EQ(b.overall, 14 - 1);
    EXPECT_EQ(b.bestwin, 15);
    EXPECT_EQ(b.allcardswin, 15);
    EXPECT_EQ(h.state().prefs.speedpick, 1);
    EXPECT_EQ(outcomes, std::vector<bool>(5, false));  // a pref, then credit and records twice
    EXPECT_EQ(disk->failures, 5);
    EXPECT_EQ(h.iniText(), before);
    EXPECT_EQ(tempFiles(std::filesystem::path(h.iniPath()).parent_path()), 0);

    // Back on a working disk, a one-key write carries everything pending.
    disk->broken = false;
    h.press(tamberlo::KSpeedPick);  // 1 -> 2
    EXPECT_EQ(outcomes.back(), true);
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

}  // namespace
