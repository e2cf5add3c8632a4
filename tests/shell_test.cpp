// Start-up, the settings file, navigation, the title, help and pay-table
// screens and the settings buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shell/info.hpp"
#include "shell/style.hpp"
#include "shell/title.hpp"
#include "support/harness.hpp"
#include "support/unusable.hpp"

namespace {

using namespace testing_support;
using tamberlo::GameState;

// Gives the whole ticker text as drawn last, or an empty string when no text begins that way, so a
// missing ticker fails the comparison instead of reading the front of an empty list. Callers run a
// frame first.
std::string tickerLine(Harness& h) {
    auto t = h.textsStarting("Total Credit $");
    return t.empty() ? std::string() : t.front().text;
}

// ---- The settings file at start-up ------------------------------------------

TEST(StartUp, FirstRunWritesExactlyTheSixDefaults) {
    // With no options set there is no earlier file, so what the file holds afterwards comes from
    // the defaults alone.
    Harness h;
    const GameState& s = h.state();
    EXPECT_EQ(s.prefs.denom, 1);
    EXPECT_EQ(s.prefs.music, 1);
    EXPECT_EQ(s.prefs.theme, 1);
    EXPECT_EQ(s.prefs.speedpick, 1);
    EXPECT_EQ(s.prefs.showcredits, 1);
    EXPECT_EQ(s.bank.credit, 500000);
    EXPECT_EQ(s.bank.overall, 0);
    EXPECT_EQ(s.bank.allcardswin, 0);
    // The whole file is compared, which also proves what is left out: the win/loss and best-win
    // records load as 0 but are not written. Credit is held in cents, so 500000 stands as 5000.00.
    EXPECT_EQ(h.iniText(),
              "[prefs]\ndenom=1\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n\n[fakemoney]\ncredit=5000.00\n");
    // Music starts on the title screen; the ticker shows whole amounts bare.
    EXPECT_EQ(h.soundCount("BackgroundMusic1"), 1);
    h.frames(1);
    EXPECT_EQ(tickerLine(h), "Total Credit $5000          Win/Loss $0          Best Jackpot $0");
}

TEST(StartUp, StoredValuesLoadAndOnlyMissingOnesAreWritten) {
    // Rows are filled by position: money in cents first, then the five preferences, in the order
    // declared here. The best single win has no column, so a row may set bestwin but nothing
    // checks what it loads as.
    struct Case {
        const char* name;
        std::string ini;
        tamberlo::Cents credit, overall, allcardswin;
        int denom, music, theme, speedpick, showcredits;
        std::vector<std::string> written;  // keys that must appear written back
    };
    // A zero credit counts as missing and becomes the 5000.00 a new player gets, while any other
    // amount in range is kept: 350 loads as 35000 cents, -77.25 as -7725 and 20.5 as 2050. The
    // line end in "credit=350\n" shows that the line was not rewritten as 350.00.
    const std::vector<Case> cases = {
        {"credit zero", "[prefs]\ndenom=5\nmusic=2\ntheme=1\nspeedpick=3\nshowcredits=2\n[fakemoney]\ncredit=0\n", 500000, 0,
         0, 5, 2, 1, 3, 2, {"credit=5000.00"}},
        {"credit 350 kept", "[prefs]\ndenom=5\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n[fakemoney]\ncredit=350\n",
         35000, 0, 0, 5, 1, 1, 1, 1, {"credit=350\n"}},
        {"only money", "[fakemoney]\ncredit=1234.56\noverall=-77.25\nbestwin=10\nallcardswin=20.5\n", 123456, -7725, 2050, 1,
         1, 1, 1, 1, {"denom=1", "music=1", "theme=1", "speedpick=1", "showcredits=1"}},
        {"theme two kept", "[prefs]\ntheme=2\n[fakemoney]\ncredit=900\n", 90000, 0, 0, 1, 1, 2, 1, 1, {"theme=2"}},
        // Values the game never writes count as missing.
        {"edited values",
         "[prefs]\ndenom=3\nmusic=7\ntheme=2.5\nspeedpick=nan\nshowcredits=0.5\n[fakemoney]\ncredit=-40\noverall=abc\n"
         "bestwin=-1\nallcardswin=1e300\n",
         500000, 0, 0, 1, 1, 1, 1, 1, {"denom=1", "music=1", "theme=1", "speedpick=1", "showcredits=1", "credit=5000.00"}},
        // Money to a trillion dollars either way is the game's; a cent more
        // is not, or START would refuse for ever.
        {"money at the edge",
         "[prefs]\ndenom=5\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n[fakemoney]\ncredit=1000000000000\n"
         "overall=-1000000000000\nallcardswin=1000000000000\n",
         tamberlo::kMaxStoredCents, -tamberlo::kMaxStoredCents, tamberlo::kMaxStoredCents, 5, 1, 1, 1, 1, {}},
        {"money a cent past it",
         "[prefs]\ndenom=5\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n[fakemoney]\ncredit=1000000000000.01\n"
         "overall=-1000000000000.01\nallcardswin=1000000000000.01\n",
         500000, 0, 0, 5, 1, 1, 1, 1, {"credit=5000.00"}},
        {"garbage", std::string("\x01\x02garbage[[[\n=\n\xff\xfe\n", 18), 500000, 0, 0, 1, 1, 1, 1, 1, {"credit=5000.00"}},
    };
    // Each row gets a harness of its own, so no state or file passes from one to the next. The
    // trace puts the row's name into a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness::Options o;
        o.iniBefore = c.ini;
        Harness h(o);
        const GameState& s = h.state();
        EXPECT_EQ(s.bank.credit, c.credit);
        EXPECT_EQ(s.bank.overall, c.overall);
        EXPECT_EQ(s.bank.allcardswin, c.allcardswin);
        EXPECT_EQ(s.prefs.denom, c.denom);
        EXPECT_EQ(s.prefs.music, c.music);
        EXPECT_EQ(s.prefs.theme, c.theme);
        EXPECT_EQ(s.prefs.speedpick, c.speedpick);
        EXPECT_EQ(s.prefs.showcredits, c.showcredits);
        // The check looks for a piece of the file's text, not for the whole file, so a row names
        // just the lines it cares about. An empty list checks the loaded values alone.
        for (const auto& w : c.written) EXPECT_NE(h.iniText().find(w), std::string::npos) << w;
    }
}

TEST(StartUp, NegativeWinLossShowsOnTheTicker) {
    Harness::Options o;
    // The loss is 7 cents, so its whole-dollar part is zero and cannot carry the minus sign; the
    // ticker must still show $-0.07. The jackpot of 312.5 must come out with both decimals.
    o.iniBefore = "[fakemoney]\ncredit=4999.93\noverall=-0.07\nallcardswin=312.5\n";
    Harness h(o);
    h.frames(1);
    EXPECT_EQ(tickerLine(h), "Total Credit $4999.93          Win/Loss $-0.07          Best Jackpot $312.50");
}

// Screen and file agree on the money: more than two decimals are rounded
// to the cent, half away from zero, and written back as the game writes.
TEST(StartUp, MoneyWithMoreThanTwoDecimalsIsRoundedUsedAndWrittenBack) {
    // All five preferences are present, so none of them is defaulted. Any write in either half of
    // this test would come from the money.
    const std::string prefs = "[prefs]\ndenom=1\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n";
    Harness::Options o;
    o.iniBefore = prefs + "[fakemoney]\ncredit=12.345\noverall=-0.125\nbestwin=0.005\nallcardswin=99.999\n";
    Harness h(o);
    const GameState& s = h.state();
    // Traced in cents: 1234.5 goes to 1235, -12.5 to -13, 0.5 to 1 and 9999.9 to 10000. Rounding
    // halves to the even cent would give 1234, -12 and 0 for the first three.
    EXPECT_EQ(s.bank.credit, 1235);
    EXPECT_EQ(s.bank.overall, -13);
    EXPECT_EQ(s.bank.bestwin, 1);
    EXPECT_EQ(s.bank.allcardswin, 10000);
    // Keys keep their places and the preferences stay as they were; only the four amounts change,
    // each to two decimals.
    EXPECT_EQ(h.iniText(), prefs + "[fakemoney]\ncredit=12.35\noverall=-0.13\nbestwin=0.01\nallcardswin=100.00\n");
    h.frames(1);
    EXPECT_EQ(tickerLine(h), "Total Credit $12.35          Win/Loss $-0.13          Best Jackpot $100");
    h.enterGame();
    // At denomination 1 a credit is worth one cent, so the rounded 1235 cents buy 1235 credits.
    // The reference s follows the live state, so it sees what entering the game set.
    EXPECT_EQ(s.bank.credits, 1235);

    // Money already in cents, however written, is left as it stands.
    Harness::Options exact;
    exact.iniBefore = prefs + "[fakemoney]\ncredit=12.340\noverall=1.5\n";
    // The start is held back so that the write counter is in place before the file is loaded; a
    // save made by the load would otherwise go uncounted.
    exact.start = false;
    Harness again(exact);
    int writes = 0;
    again.game().settings().afterWrite = [&](bool) { ++writes; };
    again.start();
    EXPECT_EQ(again.state().bank.credit, 1234);
    // 12.340 is exactly 1234 cents and 1.5 is 150, so nothing needs rounding. The two records the
    // file lacks do not cause a save either.
    EXPECT_EQ(writes, 0);
}

TEST(StartUp, AByteOrderMarkDoesNotHideTheFirstSection) {
    Harness::Options o;
    // If the mark were taken as part of the first line, that header would not be recognised and
    // credit would load as the default instead of 1234.56.
    o.iniBefore = "\xEF\xBB\xBF[fakemoney]\r\ncredit=1234.56\r\n[prefs]\r\ndenom=5\r\n";
    Harness h(o);
    EXPECT_EQ(h.state().bank.credit, 123456);
    EXPECT_EQ(h.state().prefs.denom, 5);
    // The mark stays in front, the stored lines are untouched, and the four missing preferences
    // join the existing section. They end in CR LF like the rest of the file.
    EXPECT_EQ(h.iniText(),
              "\xEF\xBB\xBF[fakemoney]\r\ncredit=1234.56\r\n[prefs]\r\ndenom=5\r\nmusic=1\r\ntheme=1\r\nspeedpick=1\r\n"
              "showcredits=1\r\n");
}

// A file that is there but cannot be read is never written over: the game
// says so once and plays on the defaults, saving nothing this run.
TEST(StartUp, AFileThatCannotBeReadIsKeptAndTheGamePlaysOnTheDefaults) {
    for (const auto& c : unusableFiles()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("savedata.ini");
        // The unusable entry has to be in place before the start, since whether this run may save
        // is settled when the settings are loaded.
        c.make(path);
        Harness::Options o;
        o.dataDir = dir.path();
        // Both hooks are set between construction and start; the message comes during the load and
        // would be missed if the harness started by itself.
        o.start = false;
        Harness h(o);
        std::vector<std::string> told;
        std::vector<bool> outcomes;
        h.game().settings().tell = [&](const std::string& line) { told.push_back(line); };
        h.game().settings().afterWrite = [&](bool ok) { outcomes.push_back(ok); };
        h.start();
        EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit);
        EXPECT_EQ(h.state().prefs.music, 1);
        EXPECT_FALSE(h.game().settings().saving());
        // From here the test does things that normally save: a preference change, then a whole
        // game with a scripted draw.
        h.press(KMusic);
        h.enterGame();
        h.setUpCard(1, 1, {1, 2});
        h.script(twentyBalls({1, 2}));
        h.playGame();
        // Comparing the whole list proves that the message came once, although several saves were
        // asked for after it.
        EXPECT_EQ(told, std::vector<std::string>{"cannot read " + path + " (" + c.reason +
                                                 "); playing on the defaults and saving nothing, so that the file "
                                                 "stays as it is"});
        // A refused save still reports its outcome, as false. The list therefore has entries, but
        // none of them may be true.
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), true), 0);
        // The six defaults (one save or more: a save skips the states it
        // had no time for), music, START, the settlement.
        EXPECT_GE(outcomes.size(), 4u);
        EXPECT_TRUE(stillAsMade(path));
        // One entry in the directory means that no temporary file was left beside the unusable
        // one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

// Two games with one seed would agree unseeded too (the generator's default
// state): each seed must give what a generator seeded with it gives.
TEST(StartUp, TheSeedComesFromTheGameAndDrivesTheOneRandomSource) {
    // Takes the generator by reference and moves it on by eight draws, so each generator here is
    // sampled just once, from where it stands.
    auto draws = [](rt::Random& r) {
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(r.uniform(1, 1000000));
        return v;
    };
    rt::Mt64Random unseeded;
    const std::vector<int> fromDefault = draws(unseeded);
    for (std::uint64_t seed : {99ULL, 0x5EEDULL}) {
        SCOPED_TRACE(seed);
        Harness::Options o;
        o.seed = seed;
        Harness h(o);
        rt::Mt64Random same(seed);
        const std::vector<int> want = draws(same);
        // Guards the check below: if this seed gave the same numbers as the default state, a game
        // that ignored its seed would pass too.
        ASSERT_NE(want, fromDefault);
        // The match also needs start-up to draw nothing from the game's generator, as one draw
        // taken earlier would shift the whole sequence.
        EXPECT_EQ(draws(h.runtime().random()), want);
    }
}

// ---- Title screen -----------------------------------------------------------

TEST(Title, TickerMovesOnePixelPerFrameWrapsAndResumes) {
    Harness h;
    EXPECT_EQ(h.state().screen.scrollleft, 980);
    h.frames(1);
    EXPECT_EQ(h.state().screen.scrollleft, 979);
    EXPECT_EQ(h.textsStarting("Total Credit").front().x, 979);
    // Set by hand to skip the long way across. The next frame reaches -960, the last position
    // shown, and the one after it jumps back to 980.
    h.state().screen.scrollleft = -959;
    h.frames(1);
    EXPECT_EQ(h.state().screen.scrollleft, -960);
    h.frames(1);
    EXPECT_EQ(h.state().screen.scrollleft, 980);
    // Moves the ticker off its first position, so that resuming can be told from starting again at
    // 980.
    h.frames(10);
    // Leaving stops it; coming back resumes where it stood.
    h.press(tamberlo::KInfo);
    // Read after the press, so that any step the ticker took before the title was left is already
    // counted.
    const int stood = h.state().screen.scrollleft;
    h.frames(30);
    EXPECT_EQ(h.state().screen.scrollleft, stood);
    h.backspace();
    h.frames(1);
    EXPECT_EQ(h.state().screen.scrollleft, stood - 1);
}

TEST(Title, BackspaceOnTheGameScreenReturnsAndASecondOneQuits) {
    Harness h;
    h.enterGame();
    // A bet is planted directly in the state, so the zero further down must come from the reset on
    // leaving.
    h.state().flow.bet = 7;
    h.backspace();
    EXPECT_FALSE(h.quit());
    EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
    EXPECT_EQ(h.state().flow.bet, 0);
    EXPECT_EQ(h.state().flow.gameover, 0);
    h.backspace();
    EXPECT_TRUE(h.quit());
}

TEST(Title, BackspaceAndButtonsMoveBetweenTheScreens) {
    struct Case {
        rt::KindId open;
        tamberlo::Screen screen;
    };
    for (auto c : {Case{tamberlo::KPlay, tamberlo::ClassicRoom}, Case{tamberlo::KInfo, tamberlo::HelpRoom},
                   Case{tamberlo::KPayoutBoard, tamberlo::PaysRoom}}) {
        Harness h;
        // Drops the sounds of start-up, among them the first start of the music, so the later
        // count of zero covers only the way out and back.
        h.clearSounds();
        h.press(c.open);
        EXPECT_EQ(h.runtime().screen(), c.screen);
        EXPECT_EQ(h.soundCount("MenuSelect"), 1);
        // Both values are made non-zero first; the help and pay-table screens would otherwise show
        // zeros without any reset having run.
        h.state().flow.gameover = 1;
        h.state().flow.bet = 3;
        h.backspace();  // no sound, the leave-to-title reset
        EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
        EXPECT_EQ(h.soundCount("MenuSelect"), 1);
        EXPECT_EQ(h.state().flow.gameover, 0);
        EXPECT_EQ(h.state().flow.bet, 0);
        // Entering the title again does not start the music a second time.
        EXPECT_EQ(h.soundCount("BackgroundMusic1"), 0);
        // With no new start counted, this shows that the music played on through the other screen.
        EXPECT_TRUE(h.audio().isPlaying(tamberlo::SBackgroundMusic1));
    }
    Harness h;
    h.press(tamberlo::KInfo);
    h.press(tamberlo::KReturn);
    EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
    h.enterGame();
    h.press(tamberlo::KHomeButton);
    EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
}

TEST(Title, WebLinksOpenByPlatformKind) {
    struct Case {
        rt::PlatformKind kind;
        std::string url;  // empty: nothing opens
    };
    tamberlo::Links links;
    for (const auto& c : {Case{rt::PlatformKind::Android, links.android}, Case{rt::PlatformKind::IOS, links.ios},
                          Case{rt::PlatformKind::WindowsPhone, links.windowsPhone},
                          Case{rt::PlatformKind::WindowsStore, links.windowsStore}, Case{rt::PlatformKind::Other, ""}}) {
        Harness::Options o;
        o.platform = c.kind;
        Harness h(o);
        h.clearSounds();
        h.press(tamberlo::KRateGame);
        EXPECT_EQ(h.soundCount("MenuSelect"), 1);
        // The whole list is compared, so a second opening would fail as well. On a platform
        // without a link the button still clicks but opens nothing.
        EXPECT_EQ(h.platform().opened, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
        EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
    }
    Harness h;
    h.press(tamberlo::KWebsite);
    EXPECT_EQ(h.platform().opened, std::vector<std::string>{links.website});
    for (const auto& u : {links.website, links.android, links.ios, links.windowsPhone, links.windowsStore})
        EXPECT_NE(u.find(".example.com/"), std::string::npos) << u;
}

// ---- Settings buttons ---------------------------------------------------------

TEST(Settings, DenominationCyclesInSevenStepsAndWritesEachTime) {
    Harness h;
    std::vector<int> seen;
    std::vector<int> frames;
    for (int i = 0; i < 7; ++i) {
        h.clearSounds();
        h.press(tamberlo::KDe1);
        seen.push_back(h.state().prefs.denom);
        // The button's picture is the step's place in the cycle, counted from 0: denomination 2
        // shows frame 1, 100 shows frame 6, and the seventh press is back at 1 with frame 0.
        frames.push_back(static_cast<int>(h.find(tamberlo::KDe1)->frame));
        EXPECT_EQ(h.soundCount("MenuSelect"), 1);
        // The line end matters: without it, "denom=1" would also be found in denom=10 or
        // denom=100.
        EXPECT_NE(h.iniText().find("denom=" + std::to_string(seen.back()) + "\n"), std::string::npos);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 10, 25, 50, 100, 1}));
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
}

TEST(Settings, MusicStopsAndRestartsFromTheBeginning) {
    Harness h;
    h.clearSounds();
    h.press(tamberlo::KMusic);
    // The stored preference is 1 for on and 2 for off, and the button's frame is one less.
    EXPECT_EQ(h.state().prefs.music, 2);
    EXPECT_EQ(h.find(tamberlo::KMusic)->frame, 1);
    EXPECT_FALSE(h.audio().isPlaying(tamberlo::SBackgroundMusic1));
    EXPECT_NE(h.iniText().find("music=2\n"), std::string::npos);
    h.press(tamberlo::KMusic);
    EXPECT_EQ(h.state().prefs.music, 1);
    EXPECT_TRUE(h.audio().isPlaying(tamberlo::SBackgroundMusic1));
    EXPECT_NE(h.iniText().find("music=1\n"), std::string::npos);
    // Two presses give two events each, and the second of each pair is the one for the music. This
    // has to be an ASSERT because the next lines index the list.
    ASSERT_EQ(h.sounds().size(), 4u);
    EXPECT_EQ(h.sounds()[1].action, rt::SoundEvent::Stop);
    EXPECT_EQ(h.sounds()[3].action, rt::SoundEvent::Loop);  // a loop restarts from its beginning
    // With music off, the title screen starts none.
    h.press(tamberlo::KMusic);
    h.press(tamberlo::KInfo);
    h.clearSounds();
    h.press(tamberlo::KReturn);
    EXPECT_EQ(h.soundCount("BackgroundMusic1"), 0);
}

TEST(Settings, AnotherThemeSavesMusicOnButStartsNone) {
    Harness::Options o;
    // The file starts with music off, so the press turns it on. With theme 2 the preference
    // changes and is saved, but this track must not start.
    o.iniBefore = "[prefs]\ntheme=2\nmusic=2\n";
    Harness h(o);
    h.clearSounds();
    h.press(tamberlo::KMusic);
    EXPECT_EQ(h.state().prefs.music, 1);
    EXPECT_EQ(h.soundCount("BackgroundMusic1"), 0);
    EXPECT_NE(h.iniText().find("music=1\n"), std::string::npos);
}

TEST(Settings, SpeedAndCashToggleRefuseWhileAGameIsPlayed) {
    Harness h;
    h.enterGame();
    std::vector<int> speeds;
    for (int i = 0; i < 3; ++i) {
        h.press(tamberlo::KSpeedPick);
        speeds.push_back(h.state().prefs.speedpick);
        // Speeds run from 1 to 3 and the button's frames from 0 to 2, so the two differ by one at
        // every step.
        EXPECT_EQ(h.find(tamberlo::KSpeedPick)->frame, h.state().prefs.speedpick - 1);
    }
    EXPECT_EQ(speeds, (std::vector<int>{2, 3, 1}));
    EXPECT_NE(h.iniText().find("speedpick=1\n"), std::string::npos);
    h.press(tamberlo::KFalseTop);
    EXPECT_EQ(h.state().prefs.showcredits, 2);
    EXPECT_NE(h.iniText().find("showcredits=2\n"), std::string::npos);
    EXPECT_FALSE(h.textsStarting("CASH  $5000").empty());  // switched in the frame of the press

    // Set directly to put the game in play without dealing one. The file is copied only after
    // this, when the earlier presses have been saved.
    h.state().flow.ispicking = 1;
    const std::string before = h.iniText();
    h.clearSounds();
    h.press(tamberlo::KSpeedPick);
    h.press(tamberlo::KFalseTop);
    EXPECT_EQ(h.state().prefs.speedpick, 1);
    EXPECT_EQ(h.state().prefs.showcredits, 2);
    EXPECT_EQ(h.soundCount("MenuSelect"), 0);
    // A refused press leaves no trace: no new value, no click and no change in the file.
    EXPECT_EQ(h.iniText(), before);
}

// ---- Pay-table and help screens -------------------------------------------------

TEST(Pays, GridShowsPaysDashesAndStrikesAtEveryBet) {
    Harness h;
    h.press(tamberlo::KPayoutBoard);
    h.frames(1);
    EXPECT_TRUE(h.drew("PAYOUT TABLES"));
    EXPECT_TRUE(h.drew("BET: 1"));
    for (const auto& t : h.texts()) EXPECT_EQ(t.align, rt::Align::Center) << t.text;  // every text on its place
    EXPECT_TRUE(h.drew("1 Spot#Marked"));
    for (int s = 2; s <= 10; ++s) EXPECT_TRUE(h.drew(std::to_string(s) + " Spots#Marked")) << s;
    EXPECT_EQ(h.textsEqual("\u2013").size(), 20u);
    // Each call gives true or false, so the sum is 4 only when all four pays are on the screen.
    EXPECT_EQ(h.drew("1600") + h.drew("7000") + h.drew("1652") + h.drew("810"), 4);
    // Nine presses take the bet from 1 to its top of 10.
    for (int i = 0; i < 9; ++i) h.press(tamberlo::KPaysSpotsUp);
    EXPECT_EQ(h.state().screen.payoutcoins, 10);
    h.clearSounds();
    h.press(tamberlo::KPaysSpotsUp);  // the tenth press is refused
    EXPECT_EQ(h.state().screen.payoutcoins, 10);
    EXPECT_EQ(h.soundCount("MenuSelect"), 0);
    EXPECT_TRUE(h.drew("BET: 10"));
    EXPECT_EQ(h.textsEqual("100000").size(), 3u);  // 8 of 8, 9 of 9, 10 of 10
    // Pays grow with the bet: the 7000 and 1652 seen at bet 1 are 70000 and 16520 at bet 10.
    EXPECT_TRUE(h.drew("70000"));
    EXPECT_TRUE(h.drew("16520"));
    EXPECT_EQ(h.canvas().lines.size(), 10u);  // one strike rule per row
    // The top prize stands in the labels' type, a little left of centre.
    auto top = h.textsEqual("100000");
    // Of the three equal prizes just one may use the label type, so the font is what tells it from
    // the other two.
    EXPECT_EQ(std::count_if(top.begin(), top.end(), [](auto& t) { return t.font == tamberlo::style::kLabel; }), 1);
}

TEST(Pays, BetRestartsAtOneAndRefusesBelowOne) {
    Harness h;
    h.press(tamberlo::KPayoutBoard);
    h.clearSounds();
    h.press(tamberlo::KPaysSpotsDown);
    EXPECT_EQ(h.state().screen.payoutcoins, 1);
    EXPECT_EQ(h.soundCount("MenuSelect"), 0);
    // Moves the bet well away from 1, so that the last check shows a restart and not a value that
    // never changed.
    for (int i = 0; i < 6; ++i) h.press(tamberlo::KPaysSpotsUp);
    EXPECT_EQ(h.state().screen.payoutcoins, 7);
    h.press(tamberlo::KReturn);
    h.press(tamberlo::KPayoutBoard);
    // The text is checked as drawn, so a frame has to run after the screen is entered again.
    h.frames(1);
    EXPECT_TRUE(h.drew("BET: 1"));
}

TEST(Help, TitleAndFourParagraphsOfFiveTwoFourAndThreeLines) {
    Harness h;
    h.press(tamberlo::KInfo);
    h.frames(1);
    EXPECT_TRUE(h.drew("GAME HELP & RULES"));
    const std::size_t lines[4] = {5, 2, 4, 3};
    for (int i = 0; i < 4; ++i) {
        // A paragraph is drawn as one text with '#' between its lines, so its line count is one
        // more than its marks: four marks make the five lines of the first paragraph.
        std::string p = tamberlo::ControllerHelp::kParagraphs[i];
        EXPECT_TRUE(h.drew(p));
        EXPECT_EQ(static_cast<std::size_t>(std::count(p.begin(), p.end(), '#')) + 1, lines[i]) << i;
    }
    std::string third = tamberlo::ControllerHelp::kParagraphs[2];
    // Searching backwards from position 0 can match only at the very front, which makes this a
    // test of how the text begins. The next line does the same for the paragraph's last line, cut
    // out after the final '#'.
    EXPECT_EQ(third.rfind("Tamberlo", 0), 0u);
    EXPECT_EQ(third.substr(third.rfind('#') + 1).rfind("Tamberlo", 0), 0u);
}

}  // namespace
