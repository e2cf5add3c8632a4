// Cards, bets, marks and stars, clearing, quick pick and the board cells.
#include <gtest/gtest.h>

#include <set>

#include "board/cell.hpp"
#include "draw/crown.hpp"
#include "shell/layout.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;
using tamberlo::CardState;
using tamberlo::markKind;

// Cards are indexed from 1 here, with card 1 behind KCardA. The reference is to the live state, so
// a test can plant values that play would not produce.
CardState& card(Harness& h, int k) { return h.state().cards[static_cast<std::size_t>(k)]; }

// Finds marks by position rather than by a stored number, comparing coordinates exactly with the
// board's own layout functions. Hidden marks are counted too, and a result of 2 would reveal a
// number marked twice.
int marksOn(Harness& h, int k, int number) {
    int c = 0;
    h.runtime().forEach(markKind(k), [&](rt::Instance& m) {
        c += m.x == tamberlo::layout::game::boardX(number) && m.y == tamberlo::layout::game::boardY(number);
    });
    return c;
}

// Reads the card's own table for numbers 1 to 80. Together with numberspicked and the count of
// mark instances this gives three separate records of the same spots, which tests compare to catch
// one drifting from the others.
int markedEntries(Harness& h, int k) {
    int c = 0;
    for (int n = 1; n <= 80; ++n) c += card(h, k).remove[static_cast<std::size_t>(n)] == tamberlo::Marked;
    return c;
}

// A game screen with a settled game on show, without running a draw: the
// crown stands and gameover is 1, as the settlement leaves them.
void fakeResult(Harness& h) {
    h.state().flow.gameover = 1;
    h.state().flow.session = 100;
    h.state().flow.resultOnShow = true;
    h.runtime().create<tamberlo::Crown>(h.game(), 94, 395);
    // One frame lets everything that refreshes its look per frame notice the planted result. The
    // quick pick button's change to frame 1, for instance, is checked right after this helper
    // returns.
    h.frames(1);
}

TEST(CardSelection, CardWithABetAndOneSpotCannotBeLeft) {
    Harness h;
    h.enterGame();
    // setUpCard leaves the card it fills as the current one, so the presses that follow start from
    // card 1 with a bet of 2 and a single spot.
    h.setUpCard(1, 2, {7});
    h.clearSounds();
    h.press(tamberlo::cardButtonKind(2));
    h.press(tamberlo::KSwitch);
    EXPECT_EQ(h.state().flow.kenocard, 1);
    EXPECT_TRUE(h.sounds().empty());
    // The second spot is what releases the card: the same card button that was just refused now
    // moves on to card 2, which has no bet and so can be left at once.
    h.pressCell(8);
    h.press(tamberlo::cardButtonKind(2));
    EXPECT_EQ(h.state().flow.kenocard, 2);
    h.press(tamberlo::KSwitch);
    // A kenocard of 0 means the all-cards view; 1 and up name the current card.
    EXPECT_EQ(h.state().flow.kenocard, 0);
    EXPECT_EQ(h.find(tamberlo::KAllWord)->sprite(), h.spriteBank().find("sAllWord"));
}

TEST(CardSelection, ViewRuleLabelAndSilentRefusals) {
    Harness h;
    h.enterGame();
    // Switch is hidden in the all-cards view and does nothing.
    EXPECT_FALSE(h.find(tamberlo::KSwitch)->visible);
    h.clearSounds();
    h.press(tamberlo::KSwitch);
    EXPECT_TRUE(h.sounds().empty());
    // Two spots each, so that card 1 can be left for card 3 and card 3 for the view. Only 7 is
    // shared, hence the single star.
    h.setUpCard(1, 1, {7, 8});
    h.setUpCard(3, 1, {7, 9});
    h.press(tamberlo::KSwitch);  // all-cards: a star on 7
    EXPECT_EQ(h.count(tamberlo::KStarMarker), 1);
    h.press(tamberlo::cardButtonKind(3));
    h.clearSounds();
    h.press(tamberlo::cardButtonKind(3));  // already current
    EXPECT_TRUE(h.sounds().empty());
    h.press(tamberlo::cardButtonKind(5));
    EXPECT_EQ(h.state().flow.kenocard, 5);
    EXPECT_EQ(h.find(tamberlo::KAllWord)->sprite(), h.spriteBank().find("sCardE"));
    EXPECT_EQ(h.find(tamberlo::KAllWord)->frame, 1);  // set at 0 in the press, advanced after drawing
    // Marks of other cards are hidden, not destroyed. The instances and the card's bet and count
    // must outlast the visit to card 5, because the all-cards view shows them again.
    h.runtime().forEach(markKind(3), [](rt::Instance& m) { EXPECT_FALSE(m.visible); });
    h.runtime().forEach(tamberlo::KStarMarker, [](rt::Instance& m) { EXPECT_FALSE(m.visible); });
    EXPECT_EQ(card(h, 3).bet, 1);
    EXPECT_EQ(card(h, 3).numberspicked, 2);
    // countSprites looks at what was drawn, where count looks at what exists. Card 3's two marks
    // still exist here but none is drawn until the switch back.
    EXPECT_EQ(h.countSprites("sOrangeMarker"), 0);
    h.press(tamberlo::KSwitch);
    EXPECT_EQ(h.countSprites("sOrangeMarker"), 2);
    EXPECT_EQ(h.countSprites("sStarMarker"), 1);
}

TEST(BoardCells, MarkTakeBackAndMarkAgainWithANewMark) {
    Harness h;
    h.enterGame();
    // A bet without spots: enough for cells to accept presses, while the count still starts from
    // 0.
    h.setUpCard(1, 1, {});
    h.pressCell(18);
    EXPECT_EQ(card(h, 1).numberspicked, 1);
    EXPECT_EQ(h.countSprites("sPurpleMarker"), 1);
    rt::Instance* first = h.find(markKind(1));
    // The serial is copied now because the next press destroys this mark, after which the pointer
    // must not be used. Comparing serials shows that the later mark is a new instance and not the
    // old one revived.
    const auto firstSerial = first->serial();
    h.clearSounds();
    h.pressCell(18);  // take back: gone before this very frame is drawn
    EXPECT_EQ(h.soundCount("MenuSelect"), 1);
    EXPECT_EQ(card(h, 1).numberspicked, 0);
    EXPECT_EQ(card(h, 1).remove[18], tamberlo::Unmarked);
    EXPECT_EQ(h.countSprites("sPurpleMarker"), 0);
    EXPECT_EQ(h.count(markKind(1)), 0);
    h.pressCell(18);
    ASSERT_EQ(h.count(markKind(1)), 1);
    EXPECT_NE(h.find(markKind(1))->serial(), firstSerial);
    EXPECT_EQ(card(h, 1).remove[18], tamberlo::Marked);
}

TEST(BoardCells, TheTenthSpotMarksAndTheEleventhOnlyClicks) {
    Harness h;
    h.enterGame();
    // Nine spots, so the next new cell is exactly the tenth and the one after it meets the limit.
    h.setUpCard(20, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    h.pressCell(20);
    EXPECT_EQ(card(h, 20).numberspicked, 10);
    h.clearSounds();
    h.pressCell(30);
    EXPECT_EQ(h.soundCount("MenuSelect"), 1);
    EXPECT_EQ(card(h, 20).numberspicked, 10);
    EXPECT_EQ(marksOn(h, 20, 30), 0);
    h.pressCell(20);  // a marked number still comes back
    EXPECT_EQ(card(h, 20).numberspicked, 9);
    // Taking 20 back made room, so the number refused a moment ago is now accepted: 10, then 9,
    // then 10 again. The last two checks confirm that the table and the instances agree with the
    // count.
    h.pressCell(30);
    EXPECT_EQ(card(h, 20).numberspicked, 10);
    EXPECT_EQ(markedEntries(h, 20), 10);
    EXPECT_EQ(h.count(markKind(20)), 10);
}

TEST(BoardCells, PressesRefusedSilently) {
    Harness h;
    h.enterGame();
    h.clearSounds();
    h.pressCell(5);  // all-cards view
    h.press(tamberlo::cardButtonKind(2));
    // Choosing card 2 makes a sound of its own, which has to be dropped before silence can be
    // checked.
    h.clearSounds();
    h.pressCell(5);  // no bet on B
    EXPECT_TRUE(h.sounds().empty());
    EXPECT_EQ(card(h, 2).numberspicked, 0);
    h.press(tamberlo::KBetOne);
    h.pressCell(5);
    h.pressCell(6);
    fakeResult(h);
    h.clearSounds();
    h.pressCell(7);  // a result on show
    h.state().flow.gameover = 0;
    h.state().flow.ispicking = 1;
    h.pressCell(7);  // a game being played
    EXPECT_TRUE(h.sounds().empty());
    // Only 5 and 6 were accepted; neither press on 7 added a spot.
    EXPECT_EQ(card(h, 2).numberspicked, 2);
}

TEST(BoardCells, TwoCardsOnOneNumberKeepSeparateMarks) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {15, 16});
    h.setUpCard(2, 1, {15, 17});
    // Card 2 was set up last and is therefore current, so the press acts on its mark and must
    // leave card 1's mark at the same position alone.
    h.pressCell(15);  // B takes 15 back
    EXPECT_EQ(marksOn(h, 2, 15), 0);
    EXPECT_EQ(marksOn(h, 1, 15), 1);
    EXPECT_EQ(card(h, 1).remove[15], tamberlo::Marked);
    EXPECT_EQ(card(h, 1).numberspicked, 2);
}

TEST(Stars, OneStarWhereSeveralCardsMeetNoneForOneCardAndTheyOutliveTheirMarks) {
    Harness h;
    h.enterGame();
    // The second numbers differ, so 7 is the only meeting point. Three cards on it must give one
    // star, not one for each card or each pair.
    h.setUpCard(1, 1, {7, 60});
    h.setUpCard(2, 1, {7, 61});
    h.setUpCard(3, 1, {7, 62});
    EXPECT_EQ(h.count(tamberlo::KStarMarker), 0);  // only in the all-cards view
    h.press(tamberlo::KSwitch);
    ASSERT_EQ(h.count(tamberlo::KStarMarker), 1);
    rt::Instance* star = h.find(tamberlo::KStarMarker);
    EXPECT_EQ(star->x, tamberlo::layout::game::boardX(7));
    EXPECT_EQ(star->y, tamberlo::layout::game::boardY(7));
    EXPECT_EQ(h.countSprites("sStarMarker"), 1);  // drawn in the frame that began the view
    // Every card takes 7 back; the star stays and a later view adds none.
    for (int k = 1; k <= 3; ++k) {
        h.press(tamberlo::cardButtonKind(k));
        h.pressCell(7);
        // Taking 7 back leaves a card with one spot, and a card with a bet and one spot cannot be
        // left. The replacements 11, 12 and 13 restore the second spot without creating a new
        // shared number.
        h.pressCell(10 + k);
    }
    h.press(tamberlo::KSwitch);
    EXPECT_EQ(h.count(tamberlo::KStarMarker), 1);
    EXPECT_EQ(h.countSprites("sStarMarker"), 1);
}

// Twenty cards on one number: 190 pairs of marks meet there, and still one
// star arises, in the frame whose press began the all-cards view, drawn in
// it; the frames after it, at rest, add none.
TEST(Stars, TwentyCardsOnOneNumberRaiseOneStarInTheFrameThatBeganTheView) {
    Harness h;
    h.enterGame();
    for (int k = 1; k <= 20; ++k) h.setUpCard(k, 1, {7, 20 + k});
    EXPECT_EQ(h.count(tamberlo::KStarMarker), 0);
    h.press(tamberlo::KSwitch);
    ASSERT_EQ(h.count(tamberlo::KStarMarker), 1);
    const rt::Instance* star = h.find(tamberlo::KStarMarker);
    EXPECT_EQ(star->x, tamberlo::layout::game::boardX(7));
    EXPECT_EQ(star->y, tamberlo::layout::game::boardY(7));
    EXPECT_EQ(h.countSprites("sStarMarker"), 1);
    const auto serial = star->serial();
    h.frames(3);
    EXPECT_EQ(h.count(tamberlo::KStarMarker), 1);
    EXPECT_EQ(h.find(tamberlo::KStarMarker)->serial(), serial);
    EXPECT_EQ(h.countSprites("sStarMarker"), 1);
    // Marks that met the star test no more: of the pairs at rest, only each
    // cell's with the marks on it remain, 40 marks in all.
    EXPECT_EQ(h.runtime().overlapStats().handled, 40u);
}

TEST(BetButtons, CapTheBetAndShowTheLaggingMirror) {
    Harness h;
    h.enterGame();
    // On the bet buttons frame 1 goes with a press that would be refused, here because no single
    // card is current.
    EXPECT_EQ(h.find(tamberlo::KBetOne)->frame, 1);  // all-cards view
    EXPECT_EQ(h.find(tamberlo::KBetMax)->frame, 1);
    h.setUpCard(1, 9, {5, 6});
    EXPECT_EQ(card(h, 1).bet, 9);
    h.press(tamberlo::KBetOne);  // to 10: BetOne reads the card, BetMax the old mirror
    EXPECT_EQ(card(h, 1).bet, 10);
    EXPECT_EQ(h.find(tamberlo::KBetOne)->frame, 1);
    EXPECT_EQ(h.find(tamberlo::KBetMax)->frame, 0);
    h.frames(1);
    // One frame later the mirror holds 10 as well, and both buttons agree that the bet is at its
    // cap.
    EXPECT_EQ(h.find(tamberlo::KBetMax)->frame, 1);
    h.clearSounds();
    h.press(tamberlo::KBetOne);
    h.press(tamberlo::KBetMax);
    EXPECT_TRUE(h.sounds().empty());
    h.press(tamberlo::cardButtonKind(2));
    // From no bet at all, a single press goes straight to 10.
    h.press(tamberlo::KBetMax);
    EXPECT_EQ(card(h, 2).bet, 10);
    // A bet with no spots holds the card and START.
    h.press(tamberlo::KSwitch);
    EXPECT_EQ(h.state().flow.kenocard, 2);
}

TEST(BetButtons, FirstBetAfterAGameClearsTheResultOfTheCurrentCardOnly) {
    for (bool max : {false, true}) {
        Harness h;
        h.enterGame();
        // Card 1 starts at the cap on purpose. Without the clearing, a bet press would be refused;
        // with it, the bet starts again from 0 and ends at 1 or 10.
        h.setUpCard(1, 10, {1, 2, 3, 4, 5});
        h.setUpCard(2, 3, {1, 9});
        h.press(tamberlo::KSwitch);
        // The results are planted by hand on both cards, with different values, so that the checks
        // can tell a cleared card from an untouched one.
        card(h, 1).hit = 2;
        card(h, 1).paid = 5;
        card(h, 2).hit = 1;
        card(h, 2).paid = 4;
        card(h, 2).didhit[3] = 1;
        h.state().board.n[9] = 1;
        h.runtime().forEach(markKind(2), [](rt::Instance& m) { m.frame = 1; });
        fakeResult(h);
        // The bet buttons act on the current card, and the test is still in the all-cards view, so
        // card 1 must be chosen before its first new bet.
        h.press(tamberlo::KCardA);
        EXPECT_EQ(h.find(tamberlo::KBetOne)->frame, 0);  // a press empties the card first
        EXPECT_EQ(h.find(tamberlo::KBetMax)->frame, 0);
        h.clearSounds();
        h.press(max ? tamberlo::KBetMax : tamberlo::KBetOne);
        EXPECT_EQ(h.soundCount("MenuSelect"), 1);
        EXPECT_EQ(card(h, 1).bet, max ? 10 : 1);
        EXPECT_EQ(card(h, 1).numberspicked, 0);
        EXPECT_EQ(card(h, 1).hit, 0);
        EXPECT_EQ(card(h, 1).paid, 0);
        EXPECT_EQ(h.count(markKind(1)), 0);
        // The drawn flag set above belongs to the board, not to a card, so it goes with the crown
        // and gameover even though card 2 keeps its own result.
        EXPECT_EQ(h.state().board.n[9], 0);
        EXPECT_FALSE(h.runtime().exists(tamberlo::KCrown));
        EXPECT_EQ(h.state().flow.gameover, 0);
        // Card B keeps everything, lit marks included.
        EXPECT_EQ(card(h, 2).bet, 3);
        EXPECT_EQ(card(h, 2).numberspicked, 2);
        EXPECT_EQ(card(h, 2).hit, 1);
        EXPECT_EQ(card(h, 2).paid, 4);
        EXPECT_EQ(card(h, 2).didhit[3], 1);
        h.runtime().forEach(markKind(2), [](rt::Instance& m) { EXPECT_EQ(m.frame, 1); });
        h.pressCell(20);  // A needs two spots before it can be left
        h.pressCell(21);
        // The result was cleared by card 1's press. Card 2's bet therefore goes from 3 to 4 and
        // its spots stay, where a press with the result still up would have emptied it.
        h.press(tamberlo::cardButtonKind(2));  // nothing more to clear: only the bet changes
        h.press(tamberlo::KBetOne);
        EXPECT_EQ(card(h, 2).bet, 4);
        EXPECT_EQ(card(h, 2).numberspicked, 2);
    }
}

TEST(Clearing, TrashEmptiesTheCardEraseKeepsTheBet) {
    for (bool trash : {true, false}) {
        Harness h;
        h.enterGame();
        h.setUpCard(4, 3, {10, 20, 30, 40});
        // Planted without a result on show, since erase is refused while one is. Trash must reset
        // these two values, while erase must leave them at 2 and 6.
        card(h, 4).hit = 2;
        card(h, 4).paid = 6;
        h.clearSounds();
        h.press(trash ? tamberlo::KTrashButton : tamberlo::KErase);
        EXPECT_EQ(h.soundCount("MenuSelect"), 1);
        EXPECT_EQ(card(h, 4).bet, trash ? 0 : 3);
        EXPECT_EQ(card(h, 4).numberspicked, 0);
        EXPECT_EQ(card(h, 4).hit, trash ? 0 : 2);
        EXPECT_EQ(card(h, 4).paid, trash ? 0 : 6);
        EXPECT_EQ(markedEntries(h, 4), 0);
        EXPECT_EQ(h.count(markKind(4)), 0);
        EXPECT_EQ(h.state().flow.bettotal, trash ? 0 : 3);  // the display's sum, same frame
        h.frames(1);
        // Both ways the card has no spots left, so there is nothing more to erase and the button
        // turns to frame 1.
        EXPECT_EQ(h.find(tamberlo::KErase)->frame, 1);
        h.press(tamberlo::KCardA);
        EXPECT_EQ(h.state().flow.kenocard, trash ? 1 : 4);  // a bet with no spots holds the card
    }
}

TEST(Clearing, RefusedInTheAllCardsViewWithoutABetAndWhileAResultIsOnShow) {
    Harness h;
    h.enterGame();
    h.clearSounds();
    h.press(tamberlo::KTrashButton);
    h.press(tamberlo::KErase);
    EXPECT_EQ(h.find(tamberlo::KErase)->frame, 1);
    h.press(tamberlo::KCardA);
    h.press(tamberlo::KTrashButton);  // no bet
    // The total covers all four presses since the sounds were cleared, so the three refused ones
    // must have been silent.
    EXPECT_EQ(h.soundCount("MenuSelect"), 1);  // the card button only
    h.press(tamberlo::KBetOne);
    h.pressCell(1);
    h.pressCell(2);
    fakeResult(h);
    h.clearSounds();
    h.press(tamberlo::KErase);
    EXPECT_EQ(h.find(tamberlo::KErase)->frame, 1);
    EXPECT_TRUE(h.sounds().empty());
    h.state().board.n[5] = 1;
    // Unlike a first bet, trash touches only the card: its bet goes to 0, but the crown, gameover
    // and the drawn flag remain.
    h.press(tamberlo::KTrashButton);  // trash works and leaves the result alone
    EXPECT_EQ(card(h, 1).bet, 0);
    EXPECT_TRUE(h.runtime().exists(tamberlo::KCrown));
    EXPECT_EQ(h.state().flow.gameover, 1);
    EXPECT_EQ(h.state().board.n[5], 1);
}

TEST(QuickPick, ChoosesOneNewMarkPerFrameAndEndsOnTheExpiryAfterTheLast) {
    // The two ends of the range: 2 is the fewest spots the button accepts, 10 the most a card can
    // hold.
    for (int spots : {2, 10}) {
        SCOPED_TRACE(spots);
        Harness::Options o;
        Harness h(o);
        h.enterGame();
        std::vector<int> first;
        for (int n = 1; n <= spots; ++n) first.push_back(n);
        h.setUpCard(1, 1, first);
        std::vector<int> picks;
        // Steps of 7 down from 71 give distinct numbers: 71 and 64 for two spots, down to 8 for
        // ten. That 8 was also an old spot, so it can be marked only because the old marks are
        // gone first.
        for (int n = 0; n < spots; ++n) picks.push_back(71 - n * 7);
        h.script(picks);
        h.press(tamberlo::KQuickPick);
        EXPECT_EQ(h.count(markKind(1)), 0);  // the old marks go at once
        for (int i = 1; i <= spots; ++i) {
            h.frames(1);
            EXPECT_EQ(h.count(markKind(1)), i);
            EXPECT_EQ(h.state().quick.shuffleup, i);
            // z is filled from slot 1, while picks starts at 0, hence the shift by one.
            EXPECT_EQ(h.state().draw.z[static_cast<std::size_t>(i)], picks[static_cast<std::size_t>(i - 1)]);
        }
        // The end takes a frame of its own: two spots need three frames, ten need eleven. It also
        // resets z, so that the next use starts from empty slots.
        h.frames(1);
        EXPECT_EQ(h.state().quick.shuffleup, 0);
        for (int z : h.state().draw.z) EXPECT_EQ(z, 0);
        EXPECT_EQ(card(h, 1).numberspicked, spots);
        EXPECT_EQ(markedEntries(h, 1), spots);
        for (int p : picks) EXPECT_EQ(marksOn(h, 1, p), 1) << p;
    }
}

// Choices are compared against z's first ten slots only, so the quick pick
// never stores an eleventh, whatever count the mirror holds.
TEST(QuickPick, EndsAfterTheTenthChoiceWhateverTheMirrorHolds) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    card(h, 1).numberspicked = 15;  // a count the board never makes
    // The pick works from the mirror in flow, which copies the card's count a frame later. The
    // assert stops the test if the 15 has not arrived, as the rest would then prove nothing.
    h.frames(1);
    ASSERT_EQ(h.state().flow.numberspicked, 15);
    // Ten distinct numbers, then 33 twice as bait: an eleventh choice would leave a mark on 33,
    // which is checked below.
    h.script({71, 64, 57, 50, 43, 36, 29, 22, 15, 80, 33, 33});
    h.press(tamberlo::KQuickPick);
    h.frames(11);  // ten choices, then the end
    EXPECT_EQ(h.state().quick.shuffleup, 0);
    EXPECT_EQ(h.count(markKind(1)), 10);
    EXPECT_EQ(markedEntries(h, 1), 10);
    EXPECT_EQ(marksOn(h, 1, 33), 0);
    for (int z : h.state().draw.z) EXPECT_EQ(z, 0);
}

TEST(QuickPick, ARepeatCostsOneFrameAndNeverMarksTwice) {
    Harness h;
    h.enterGame();
    h.setUpCard(1, 1, {1, 2, 3});
    // Frame by frame: 40 is marked, two repeats are dropped, 41 and 42 are marked, and the sixth
    // frame ends the pick.
    h.script({40, 40, 40, 41, 42});
    h.press(tamberlo::KQuickPick);
    h.frames(3);  // 40, then two repeats
    EXPECT_EQ(h.count(markKind(1)), 1);
    EXPECT_EQ(h.state().draw.same, 0);
    h.frames(2);
    EXPECT_EQ(h.count(markKind(1)), 3);
    h.frames(1);
    EXPECT_EQ(h.state().quick.shuffleup, 0);
    EXPECT_EQ(marksOn(h, 1, 40), 1);
}

TEST(QuickPick, ARunningQuickPickRefusesEveryPressThatCouldChangeTheCard) {
    Harness h;
    h.enterGame();
    // Ten spots keep the pick running long enough for all the presses below to arrive during it.
    // No numbers are scripted, so the final checks count marks rather than name them.
    h.setUpCard(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    h.setUpCard(1, 1, {11, 12});
    h.press(tamberlo::cardButtonKind(2));
    h.press(tamberlo::KQuickPick);
    h.frames(1);
    // Guards the test itself: refusals seen after the pick had ended, or before it began, would
    // say nothing about a running one.
    ASSERT_EQ(h.state().quick.shuffleup, 1);
    h.clearSounds();
    for (rt::KindId k : {tamberlo::KQuickPick, tamberlo::KCardA, tamberlo::KSwitch, tamberlo::KTrashButton,
                         tamberlo::KErase})
        h.press(k);
    h.pressCell(70);
    h.pressCell(80);
    EXPECT_TRUE(h.sounds().empty());
    EXPECT_EQ(h.state().flow.kenocard, 2);
    h.press(tamberlo::KBetOne);  // a bet press changes only the bet
    EXPECT_EQ(card(h, 2).bet, 3);
    h.frames(10);
    EXPECT_EQ(h.state().quick.shuffleup, 0);
    EXPECT_EQ(card(h, 2).numberspicked, 10);
    EXPECT_EQ(markedEntries(h, 2), 10);
    EXPECT_EQ(h.count(markKind(2)), 10);
    // The same button refused during the pick works again, so the lock ends with it.
    h.press(tamberlo::KCardA);
    EXPECT_EQ(h.state().flow.kenocard, 1);
}

TEST(QuickPick, LookAndRefusals) {
    Harness h;
    h.enterGame();
    EXPECT_EQ(h.find(tamberlo::KQuickPick)->frame, 1);  // all-cards view
    h.setUpCard(1, 1, {5});
    EXPECT_EQ(h.find(tamberlo::KQuickPick)->frame, 1);  // one spot
    h.clearSounds();
    h.press(tamberlo::KQuickPick);
    EXPECT_TRUE(h.sounds().empty());
    h.pressCell(6);
    EXPECT_EQ(h.find(tamberlo::KQuickPick)->frame, 0);
    fakeResult(h);
    // The card still has its bet and two spots; the result on show alone turns the button back to
    // frame 1.
    EXPECT_EQ(h.find(tamberlo::KQuickPick)->frame, 1);
}

TEST(BoardCells, CellsStandOnTheirPointsAndShowTheDrawnFlag) {
    struct Case {
        int n;
        float x, y;
    };
    Harness h;
    h.enterGame();
    // The points pin the grid from its corners: columns 65 apart (305 to 890 over nine steps) and
    // rows 50 apart, except for 75 between the rows of 40 and 41, from 292 to 367.
    for (auto c : {Case{1, 305, 142}, Case{10, 890, 142}, Case{11, 305, 192}, Case{40, 890, 292}, Case{41, 305, 367},
                   Case{80, 890, 517}}) {
        tamberlo::Cell* cell = tamberlo::findCell(h.runtime(), c.n);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->x, c.x) << c.n;
        EXPECT_EQ(cell->y, c.y) << c.n;
    }
    EXPECT_EQ(h.count(tamberlo::KNormal), 80);
    h.state().board.n[41] = 1;
    h.frames(1);
    // The flag selects the cell's frame: 41 is drawn with frame 1, while its neighbour in number,
    // 40, keeps frame 0.
    EXPECT_EQ(h.countSprites("sNormal41", 1), 1);
    EXPECT_EQ(h.countSprites("sNormal40", 0), 1);
    // A press at a point reaches exactly one cell, also between two cells.
    h.setUpCard(1, 1, {});
    h.pressAt(337, 142);  // between 1 and 2: neither
    h.pressAt(305 + 29, 142 + 21);
    // Exactly 1 covers both presses. Had the first reached cell 1, the second would have taken the
    // mark back and left 0; had it reached cell 2, the count would be 2.
    EXPECT_EQ(card(h, 1).numberspicked, 1);
    EXPECT_EQ(card(h, 1).remove[1], tamberlo::Marked);
}

}  // namespace
