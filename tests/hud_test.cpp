// The head-up display of the game screen and the game-screen reset.
#include <gtest/gtest.h>

#include <functional>

#include "draw/crown.hpp"
#include "rules/paytable.hpp"
#include "shell/layout.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;

std::vector<std::string> payColumn(Harness& h) {
    // Rows under the headers: hits on the left, wins on the right.
    std::vector<std::string> rows;
    std::vector<rt::DrawnText> left, right;
    for (const auto& t : h.texts()) {
        if (t.y < tamberlo::layout::game::kPayRowY - 1 || t.y > tamberlo::layout::game::kPayRowY + 6 * 26) continue;
        if (t.x < 120 && t.align == rt::Align::Left) left.push_back(t);
        if (t.align == rt::Align::Right && t.x < 260) right.push_back(t);
    }
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) rows.push_back(left[i].text + ":" + right[i].text);
    return rows;
}

TEST(Hud, FirstFrameOfTheGameScreen) {
    Harness h;
    h.enterGame();
    EXPECT_TRUE(h.drew("Current:"));
    EXPECT_TRUE(h.drew("BET 0"));
    EXPECT_TRUE(h.drew("CREDIT  500000"));
    EXPECT_TRUE(h.drew("1\u00A2"));
    EXPECT_TRUE(h.drew("CHOOSE A KENO CARD & MAKE YOUR BETS"));
    EXPECT_TRUE(h.textsStarting("WIN  ").empty());
    for (const char* head : {"CARDS", "BET", "MARKED", "HIT", "WIN"}) EXPECT_TRUE(h.drew(head)) << head;
    for (char c = 'A'; c <= 'T'; ++c) EXPECT_TRUE(h.drew(std::string(1, c))) << c;
    EXPECT_EQ(h.textsEqual("0").size(), 80u);  // twenty rows of four zeros
    EXPECT_FALSE(h.find(tamberlo::KPayoutBox)->visible);
    EXPECT_EQ(h.state().flow.bettotal, 0);
}

TEST(Hud, BetLineAndBankrollStandWhereTheBoardLeavesRoom) {
    Harness h;
    h.enterGame();
    auto bet = h.textsEqual("BET 0").front();
    EXPECT_EQ(bet.x, 400);
    EXPECT_EQ(bet.y, 548);
    EXPECT_EQ(bet.align, rt::Align::Center);
    auto bank = h.textsStarting("CREDIT  ").front();
    EXPECT_EQ(bank.x, 920);
    EXPECT_EQ(bank.y, 548);
    EXPECT_EQ(bank.align, rt::Align::Right);
}

// The display is drawn from the records alone; these tests set them directly.
void setCard(Harness& h, int k, int bet, int spots) {
    auto& c = h.state().cards[static_cast<std::size_t>(k)];
    c.bet = bet;
    c.numberspicked = spots;
}

TEST(Hud, CurrentCardLinesMirrorsAndPrompts) {
    Harness h;
    h.enterGame();
    setCard(h, 3, 7, 4);
    h.state().flow.kenocard = 3;
    h.frames(1);
    EXPECT_TRUE(h.drew("BET C 7"));
    EXPECT_TRUE(h.drew("MARKED 4"));
    EXPECT_TRUE(h.drew("WIN 0"));
    EXPECT_TRUE(h.drew("MAKE BET, MARK SPOTS & TOUCH START"));
    EXPECT_TRUE(h.find(tamberlo::KPayoutBox)->visible);
    h.state().flow.kenocard = 0;
    h.frames(1);
    // The all-cards view keeps the mirrors of the last current card.
    EXPECT_EQ(h.state().flow.bet, 7);
    EXPECT_EQ(h.state().flow.numberspicked, 4);
    EXPECT_TRUE(h.drew("BET 7"));
    EXPECT_FALSE(h.find(tamberlo::KPayoutBox)->visible);
    h.state().flow.session = 1;
    h.frames(1);
    EXPECT_TRUE(h.drew("CHANGE CARD/BET/SPOTS OR TOUCH START"));
    h.state().flow.kenocard = 1;
    h.frames(1);
    EXPECT_TRUE(h.drew("CHANGE CARD/BET/SPOTS OR TOUCH START"));
    EXPECT_EQ(h.state().flow.bet, 0);  // card A's bet, copied in the draw
    h.state().flow.ispicking = 1;
    h.frames(1);
    EXPECT_TRUE(h.textsStarting("CHANGE").empty());
    EXPECT_TRUE(h.textsStarting("CHOOSE").empty());
}

TEST(Hud, PayColumnFollowsThePayTableTimesTheBet) {
    struct Case {
        int spots, bet;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {0, 1, {}},
        {1, 4, {}},
        {2, 1, {"2:15"}},
        {3, 2, {"2:4", "3:92"}},
        {4, 1, {"2:2", "3:5", "4:91"}},
        {5, 3, {"3:9", "4:36", "5:2430"}},
        {6, 1, {"3:3", "4:4", "5:70", "6:1600"}},
        {7, 1, {"3:1", "4:2", "5:21", "6:400", "7:7000"}},
        {8, 1, {"4:2", "5:12", "6:98", "7:1652", "8:10000"}},
        {9, 1, {"4:1", "5:6", "6:44", "7:335", "8:4700", "9:10000"}},
        {10, 10, {"5:50", "6:240", "7:1420", "8:10000", "9:45000", "10:100000"}},
    };
    Harness h;
    h.enterGame();
    h.state().flow.kenocard = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spots);
        setCard(h, 1, c.bet, c.spots);
        h.frames(1);  // the column shows the mirrors copied in this very frame
        EXPECT_TRUE(h.drew("HITS"));
        EXPECT_EQ(payColumn(h), c.rows);
    }
}

TEST(Hud, BankrollInCreditsOrCashAndTheDenominationLabel) {
    struct Case {
        std::string ini;
        std::string bankroll, denom;
    };
    const std::vector<Case> cases = {
        {"[prefs]\nshowcredits=2\n[fakemoney]\ncredit=312.5\n", "CASH  $312.50", "1\u00A2"},
        {"[prefs]\nshowcredits=2\n[fakemoney]\ncredit=5000\n", "CASH  $5000", "1\u00A2"},
        {"[prefs]\ndenom=100\n[fakemoney]\ncredit=300.60\n", "CREDIT  301", "$1"},
        {"[prefs]\ndenom=25\n[fakemoney]\ncredit=12.40\n", "CREDIT  50", "25\u00A2"},
        {"[prefs]\ndenom=2\n[fakemoney]\ncredit=0.05\n", "CREDIT  3", "2\u00A2"},  // a half rounds up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bankroll);
        Harness::Options o;
        o.iniBefore = c.ini;
        Harness h(o);
        h.enterGame();
        EXPECT_TRUE(h.drew(c.bankroll));
        EXPECT_TRUE(h.drew(c.denom));
    }
}

TEST(Hud, DenominationChosenOnTheTitleHoldsForTheNextVisit) {
    Harness h;
    h.press(tamberlo::KDe1);
    h.press(tamberlo::KDe1);
    h.press(tamberlo::KDe1);
    h.press(tamberlo::KDe1);  // 1 -> 2 -> 5 -> 10 -> 25
    h.enterGame();
    EXPECT_EQ(h.state().bank.denom2, 25);
    EXPECT_EQ(h.state().bank.credits, 20000);
    EXPECT_EQ(h.state().bank.credit, tamberlo::kNewPlayerCredit);
}

TEST(Hud, TwentyCardsAtTenShowATotalOfTwoHundred) {
    Harness h;
    h.enterGame();
    for (int k = 1; k <= 20; ++k) h.state().cards[static_cast<std::size_t>(k)].bet = 10;
    h.frames(1);
    EXPECT_TRUE(h.drew("BET 200"));
    EXPECT_EQ(h.state().flow.bettotal, 200);
}

TEST(Hud, WinReadoutWhileAResultIsOnShow) {
    Harness h;
    h.enterGame();
    h.state().flow.resultOnShow = true;
    h.runtime().create<tamberlo::Crown>(h.game(), 94, 395);
    h.frames(1);
    EXPECT_TRUE(h.drew("WIN  0"));
    auto w = h.textsEqual("WIN  0").front();
    EXPECT_EQ(w.align, rt::Align::Left);
    EXPECT_LT(w.x, 268);  // at the foot, on the left
    h.state().prefs.showcredits = 2;
    h.state().flow.wincountupmoney = 4550;
    h.frames(1);
    EXPECT_TRUE(h.drew("WIN  $45.50"));
    // Cleared, the result goes, and the crown with it in the same frame.
    h.state().flow.resultOnShow = false;
    h.frames(1);
    EXPECT_TRUE(h.textsStarting("WIN  ").empty());
    EXPECT_FALSE(h.runtime().exists(tamberlo::KCrown));
}

// The values the display keeps for the next frame come from the end-of-step
// pass: a game played with drawing switched off keeps them frame for frame
// as one that is drawn.
TEST(Hud, TotalAndMirrorsNeedNoDrawing) {
    Harness::Options quiet;
    quiet.draw = false;
    Harness drawn, blind(quiet);
    auto both = [&](const std::function<void(Harness&)>& act) {
        act(drawn);
        act(blind);
        const tamberlo::GameFlow &a = drawn.state().flow, &b = blind.state().flow;
        EXPECT_EQ(a.bettotal, b.bettotal) << "frame " << drawn.frame();
        EXPECT_EQ(a.bet, b.bet) << "frame " << drawn.frame();
        EXPECT_EQ(a.numberspicked, b.numberspicked) << "frame " << drawn.frame();
        EXPECT_EQ(drawn.state().bank.credit, blind.state().bank.credit);
    };
    both([](Harness& h) { h.enterGame(); });
    both([](Harness& h) { h.setUpCard(1, 3, {1, 2, 3, 4}); });
    EXPECT_EQ(blind.state().flow.bettotal, 3);
    EXPECT_EQ(blind.state().flow.bet, 3);
    EXPECT_EQ(blind.state().flow.numberspicked, 4);
    both([](Harness& h) { h.setUpCard(2, 10, {40, 41}); });
    both([](Harness& h) { h.press(tamberlo::KQuickPick); });
    for (int i = 0; i < 4; ++i) both([](Harness& h) { h.frames(1); });
    both([](Harness& h) { h.press(tamberlo::KStartRoll); });
    EXPECT_EQ(blind.state().flow.ispicking, 1);
    EXPECT_EQ(blind.state().flow.bettotal, 13);
    for (int i = 0; i < 2000 && drawn.state().flow.ispicking == 1; ++i) both([](Harness& h) { h.frames(1); });
    EXPECT_EQ(blind.state().flow.ispicking, 0);
    EXPECT_EQ(blind.state().bank.overall, drawn.state().bank.overall);
    EXPECT_TRUE(blind.texts().empty());
}

// Home with a card current: the screen switches at the end of the frame,
// and the mirror keeps the leave-to-title reset's 0 through it. The picture
// of that last frame is the game screen as it stood, not the reset.
TEST(Hud, LeavingWithACardCurrentKeepsTheResetMirror) {
    auto drawn = [](const Harness& h) {
        std::vector<std::string> out;
        for (const auto& t : h.texts()) out.push_back(t.text);
        return out;
    };
    for (bool home : {true, false}) {
        SCOPED_TRACE(home ? "Home" : "Backspace");
        Harness h;
        h.enterGame();
        h.setUpCard(1, 10, {5, 6});
        ASSERT_EQ(h.state().flow.bet, 10);
        ASSERT_EQ(payColumn(h), std::vector<std::string>{"2:150"});
        const auto before = drawn(h);
        const std::size_t sprites = h.sprites().size();
        if (home)
            h.press(tamberlo::KHomeButton);
        else
            h.backspace();
        EXPECT_EQ(drawn(h), before);
        EXPECT_EQ(h.sprites().size(), sprites);
        EXPECT_EQ(h.runtime().screen(), tamberlo::GameStart);
        EXPECT_EQ(h.state().flow.bet, 0);
        EXPECT_EQ(h.state().flow.gameover, 0);
        h.enterGame();
        h.press(tamberlo::cardButtonKind(2));
        EXPECT_EQ(h.find(tamberlo::KBetMax)->frame, 0);  // no refused look from the last visit
    }
}

}  // namespace

// The result on show belongs to the game screen that showed it: entered
// again, the screen shows none, and a bet is a plain bet.
TEST(Hud, AResultOnShowEndsWithTheGameScreen) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 2, {1, 2});
    h.playGame();
    ASSERT_TRUE(h.state().flow.resultOnShow);
    h.backspace();
    h.enterGame();
    EXPECT_FALSE(h.state().flow.resultOnShow);
    EXPECT_TRUE(h.textsStarting("WIN  ").empty());
}
