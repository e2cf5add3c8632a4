// The settings file at its limits: the size cap both ways, saves that never
// hold up a frame and end with the game's last state, a file deleted in the
// middle of a run, and one unreadable at start-up that becomes readable.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "shell/kinds.hpp"
#include "shell/settings.hpp"
#include "support/harness.hpp"
#include "support/process.hpp"

namespace {

using namespace testing_support;
using tamberlo::GameState;
namespace fs = std::filesystem;

// What a new run loads from the file, and how many saves that load made.
struct Reloaded {
    GameState s;
    int saves = 0;
    std::vector<std::string> told;
};

Reloaded reload(const std::string& path) {
    Reloaded r;
    tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
    settings.afterWrite = [&](bool) { ++r.saves; };
    settings.tell = [&](const std::string& line) { r.told.push_back(line); };
    settings.load(r.s);
    settings.flush();
    return r;
}

void expectSameRecords(const GameState& file, const GameState& game) {
    EXPECT_EQ(file.prefs.denom, game.prefs.denom);
    EXPECT_EQ(file.prefs.music, game.prefs.music);
    EXPECT_EQ(file.prefs.theme, game.prefs.theme);
    EXPECT_EQ(file.prefs.speedpick, game.prefs.speedpick);
    EXPECT_EQ(file.prefs.showcredits, game.prefs.showcredits);
    EXPECT_EQ(file.bank.credit, game.bank.credit);
    EXPECT_EQ(file.bank.overall, game.bank.overall);
    EXPECT_EQ(file.bank.bestwin, game.bank.bestwin);
    EXPECT_EQ(file.bank.allcardswin, game.bank.allcardswin);
}

const std::string kKept = "; playing on the defaults and saving nothing, so that the file stays as it is";

// ---- The size cap -------------------------------------------------------------

constexpr std::size_t kCap = rt::FileIniStore::kMaxFileSize;
const std::string kMoney = "[fakemoney]\ncredit=1234.56\n";

// `foreign` bytes that are not the game's (a comment), then its money.
std::string fileWithForeign(std::size_t foreign) { return "; " + std::string(foreign - 3, 'x') + "\n" + kMoney; }

// The cap counts what is not the game's: a file at it is read, and the
// game's own lines never push it over, however often it saves.
TEST(SizeCap, AFileAtTheCapIsReadAndStaysReadableOneByteMoreIsKept) {
    {
        Harness::Options o;
        o.iniBefore = fileWithForeign(kCap);
        Harness h(o);  // the five preference defaults go in
        EXPECT_EQ(h.state().bank.credit, 123456);
        EXPECT_TRUE(h.game().settings().saving());
        h.press(tamberlo::KMusic);
        h.press(tamberlo::KMusic);
        const std::string text = h.iniText();
        EXPECT_EQ(text.substr(0, kCap), fileWithForeign(kCap).substr(0, kCap));
        EXPECT_EQ(text.substr(kCap), kMoney + "\n[prefs]\ndenom=1\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n");
        const Reloaded again = reload(h.iniPath());
        EXPECT_EQ(again.saves, 0);
        EXPECT_TRUE(again.told.empty());
        expectSameRecords(again.s, h.state());
    }
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    // One byte over; and at the cap but for the line end a save adds to
    // the last line.
    const std::string unended = kMoney + "; " + std::string(kCap - 2, 'x');
    for (const std::string& text : {fileWithForeign(kCap + 1), unended}) {
        spit(path, text);
        const Reloaded over = reload(path);
        EXPECT_EQ(over.told, std::vector<std::string>{"cannot read " + path + " (larger than 16 MB)" + kKept});
        EXPECT_EQ(over.s.bank.credit, tamberlo::kNewPlayerCredit);
        EXPECT_EQ(slurp(path), text);
    }
    spit(path, unended.substr(0, unended.size() - 1));
    EXPECT_EQ(reload(path).s.bank.credit, 123456);
    const Reloaded saved = reload(path);
    EXPECT_EQ(saved.saves, 0);
    EXPECT_EQ(saved.s.bank.credit, 123456);
}

// A save leaves the game's own lines that it has no new value for as they
// stand, so what pads them past their longest counts towards the cap: the
// largest file of each kind that the game reads stays readable after its
// saves, and one byte more is refused at once and kept.
TEST(SizeCap, WhatPadsTheGamesOwnLinesCountsTowardsTheCap) {
    const std::string pad(200, ' ');
    std::string money = "[fakemoney]\n", padded = money;
    for (const char* line : {"credit=1234.56", "overall=0", "bestwin=0", "allcardswin=0"}) {
        money += line + std::string("\n");
        padded += line + pad + "\n";
    }
    const struct {
        const char* name;
        std::string own, padded;
    } cases[] = {
        {"values padded with blanks", money, padded},
        {"a header with a comment after it", "[prefs]\n" + money, "[prefs] ;" + pad + "\n" + money},
        {"a blank line of blanks before a header", "\n" + money, pad + "\n" + money},
    };
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = [&](std::size_t foreign) { return "; " + std::string(foreign - 3, 'x') + "\n" + c.padded; };
        const auto reads = [&](std::size_t foreign) {
            spit(path, file(foreign));
            return reload(path).told.empty();
        };
        // The padding taken off the cap is read; the padding on top of it not.
        std::size_t lo = kCap - (c.padded.size() - c.own.size()), hi = kCap;
        ASSERT_TRUE(reads(lo));
        ASSERT_FALSE(reads(hi));
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            (reads(mid) ? lo : hi) = mid;
        }
        spit(path, file(lo));
        for (int run = 0; run < 3; ++run) {  // the first puts the preference defaults in
            const Reloaded again = reload(path);
            EXPECT_TRUE(again.told.empty()) << again.told.front();
            if (run == 0)
                EXPECT_GE(again.saves, 1);  // as many as the writer had time for
            else
                EXPECT_EQ(again.saves, 0);
            EXPECT_EQ(again.s.bank.credit, 123456);
        }
        spit(path, file(hi));
        const Reloaded over = reload(path);
        EXPECT_EQ(over.told, std::vector<std::string>{"cannot read " + path + " (larger than 16 MB)" + kKept});
        EXPECT_EQ(slurp(path), file(hi));
    }
}

// Of a section that comes back, the first header is the game's: it counts
// as far as a header the game writes would, what pads it past that and the
// later header count towards the cap. A file at the cap is read, one byte
// more is kept.
TEST(SizeCap, OfASectionThatComesBackTheFirstHeaderIsTheGames) {
    const std::string first = "[prefs] ;" + std::string(11, 'x') + "\n", later = "[prefs]\n";
    constexpr std::size_t kHeaderAsWritten = 9;  // "[prefs]" and a CR LF
    const auto file = [&](std::size_t foreign) {
        const std::size_t comment = foreign - (first.size() - kHeaderAsWritten) - later.size();
        return first + "; " + std::string(comment - 3, 'x') + "\n" + later + kMoney;
    };
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    spit(path, file(kCap));
    EXPECT_TRUE(reload(path).told.empty());
    spit(path, file(kCap + 1));
    EXPECT_EQ(reload(path).told, std::vector<std::string>{"cannot read " + path + " (larger than 16 MB)" + kKept});
}

// Room is kept for the longest lines the game writes, in CR LF: a file at
// the cap with none of them takes them all and is read back.
TEST(SizeCap, TheLongestValuesTheGameWritesFitInTheRoomKeptForThem) {
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    const std::string foreign = "; " + std::string(kCap - 4, 'x') + "\r\n";
    spit(path, foreign);
    tamberlo::Bankroll edge;
    edge.credit = tamberlo::kMaxStoredCents;
    edge.overall = -tamberlo::kMaxStoredCents;
    edge.bestwin = tamberlo::kMaxStoredCents;
    edge.allcardswin = tamberlo::kMaxStoredCents;
    {
        tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
        GameState s;
        settings.load(s);
        for (const char* key : {"denom", "music", "theme", "speedpick", "showcredits"}) settings.writePref(key, INT_MIN);
        settings.writeRecords(edge);
        settings.flush();
        ASSERT_TRUE(settings.saving());
    }
    ASSERT_GT(slurp(path).size(), kCap + 160);
    const Reloaded again = reload(path);
    EXPECT_TRUE(again.told.empty()) << again.told.front();
    EXPECT_EQ(again.s.bank.credit, edge.credit);
    EXPECT_EQ(again.s.bank.overall, edge.overall);
    EXPECT_EQ(again.s.bank.bestwin, edge.bestwin);
    EXPECT_EQ(again.s.bank.allcardswin, edge.allcardswin);
}

// What is read at most is the cap and every line of the game's at its
// longest, in CR LF: a file of exactly that is read, one byte more is
// refused without reading on.
TEST(SizeCap, AFileOfExactlyTheReadLimitIsReadOneByteMoreIsNot) {
    const auto padded = [](const char* key, const std::string& value, std::size_t longest) {
        return std::string(key) + "=" + std::string(longest - value.size(), '0') + value + "\r\n";
    };
    const std::size_t pref = std::to_string(INT_MIN).size(), money = std::string("-1000000000000.00").size();
    std::string own = "\r\n[prefs]\r\n";
    for (const char* key : {"denom", "music", "theme", "speedpick", "showcredits"}) own += padded(key, "1", pref);
    own += "\r\n[fakemoney]\r\n";
    for (const char* key : {"credit", "overall", "bestwin", "allcardswin"}) own += padded(key, "1234.56", money);
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    auto store = std::make_unique<rt::FileIniStore>(path);
    const rt::FileIniStore& ini = *store;
    const tamberlo::Settings owner(std::move(store));  // hands the store its keys
    const auto limit = static_cast<std::size_t>(ini.readLimit());
    ASSERT_EQ(limit, kCap + own.size());
    for (const std::size_t foreign : {kCap, kCap + 1}) {
        SCOPED_TRACE(foreign - kCap);
        const std::string text = "; " + std::string(foreign - 4, 'x') + "\r\n" + own;
        spit(path, text);
        const Reloaded r = reload(path);
        if (foreign == kCap) {
            EXPECT_TRUE(r.told.empty()) << r.told.front();
            EXPECT_EQ(r.s.bank.credit, 123456);
            EXPECT_EQ(r.s.prefs.speedpick, 1);
        } else {
            EXPECT_EQ(r.told, std::vector<std::string>{"cannot read " + path + " (larger than 16 MB)" + kKept});
        }
        EXPECT_EQ(slurp(path), text);
    }
}

// ---- The writer ---------------------------------------------------------------

// Holds a save in its fsync until the test lets it go, as a slow disk would.
struct Gate {
    std::mutex m;
    std::condition_variable changed;
    bool open = false;
    int held = 0;   // saves waiting in it now
    int saves = 0;  // saves begun
    void pass() {
        std::unique_lock<std::mutex> lock(m);
        ++held;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        --held;
    }
    bool holdsOne() {
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return held > 0; });
    }
    void release() {
        {
            const std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        changed.notify_all();
    }
};

const std::string kWhole =
    "; mine\n[prefs]\ndenom=5\nmusic=2\ntheme=1\nspeedpick=3\nshowcredits=2\n\n[fakemoney]\ncredit=1234.56\n"
    "overall=-20.00\nbestwin=3.00\nallcardswin=4.00\n\n[extra]\nnote=keep me\n";

Harness::Options behind(const std::shared_ptr<Gate>& gate) {
    Harness::Options o;
    o.iniBefore = kWhole;  // nothing to default: no save at start-up
    o.waitForSaves = false;
    o.store = [gate](const std::string& path) {
        auto ini = std::make_unique<rt::FileIniStore>(path);
        ini->seam = [gate](rt::WriteStep step, const std::function<int()>& run) {
            if (step == rt::WriteStep::CreateTemp) {
                const std::lock_guard<std::mutex> lock(gate->m);
                ++gate->saves;
            }
            if (step == rt::WriteStep::Sync) gate->pass();
            return run();
        };
        return ini;
    };
    return o;
}

// While one save waits on the disk, the game plays a whole game and more;
// the saves asked for meanwhile become one, of the last state.
TEST(Writer, FramesGoOnWhileASaveWaitsOnTheDiskAndTheLastStateIsWhatLands) {
    auto gate = std::make_shared<Gate>();
    Harness h(behind(gate));
    h.press(tamberlo::KMusic);
    ASSERT_TRUE(gate->holdsOne());
    const std::int64_t from = h.frame();
    for (int i = 0; i < 3; ++i) h.press(tamberlo::KDe1);
    h.enterGame();
    h.setUpCard(1, 2, {1, 2});
    h.script(twentyBalls({1, 2}));
    h.playGame();  // START and the settlement save too
    EXPECT_GT(h.frame() - from, 200);
    {
        const std::lock_guard<std::mutex> lock(gate->m);
        EXPECT_EQ(gate->held, 1);  // the first save waited all along
        EXPECT_EQ(gate->saves, 1);
    }
    EXPECT_EQ(h.iniText(), kWhole);
    gate->release();
    h.game().settings().flush();
    EXPECT_EQ(gate->saves, 2);
    EXPECT_TRUE(h.game().settings().saving());
    const Reloaded file = reload(h.iniPath());
    EXPECT_EQ(file.saves, 0);
    expectSameRecords(file.s, h.state());
    EXPECT_EQ(h.state().prefs.denom, 50);
    EXPECT_EQ(h.state().bank.credit, 123456 + (30 - 2) * 50);
}

// The game ends only once the state it was last in is on the disk.
TEST(Writer, TheGameEndsOnceItsLastStateIsOnTheDisk) {
    auto gate = std::make_shared<Gate>();
    TempDir dir;
    Harness::Options o = behind(gate);
    o.dataDir = dir.path();
    auto h = std::make_unique<Harness>(o);
    h->press(tamberlo::KMusic);  // held
    ASSERT_TRUE(gate->holdsOne());
    h->press(tamberlo::KDe1);  // waits for the one held
    const GameState last = h->state();
    const std::string path = h->iniPath();
    std::thread disk([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate->release();
    });
    h.reset();
    disk.join();
    expectSameRecords(reload(path).s, last);
}

// Every save writes every key the game has written this run into the file
// as it was read: a file deleted meanwhile comes back whole.
TEST(Writer, AFileDeletedMidRunComesBackWholeWithTheNextSave) {
    Harness::Options o;
    o.iniBefore = kWhole;
    Harness h(o);
    fs::remove(h.iniPath());
    h.press(tamberlo::KMusic);  // 2 -> 1
    std::string want = kWhole;
    want.replace(want.find("music=2"), 7, "music=1");
    EXPECT_EQ(h.iniText(), want);
}

// A file that could not be read at start-up is not written for the whole
// run, even once it can be read.
TEST(Writer, AFileUnreadableAtStartUpIsNeverWrittenEvenOnceItCanBeRead) {
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    fs::create_directory(path);
    Harness::Options o;
    o.dataDir = dir.path();
    o.start = false;
    Harness h(o);
    std::vector<std::string> told;
    h.game().settings().tell = [&](const std::string& line) { told.push_back(line); };
    h.start();
    fs::remove(path);
    spit(path, kWhole);
    h.press(tamberlo::KMusic);
    h.enterGame();
    h.setUpCard(1, 1, {1, 2});
    h.playGame();
    EXPECT_EQ(slurp(path), kWhole);
    EXPECT_FALSE(h.game().settings().saving());
    EXPECT_EQ(told, std::vector<std::string>{"cannot read " + path + " (not a regular file)" + kKept});
}

}  // namespace
