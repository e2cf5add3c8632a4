// START, the draw, hit counting, the settlement and the win count-up.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "draw/round.hpp"
#include "shell/layout.hpp"
#include "shell/text.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;
using tamberlo::CardState;

// Returns a reference into the live state, not a copy, so a check made after more frames sees the
// current values. The tests number the cards from 1 to 20 and use k as the index unshifted.
CardState& card(Harness& h, int k) { return h.state().cards[static_cast<std::size_t>(k)]; }

// Starts a harness from the given settings text. A test that passes none relies on the defaults:
// one-cent credits, speed 1 and the new player's bankroll of 5000.00.
Harness::Options withIni(const std::string& ini) {
    Harness::Options o;
    o.iniBefore = ini;
    return o;
}

TEST(Draw, OneGameFollowsTheTimelineFrameByFrame) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2});  // both drawn first: 15 credits
    h.script(twentyBalls({1, 2}));
    h.clearSounds();
    h.press(tamberlo::KStartRoll);
    // The frame of the press is the zero point: ball k is due at f + delay * k, the end tick at f
    // + delay * 21 and the settlement one frame after that.
    const std::int64_t f = h.frame();
    const int delay = tamberlo::Round::speedDelay(1);
    EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit - 1);
    EXPECT_NE(h.iniText().find("credit=4999.99\n"), std::string::npos);  // saved before the first ball
    for (int k = 1; k <= tamberlo::kBalls; ++k) {
        // Runs to the frame just before ball k, so that the pair of checks pins its arrival to a
        // single frame. With a delay of 45 each pass runs 44 frames and then one more.
        h.frames(static_cast<int>(f + delay * k - h.frame() - 1));
        EXPECT_EQ(h.count(tamberlo::ballKind(k)), 0) << k;
        h.frames(1);
        EXPECT_EQ(h.count(tamberlo::ballKind(k)), 1) << k;
        EXPECT_EQ(h.state().draw.marked, k);
    }
    // Both spots of card 1 are hit by the first two balls, and the eighteen balls after them leave
    // the count alone.
    EXPECT_EQ(card(h, 1).hit, 2);
    h.frames(static_cast<int>(f + delay * (tamberlo::kBalls + 1) - h.frame() - 1));  // the end tick's
    EXPECT_EQ(h.state().flow.gameover, 0);
    h.frames(1);  // the end tick
    EXPECT_EQ(h.state().flow.gameover, 1);
    // The count of marked balls is back at zero from the end tick, one frame before the crown
    // appears and the card is paid.
    EXPECT_EQ(h.state().draw.marked, 0);
    EXPECT_FALSE(h.runtime().exists(tamberlo::KCrown));
    h.frames(1);  // the settlement
    EXPECT_TRUE(h.runtime().exists(tamberlo::KCrown));
    EXPECT_EQ(card(h, 1).paid, 15);
    EXPECT_EQ(h.count(tamberlo::ballKind(1)), 1);  // balls still stand
    // The win of 15 is already on the card here, but the readout starts at zero because the
    // count-up takes its first step in the next frame.
    EXPECT_TRUE(h.drew("WIN  0"));
    h.frames(1);  // clean-up and the first count-up step
    EXPECT_EQ(h.count(tamberlo::ballKind(1)), 0);
    EXPECT_EQ(h.state().flow.wincountup, 1);
    EXPECT_EQ(h.soundCount("Win"), 1);
    // One Dong for each ball and one Ding for each hit. The sounds were cleared just before START,
    // so the picks made while setting up are not in these totals.
    EXPECT_EQ(h.soundCount("Dong"), 20);
    EXPECT_EQ(h.soundCount("Ding"), 2);
    // Drawn cells keep their drawn frame after the balls go.
    EXPECT_EQ(h.countSprites("sNormal1", 1), 1);
    // The board's record of drawn numbers outlives the balls. It adds up to 20 after they are gone
    // and is reset by the next START.
    int drawn = std::accumulate(h.state().board.n.begin(), h.state().board.n.end(), 0);
    EXPECT_EQ(drawn, 20);
}

TEST(Draw, RepeatsAreTriedAgainOneFrameLaterSilently) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2});
    std::vector<int> script = {10, 10, 10, 11};  // ball 2 repeats twice
    // The list begins with 10 and 11, which the script above already holds along with the two
    // repeats, so its first two entries are skipped. That gives 22 draws for 20 balls.
    auto rest = twentyBalls({10, 11});
    script.insert(script.end(), rest.begin() + 2, rest.end());
    h.script(script);
    h.press(tamberlo::KStartRoll);
    const std::int64_t f = h.frame();
    const int delay = tamberlo::Round::speedDelay(1);
    h.frames(delay);
    // The drawn numbers are stored by ball, starting at index 1.
    EXPECT_EQ(h.state().draw.z[1], 10);
    // At speed 1 the tries for ball 2 fall on f + 90, f + 91 and f + 92. The first two draw 10
    // again and make no ball; the third draws 11.
    h.frames(delay);  // ball 2 tried: repeat
    EXPECT_EQ(h.count(tamberlo::ballKind(2)), 0);
    h.frames(1);  // repeat again
    EXPECT_EQ(h.count(tamberlo::ballKind(2)), 0);
    h.frames(1);
    EXPECT_EQ(h.count(tamberlo::ballKind(2)), 1);
    EXPECT_EQ(h.frame(), f + 2 * delay + 2);  // two repeats, a frame each
    // The cap keeps a draw that never ends from hanging the test. A whole draw at speed 1 takes
    // 945 frames, plus the two lost to repeats here.
    for (int i = 0; i < 2000 && h.state().flow.gameover == 0; ++i) h.frames(1);
    EXPECT_EQ(h.soundCount("Dong"), 20);
    // Index 0 belongs to no ball and is left out. Twenty distinct values show that the repeated 10
    // was not stored a second time.
    std::set<int> z(h.state().draw.z.begin() + 1, h.state().draw.z.end());
    EXPECT_EQ(z.size(), 20u);
}

TEST(Draw, SpeedsSetTheDelayBetweenBallsTheEndTickAndTheSettlement) {
    for (auto [speed, delay] : {std::pair{1, 45}, std::pair{2, 30}, std::pair{3, 12}}) {
        SCOPED_TRACE(speed);
        // The speed comes from the settings text, so every speed gets a fresh harness.
        Harness h(withIni("[prefs]\nspeedpick=" + std::to_string(speed) + "\n"));
        h.enterGame();
        h.setUpCard(1, 1, {1, 2});
        h.script(twentyBalls({}));  // no repeats: each ball one delay after the last
        h.press(tamberlo::KStartRoll);
        const std::int64_t f = h.frame();
        h.frames(delay - 1);
        EXPECT_EQ(h.count(tamberlo::ballKind(1)), 0);
        h.frames(1);
        EXPECT_EQ(h.count(tamberlo::ballKind(1)), 1);
        // Stops one frame short of the end tick. At speed 3 that is f + 251, with the end tick at
        // f + 252 and the settlement at f + 253.
        h.frames(static_cast<int>(f + (tamberlo::kBalls + 1) * delay - 1 - h.frame()));
        EXPECT_EQ(h.state().flow.gameover, 0);
        h.frames(1);  // the end tick, one delay after the twentieth ball
        EXPECT_EQ(h.state().flow.gameover, 1);
        EXPECT_FALSE(h.runtime().exists(tamberlo::KCrown));
        h.frames(1);  // the settlement
        EXPECT_TRUE(h.runtime().exists(tamberlo::KCrown));
        EXPECT_EQ(h.frame(), f + (tamberlo::kBalls + 1) * delay + 1);
    }
}

TEST(Draw, ABallCountsOncePerCardAndLightsMarksAndTheStar) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {33, 2});
    h.setUpCard(3, 1, {33, 3});
    h.setUpCard(20, 1, {33, 4});
    // 33 is the one number the three cards share. Their other spots are kept out of the draw, so a
    // hit count above 1 could only come from counting the same ball twice.
    h.script(twentyBalls({33}, {2, 3, 4}));
    h.press(tamberlo::KStartRoll);
    EXPECT_EQ(h.count(tamberlo::KStarMarker), 1);  // the view began with START
    // Stops one frame before the first ball at speed 1 and then clears the sounds, so what is
    // heard next belongs to that ball alone.
    h.frames(44);
    h.clearSounds();
    h.frames(1);
    EXPECT_EQ(card(h, 1).hit, 1);
    EXPECT_EQ(card(h, 3).hit, 1);
    EXPECT_EQ(card(h, 20).hit, 1);
    EXPECT_EQ(h.soundCount("Ding"), 3);
    // The ball's own sound comes before the three hit sounds, one for each card that holds 33.
    ASSERT_EQ(h.sounds().front().name, "Dong");
    EXPECT_EQ(h.find(tamberlo::KStarMarker)->frame, 1);
    // What counts the hits: marks, stars and balls overlap by one box.
    for (rt::KindId k : std::initializer_list<rt::KindId>{tamberlo::markKind(1), tamberlo::KStarMarker, tamberlo::ballKind(1)}) {
        const rt::Rect b = h.find(k)->box, want = tamberlo::layout::game::kPointBox;
        EXPECT_TRUE(b.x == want.x && b.y == want.y && b.w == want.w && b.h == want.h) << tamberlo::kindName(k);
    }
    // Each of the three cards has its own marker sprite, and exactly one mark of each is lit.
    EXPECT_EQ(h.countSprites("sPurpleMarker", 1), 1);
    EXPECT_EQ(h.countSprites("sOrangeMarker", 1), 1);
    EXPECT_EQ(h.countSprites("sTMarker", 1), 1);
    EXPECT_EQ(h.countSprites("sPurpleMarker", 0), 1);  // the mark on 2 stays unlit
    // Thirty frames is less than the delay of 45, so the same ball still stands and no second one
    // has come.
    h.frames(30);  // the ball stands: no more counting
    EXPECT_EQ(card(h, 1).hit, 1);
    EXPECT_TRUE(h.drew("1"));
}

TEST(Settlement, QuarterCreditsKeepTheirCents) {
    // In cents: the stake is 2 credits of 25, or 50, and the win is 182 credits, or 4550. The
    // bankroll goes from 100000 to 104500, which is 4180 credits, and the win/loss gains 4500.
    Harness h(withIni("[prefs]\ndenom=25\n[fakemoney]\ncredit=1000\nbestwin=10\n"));
    h.enterGame();
    h.setUpCard(1, 2, {1, 2, 3, 4});
    h.script(twentyBalls({1, 2, 3, 4}));
    h.playGame();
    EXPECT_EQ(card(h, 1).paid, 182);
    EXPECT_EQ(h.state().bank.credit, 100000 - 50 + 4550);
    EXPECT_EQ(h.state().bank.overall, 4500);
    // The stored best win of 10.00 is beaten, so it is replaced by the full payout, without the
    // stake taken off.
    EXPECT_EQ(h.state().bank.bestwin, 4550);
    EXPECT_EQ(h.state().bank.allcardswin, 4550);
    EXPECT_EQ(h.state().flow.totalwin, 182);
    EXPECT_EQ(h.state().bank.credits, (100000 - 50 + 4550) / 25);
    for (const char* line : {"credit=1045.00\n", "overall=45.00\n", "bestwin=45.50\n", "allcardswin=45.50\n"})
        EXPECT_NE(h.iniText().find(line), std::string::npos) << line;
    EXPECT_EQ(h.soundCount("BigWin"), 1);  // above 100 credits: one jump
    EXPECT_TRUE(h.drew("WIN  182"));
}

TEST(Settlement, EvenMoneyIsAWinAndEqualWinsDoNotRaiseTheRecords) {
    Harness h;
    h.enterGame();
    // Both cards hit three of their seven spots and get their one-credit bet back. The other spots
    // must stay out of the draw, since further hits would change the pay.
    h.setUpCard(1, 1, {1, 2, 3, 11, 12, 13, 14});  // 3 of 7 pays 1
    h.setUpCard(2, 1, {4, 5, 6, 21, 22, 23, 24});
    h.script(twentyBalls({1, 2, 3, 4, 5, 6}, {11, 12, 13, 14, 21, 22, 23, 24}));
    h.playGame();
    EXPECT_EQ(card(h, 1).paid, 1);
    EXPECT_EQ(card(h, 2).paid, 1);
    EXPECT_EQ(h.state().bank.overall, 0);
    EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit);
    // The best win is that of a single card, the all-cards win that of the whole game: 1 and 2
    // here.
    EXPECT_EQ(h.state().bank.bestwin, 1);
    EXPECT_EQ(h.state().bank.allcardswin, 2);
    EXPECT_EQ(h.soundCount("Lose"), 0);
    // A total win of 2 credits counts up in two steps with one sound each, although the game
    // gained nothing overall.
    EXPECT_EQ(h.soundCount("Win"), 2);
    // The same again: equal wins leave the records.
    h.state().bank.bestwin = 1;
    h.script(twentyBalls({1, 2, 3, 4, 5, 6}, {11, 12, 13, 14, 21, 22, 23, 24}));
    h.playGame();
    EXPECT_EQ(h.state().bank.bestwin, 1);
    EXPECT_EQ(h.state().bank.allcardswin, 2);
}

TEST(Settlement, NoWinEndsTheGameInTheSameFrame) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 5, {1, 2, 3});
    h.setUpCard(2, 2, {4, 5});
    h.script(twentyBalls({}, {1, 2, 3, 4, 5}));
    h.press(tamberlo::KStartRoll);
    // Stops in the very frame the crown appears, so the checks below see the settlement before any
    // clean-up.
    for (int i = 0; i < 2000 && !h.runtime().exists(tamberlo::KCrown); ++i) h.frames(1);
    EXPECT_EQ(h.state().flow.ispicking, 0);
    EXPECT_EQ(h.soundCount("Lose"), 1);
    EXPECT_EQ(h.state().flow.totalwin, 0);
    EXPECT_EQ(h.state().bank.overall, -7);
    EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit - 7);
    // Without a win there is no count-up to wait for, so the stored numbers are cleared at once,
    // while the balls stay on screen until the next frame.
    for (int z : h.state().draw.z) EXPECT_EQ(z, 0);
    EXPECT_TRUE(h.drew("WIN  0"));
    EXPECT_NE(h.iniText().find("overall=-0.07\nbestwin=0.00\nallcardswin=0.00\n"), std::string::npos);
    EXPECT_EQ(h.count(tamberlo::ballKind(20)), 1);
    h.frames(1);
    EXPECT_EQ(h.count(tamberlo::ballKind(20)), 0);
    EXPECT_EQ(h.soundCount("Win"), 0);
}

TEST(Settlement, ThemeTwoShowsTheAlienAndPlaysNoLose) {
    Harness h(withIni("[prefs]\ntheme=2\n"));
    h.enterGame();
    h.setUpCard(1, 1, {1, 2});
    h.script(twentyBalls({}, {1, 2}));
    h.press(tamberlo::KStartRoll);
    for (int i = 0; i < 2000 && !h.runtime().exists(tamberlo::KCrown); ++i) h.frames(1);
    // The theme changes the sprite, not the kind: code that looks for the crown to tell whether a
    // game is settled works in both themes.
    EXPECT_EQ(h.find(tamberlo::KCrown)->sprite(), h.spriteBank().find("sAlien"));
    EXPECT_EQ(h.soundCount("Lose"), 0);
}

// A card of a count-up case, and the spots of it that the draw hits.
struct Play {
    int bet;
    std::vector<int> spots;
    std::vector<int> drawn;
};

// Sets the cards up, scripts the draw, presses START and runs to the
// settlement.
void playToSettlement(Harness& h, const std::vector<Play>& cards) {
    h.enterGame();
    std::vector<int> drawn;
    std::set<int> avoid;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Play& p = cards[i];
        // The list counts from 0 and the cards from 1, so the first entry becomes card 1.
        h.setUpCard(static_cast<int>(i) + 1, p.bet, p.spots);
        avoid.insert(p.spots.begin(), p.spots.end());
        drawn.insert(drawn.end(), p.drawn.begin(), p.drawn.end());
    }
    // What remains is the spots that must miss. Drawn numbers come off after all cards are read,
    // so a number drawn for one card is not avoided because another holds it. For kBigWin, 24
    // alone is left.
    for (int d : drawn) avoid.erase(d);
    h.script(twentyBalls(drawn, avoid));
    h.press(tamberlo::KStartRoll);
    for (int i = 0; i < 2000 && !h.runtime().exists(tamberlo::KCrown); ++i) h.frames(1);
}

// Four of four at a bet of 1 pays 91 and three of four at a bet of 2 pays 10. The total of 101 is
// the smallest win that jumps.
const std::vector<Play> kBigWin = {{1, {1, 2, 3, 4}, {1, 2, 3, 4}}, {2, {21, 22, 23, 24}, {21, 22, 23}}};  // 101

// The wins sit on both sides of the two limits: 20 and 21, where the steps speed up, and 100 and
// 101, where stepping gives way to one jump.
TEST(CountUp, StepsAndJumpsByTheSizeOfTheWin) {
    struct Case {
        int win;
        std::vector<Play> cards;
        int winSounds, bigWins;
        int frames;  // from the first step to the last
    };
    const std::vector<Case> cases = {
        {1, {{1, {1, 2, 3, 11, 12, 13, 14}, {1, 2, 3}}}, 1, 0, 0},                     // 3 of 7 pays 1
        {20, {{10, {1, 2, 3}, {1, 2}}}, 20, 0, 19 * 3},                                // every 0.05 s
        {21, {{1, {1, 2, 3, 4, 5, 11, 12}, {1, 2, 3, 4, 5}}}, 21, 0, 20},              // every 0.02 s
        {100, {{10, {1, 2, 3, 11}, {1, 2, 3}}, {10, {21, 22, 23, 24}, {21, 22, 23}}}, 100, 0, 99},
        {101, kBigWin, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.win);
        Harness h;
        playToSettlement(h, c.cards);
        const std::int64_t settled = h.frame();
        ASSERT_EQ(h.state().flow.totalwin, c.win);
        // The game stays in play until the last step, so this loop ends in the frame where the
        // count reaches the win.
        for (int i = 0; i < 2000 && h.state().flow.ispicking == 1; ++i) h.frames(1);
        // The first step comes one frame after the settlement, hence the + 1. A win of 20 has 19
        // gaps of 3 frames, so 57; a win of 1 or a jump has its first and last step in the same
        // frame, so 0.
        EXPECT_EQ(h.frame() - (settled + 1), c.frames);
        EXPECT_EQ(h.state().flow.wincountup, c.win);
        EXPECT_EQ(h.soundCount("Win"), c.winSounds);
        EXPECT_EQ(h.soundCount("BigWin"), c.bigWins);
        for (int z : h.state().draw.z) EXPECT_EQ(z, 0);
    }
}

// In the cash display the WIN readout shows the money as the count-up goes:
// a step of one credit's worth at a time for a small win, the whole sum at
// once for a big one.
TEST(CountUp, CashReadoutShowsTheMoneyAsItCounts) {
    struct Case {
        const char* ini;
        std::vector<Play> cards;
        std::vector<std::string> shown;  // the readouts in turn, each frame's once
    };
    std::vector<std::string> quarters{"WIN  $0"};
    // Twenty steps of a quarter, from $0.25 to $5.00. The big win in the other case is 101 credits
    // of 5 cents, shown in one go as $5.05.
    for (int q = 1; q <= 20; ++q) quarters.push_back("WIN  $" + tamberlo::moneyText(25 * q));
    const std::vector<Case> cases = {
        {"[prefs]\ndenom=25\nshowcredits=2\n", {{10, {1, 2, 3}, {1, 2}}}, quarters},  // 20 credits
        {"[prefs]\ndenom=5\nshowcredits=2\n", kBigWin, {"WIN  $0", "WIN  $5.05"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        Harness h(withIni(c.ini));
        playToSettlement(h, c.cards);
        std::vector<std::string> shown;
        for (int i = 0; i < 200 && h.runtime().exists(tamberlo::KCrown); ++i) {
            const auto readout = h.textsStarting("WIN  ");
            ASSERT_EQ(readout.size(), 1u);
            // Records a readout when its text changes. With a step every three frames the same sum
            // stands for several frames and would otherwise be listed again.
            if (shown.empty() || shown.back() != readout[0].text) shown.push_back(readout[0].text);
            // Checked after recording, because play ends in the same frame as the last step and
            // the final sum must still be in the list.
            if (h.state().flow.ispicking == 0) break;
            h.frames(1);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(Start, GuardsAndLook) {
    Harness h;
    h.enterGame();
    h.clearSounds();
    h.press(tamberlo::KStartRoll);  // no bet anywhere
    EXPECT_TRUE(h.sounds().empty());
    // A START that would be refused rests at frame 0 with no animation; once it is allowed it
    // animates at 0.1. Later tests read the button the same way.
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->frame, 0);
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->animSpeed, 0);
    h.setUpCard(1, 1, {1, 2});
    h.setUpCard(2, 1, {3});  // a card with a bet and one spot blocks START
    h.press(tamberlo::KStartRoll);
    EXPECT_EQ(h.state().flow.ispicking, 0);
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->animSpeed, 0);
    // Card 2 was set up last and is the current one, so the cell goes to it as its second spot and
    // lifts the block.
    h.pressCell(4);
    h.frames(1);
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->animSpeed, 0.1);
    // At 0.1 a frame, twenty frames bring the button to its frame 2.
    h.frames(20);
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->drawnFrame(), 2);
    h.press(tamberlo::KStartRoll);  // card B current: START shows all cards
    // Zero stands for the view of all cards. The marks of card 1 must show again too, although
    // card 2 was the current one.
    EXPECT_EQ(h.state().flow.kenocard, 0);
    EXPECT_EQ(h.find(tamberlo::KAllWord)->sprite(), h.spriteBank().find("sAllWord"));
    h.runtime().forEach(tamberlo::markKind(1), [](rt::Instance& m) { EXPECT_TRUE(m.visible); });
    h.clearSounds();
    // Neither START nor a card button responds during the draw, which shows as silence.
    h.press(tamberlo::KStartRoll);  // during the draw
    h.press(tamberlo::cardButtonKind(1));
    EXPECT_TRUE(h.sounds().empty());
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->frame, 0);
}

TEST(Start, RefusedWhileAQuickPickRuns) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2, 3});
    h.press(tamberlo::KQuickPick);
    h.frames(1);
    // Makes sure the quick pick is still under way; otherwise the refusal below would prove
    // nothing.
    ASSERT_NE(h.state().quick.shuffleup, 0);
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->frame, 0);
    EXPECT_EQ(h.find(tamberlo::KStartRoll)->animSpeed, 0);
    h.clearSounds();
    h.press(tamberlo::KStartRoll);
    EXPECT_TRUE(h.sounds().empty());
    EXPECT_EQ(h.state().flow.ispicking, 0);
    h.frames(3);  // the quick pick has ended
    h.press(tamberlo::KStartRoll);
    EXPECT_EQ(h.state().flow.ispicking, 1);
}

TEST(Start, RefillBelowFiveHundredAndTheStakeOfTwentyCards) {
    struct Case {
        std::string credit;
        int denom;
        tamberlo::Cents after;
    };
    // The limit is exclusive: 499.99 is topped up by 5000.00 before the stake is taken, while
    // exactly 500.00 is not. At one cent a credit this leaves 549799 and 49800 cents.
    for (const auto& c : {Case{"499.99", 1, 49999 + 500000 - 200}, Case{"500", 1, 50000 - 200},
                          Case{"500", 100, 50000 - 20000}, Case{"499.99", 100, 49999 + 500000 - 20000}}) {
        SCOPED_TRACE(c.credit + " at " + std::to_string(c.denom));
        Harness h(withIni("[prefs]\ndenom=" + std::to_string(c.denom) + "\n[fakemoney]\ncredit=" + c.credit + "\n"));
        h.enterGame();
        // Twenty cards at 10 credits make a stake of 200 credits, which is 200 cents at the
        // smallest credit and 20000 at a dollar.
        for (int k = 1; k <= 20; ++k) h.setUpCard(k, 10, {k, k + 20});
        EXPECT_EQ(h.state().flow.bettotal, 200);
        h.press(tamberlo::KStartRoll);
        EXPECT_EQ(h.state().bank.credit, c.after);
        // The session total takes the stake in cents; the refill does not enter it.
        EXPECT_EQ(h.state().flow.session, 200 * c.denom);
    }
}

// The file holds a trillion dollars either way. START is refused, as any
// press the state forbids, when the game could take a stored amount past
// that: the stake below it, or the largest win above it. One card, one cent
// on two spots: a stake of 1 cent, a win of at most 15.
TEST(Start, RefusedWhereTheGameCouldTakeTheMoneyOutOfTheRangeTheFileHolds) {
    struct Case {
        const char* name;
        const char* credit;
        const char* overall;
        bool plays;
    };
    // The stake goes out before a win comes in, so the most a game can add is 15 - 1 = 14 cents.
    // From 999999999999.86 that lands exactly on the limit and is allowed; from .87 it would end a
    // cent past it. On the floor side the stake of one cent alone decides.
    for (const Case& c : {Case{"win/loss down to the floor", "1000", "-999999999999.99", true},
                          Case{"a cent below it", "1000", "-1000000000000", false},
                          Case{"bankroll up to the ceiling", "999999999999.86", "0", true},
                          Case{"a cent above it", "999999999999.87", "0", false},
                          Case{"win/loss up to the ceiling", "1000", "999999999999.86", true},
                          Case{"a cent above that", "1000", "999999999999.87", false}}) {
        SCOPED_TRACE(c.name);
        Harness h(withIni(std::string("[prefs]\ndenom=1\nspeedpick=3\n[fakemoney]\ncredit=") + c.credit +
                          "\noverall=" + c.overall + "\n"));
        const tamberlo::Books before = h.state().bank.books();
        h.enterGame();
        h.setUpCard(1, 1, {1, 2});
        h.frames(20);
        // Taken after setting up, so a later difference in the file could only come from the
        // refused press.
        const std::string file = h.iniText();
        h.clearSounds();
        if (!c.plays) {
            EXPECT_EQ(h.find(tamberlo::KStartRoll)->animSpeed, 0);
            h.press(tamberlo::KStartRoll);
            EXPECT_TRUE(h.sounds().empty());
            EXPECT_EQ(h.state().flow.ispicking, 0);
            EXPECT_EQ(h.state().bank.books(), before);
            EXPECT_EQ(h.iniText(), file);
            continue;
        }
        EXPECT_EQ(h.find(tamberlo::KStartRoll)->animSpeed, 0.1);
        h.script(twentyBalls({1, 2}));
        h.playGame();
        const tamberlo::Bankroll& b = h.state().bank;
        EXPECT_EQ(b.credit, before.credit + 14);
        EXPECT_EQ(b.overall, before.overall + 14);
        // Opens the file anew, so the comparison is with what was really written and not with
        // values held in memory.
        rt::FileIniStore saved(h.iniPath());
        ASSERT_TRUE(saved.open());
        EXPECT_EQ(saved.readScaled("fakemoney", "credit", 2), b.credit);
        EXPECT_EQ(saved.readScaled("fakemoney", "overall", 2), b.overall);
        EXPECT_LE(std::max(b.credit, b.overall), tamberlo::kMaxStoredCents);
        EXPECT_GE(b.overall, -tamberlo::kMaxStoredCents);
    }
}

TEST(Start, AfterAGameClearsTheResultAndPlaysTheSameCards) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2});
    h.setUpCard(2, 1, {1, 3});
    // Card 2 hits 1 but not 3, and one of two pays nothing, so the first game wins 15 on a stake
    // of 2.
    h.script(twentyBalls({1, 2}, {3}));
    h.playGame();
    EXPECT_EQ(card(h, 1).paid, 15);
    EXPECT_EQ(h.find(tamberlo::KStarMarker)->frame, 1);
    h.script(twentyBalls({}, {1, 2, 3}));
    h.press(tamberlo::KStartRoll);
    // These checks run right after the press, before any new ball: START itself clears the crown,
    // hits, pay, board and lit marks, but keeps the bets and picks.
    EXPECT_FALSE(h.runtime().exists(tamberlo::KCrown));
    EXPECT_EQ(card(h, 1).hit, 0);
    EXPECT_EQ(card(h, 1).paid, 0);
    EXPECT_EQ(card(h, 1).bet, 1);
    EXPECT_EQ(card(h, 1).numberspicked, 2);
    EXPECT_EQ(h.state().flow.wincountup, 0);
    EXPECT_EQ(std::accumulate(h.state().board.n.begin(), h.state().board.n.end(), 0), 0);
    EXPECT_EQ(h.countSprites("sPurpleMarker", 1), 0);
    EXPECT_EQ(h.find(tamberlo::KStarMarker)->frame, 0);
    EXPECT_TRUE(h.textsStarting("WIN  ").empty());
    for (int i = 0; i < 2000 && h.state().flow.ispicking == 1; ++i) h.frames(1);
    EXPECT_EQ(card(h, 1).paid, 0);  // the second game starts from zero wins
    // The second game wins nothing, so the total is one win less two stakes of 2: 11 cents. A
    // payout left over from the first game would raise it.
    EXPECT_EQ(h.state().bank.overall, 15 - 2 - 2);
}

// Each game makes twenty balls and clears the last game's: over many games
// the screen holds no more than after the first.
TEST(Start, ManyGamesLeaveNothingDestroyedBehind) {
    Harness h;
    h.enterGame();
    for (int k = 1; k <= 4; ++k) h.setUpCard(k, 1, {k, k + 10, k + 20, k + 30, k + 40});
    h.playGame();
    // The count after one full game is the yardstick for the nine that follow.
    const std::size_t held = h.runtime().instanceCount();
    for (int game = 2; game <= 10; ++game) {
        h.playGame();
        // Instances still stored must match those that exist, so a destroyed one that was never
        // removed shows up here even when the visible count is right.
        ASSERT_EQ(h.runtime().storedInstances(), h.runtime().instanceCount()) << "game " << game;
        ASSERT_EQ(h.runtime().instanceCount(), held) << "game " << game;
    }
}

TEST(Start, PressedInTheFrameOfASettlementWithoutAWinTheOldBallsCountNothing) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2, 3, 4, 5});
    // Game one draws 1 and 2 (2 of 5 pays nothing); game two draws neither.
    h.script(twentyBalls({1, 2}, {3, 4, 5}));
    h.press(tamberlo::KStartRoll);
    for (int i = 0; i < 2000 && h.state().flow.gameover == 0; ++i) h.frames(1);
    // The next frame settles; START is pressed in that very frame.
    h.script(twentyBalls({}, {1, 2, 3, 4, 5}));
    h.press(tamberlo::KStartRoll);
    EXPECT_EQ(h.state().flow.ispicking, 1);
    // The old balls must be gone at once. One still standing on 1 or 2 would overlap a mark of
    // card 1 and count as a hit in the new game.
    EXPECT_EQ(h.count(tamberlo::ballKind(1)), 0);
    EXPECT_EQ(card(h, 1).hit, 0);
    for (int i = 0; i < 2000 && h.state().flow.ispicking == 1; ++i) h.frames(1);
    EXPECT_EQ(card(h, 1).hit, 0);
}

TEST(Leaving, MidDrawTheStakeStaysTakenAndTheNextVisitStartsClean) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 3, {1, 2});
    int writes = 0;
    // Counts the writes to the settings file from here on, so the ones made while setting up are
    // left out.
    h.game().settings().afterWrite = [&](bool) { ++writes; };
    h.press(tamberlo::KStartRoll);
    EXPECT_EQ(writes, 1);  // credit and overall in one opening
    // Four balls have been drawn by now at speed 1, the last of them 180 frames after START.
    h.frames(200);
    h.press(tamberlo::KHomeButton);
    // The win/loss has the stake as lost, as the bankroll does.
    EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit - 3);
    EXPECT_EQ(h.state().bank.overall, -3);
    EXPECT_NE(h.iniText().find("credit=4999.97\noverall=-0.03\n"), std::string::npos);
    h.frames(1);
    EXPECT_FALSE(h.textsStarting("Total Credit $4999.97          Win/Loss $-0.03").empty());
    h.enterGame();
    // Leaving drops the unfinished draw, its board and the bets, so the card has to be set up
    // again below.
    EXPECT_EQ(h.state().flow.ispicking, 0);
    EXPECT_EQ(h.count(tamberlo::KFalseNumber1), 0);
    EXPECT_EQ(std::accumulate(h.state().board.n.begin(), h.state().board.n.end(), 0), 0);
    EXPECT_EQ(card(h, 1).bet, 0);
    EXPECT_TRUE(h.drew("CHOOSE A KENO CARD & MAKE YOUR BETS"));
    h.setUpCard(1, 1, {1, 2});
    h.clearSounds();
    h.press(tamberlo::KStartRoll);
    for (int i = 0; i < 2000 && h.state().flow.gameover == 0; ++i) h.frames(1);
    // A full set of twenty shows that the new draw starts from the first ball and does not go on
    // from the abandoned one.
    EXPECT_EQ(h.soundCount("Dong"), 20);
}

TEST(Leaving, MidCountUpKeepsTheWin) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 10, {1, 2, 3});  // 2 of 3 at 10: 20 credits, counted every 3 frames
    h.script(twentyBalls({1, 2}, {3}));
    h.press(tamberlo::KStartRoll);
    for (int i = 0; i < 2000 && !h.runtime().exists(tamberlo::KCrown); ++i) h.frames(1);
    // Ten frames after the settlement the count-up has shown only part of the 20 credits.
    h.frames(10);
    h.backspace();
    EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
    // The whole win is in the bankroll although the count-up was cut short: the counting is
    // display, and the money is booked at the settlement.
    EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit - 10 + 20);
    EXPECT_NE(h.iniText().find("credit=5000.10\noverall=0.10\n"), std::string::npos);
    h.enterGame();
    EXPECT_FALSE(h.runtime().exists(tamberlo::KCrown));
    EXPECT_EQ(h.state().flow.gameover, 0);
}

}  // namespace
