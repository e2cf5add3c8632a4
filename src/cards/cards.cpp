/*
 * Chooses which card is being edited and changes that card's bet and spots. flow.kenocard selects
 * the card, with 0 for the all-cards view, and a change of it goes together with marks::showView
 * and the label so that the screen follows. Quick pick runs over several frames on a timer, with
 * its position in quick.shuffleup and its numbers in draw.z, which the draw uses too. While that
 * position is not 0, the view buttons, trash and erase refuse presses.
 */
#include "cards/cards.hpp"

#include <algorithm>
#include <string>

#include "cards/marks.hpp"
#include "rules/choice.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

namespace {

CardState& card(GameState& s, int k) { return s.cards[static_cast<std::size_t>(k)]; }

// Card k emptied whole: bet, spots, hits, win and marks.
void emptyCard(GameState& s, rt::Runtime& r, int k) {
    CardState& c = card(s, k);
    c.hit = 0;
    c.paid = 0;
    c.bet = 0;
    c.numberspicked = 0;
    marks::clearCard(s, r, k);
}

}  // namespace

// ---- The label -------------------------------------------------------------

AllWord::AllWord(rt::Runtime& r, Game& game, float px, float py) : GameObject(r, game, KAllWord) {
    x = px;
    y = py;
    layer = layout::kControlLayer;
    show(0);  // the game screen opens on the all-cards view
}

void AllWord::show(int k) {
    useSprite(k == 0 ? std::string("sAllWord") : std::string("sCard") + cardLetter(k));
    animSpeed = 1;
}

namespace cards {

// At most one j can match kenocard, so the all-cards view is never held. A bet of 3 with 1 spot
// holds the card; with no bet, or with kMinSpots spots, it can be left.
bool currentCardHeld(const GameState& s, int except) {
    for (int j = 1; j <= kCards; ++j) {
        if (j == except) continue;
        const CardState& c = s.cards[static_cast<std::size_t>(j)];
        if (s.flow.kenocard == j && c.bet > 0 && c.numberspicked < kMinSpots) return true;
    }
    return false;
}

AllWord* label(rt::Runtime& r) { return static_cast<AllWord*>(r.first(KAllWord)); }

}  // namespace cards

// ---- Card buttons and Switch ------------------------------------------------

CardButton::CardButton(rt::Runtime& r, Game& game, int k, float px, float py)
    : Button(r, game, cardButtonKind(k), std::string("sCardButton") + cardLetter(k), px, py), card_(k) {}

void CardButton::onPress() {
    GameState& st = s();
    if (st.flow.kenocard == card_ || st.flow.ispicking == 1) return;
    if (st.quick.shuffleup != 0) return;
    // Must run before kenocard changes, since it judges the card being left.
    if (cards::currentCardHeld(st, card_)) return;
    play(SMenuSelect);
    st.flow.kenocard = card_;
    marks::showView(runtime(), card_);
    if (AllWord* l = cards::label(runtime())) l->show(card_);
}

Switch::Switch(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KSwitch, "sSwitch", px, py) {
    visible = false;
}

void Switch::onStep() { visible = s().flow.kenocard != 0; }

void Switch::onPress() {
    GameState& st = s();
    // visible dates from the last onStep, so kenocard is tested again as it stands now.
    if (!visible || st.flow.ispicking == 1 || st.flow.kenocard == 0 || st.quick.shuffleup != 0) return;
    if (cards::currentCardHeld(st)) return;
    play(SMenuSelect);
    st.flow.kenocard = 0;
    marks::showView(runtime(), 0);
    if (AllWord* l = cards::label(runtime())) l->show(0);
}

// ---- Bet buttons ------------------------------------------------------------

BetButton::BetButton(rt::Runtime& r, Game& game, bool max, float px, float py)
    : Button(r, game, max ? KBetMax : KBetOne, max ? "sBetMax" : "sBetOne", px, py), max_(max) {}

void BetButton::onStep() {
    const GameState& st = s();
    const int k = st.flow.kenocard;
    if (k == 0) {
        showAccepting(false);
    } else if (st.flow.resultOnShow) {
        // Accepts even at the top bet, because the press empties the card before it bets.
        showAccepting(true);
    } else {
        // BetOne reads the card's own bet, BetMax the mirror: they differ
        // only in the frame in which the bet or the card changes.
        const int bet = max_ ? st.flow.bet : st.cards[static_cast<std::size_t>(k)].bet;
        showAccepting(!(st.flow.ispicking == 1 || bet == kMaxBet));
    }
}

void BetButton::onPress() {
    GameState& st = s();
    const int k = st.flow.kenocard;
    if (k == 0) return;
    if (st.flow.resultOnShow) {
        emptyCard(st, runtime(), k);
        st.board.n.fill(0);
        st.flow.resultOnShow = false;
        st.flow.gameover = 0;
        // The mirror may still hold the finished game's bet; left at kMaxBet it would make the
        // next test return before the new bet is placed.
        st.flow.bet = 0;
    }
    if (st.flow.ispicking == 1 || st.flow.bet == kMaxBet) return;
    play(SMenuSelect);
    int& bet = card(st, k).bet;
    // The test above read the mirror, so the card's own bet is capped as well: with the mirror at
    // 9 and the bet at 10, min(11, 10) leaves 10.
    bet = max_ ? kMaxBet : std::min(bet + 1, kMaxBet);
}

// ---- Trash and erase --------------------------------------------------------

void TrashButton::onPress() {
    GameState& st = s();
    const int k = st.flow.kenocard;
    if (k == 0 || st.quick.shuffleup != 0 || card(st, k).bet == 0) return;
    play(SMenuSelect);
    emptyCard(st, runtime(), k);
}

// Reads the mirrors in flow; onPress also checks the card's own count, which may have changed
// since they were set.
bool Erase::refused() const {
    const GameFlow& f = s().flow;
    return f.bet == 0 || f.numberspicked == 0 || f.ispicking == 1 || f.gameover == 1;
}

void Erase::onStep() { showAccepting(s().flow.kenocard != 0 && !refused()); }

void Erase::onPress() {
    GameState& st = s();
    const int k = st.flow.kenocard;
    if (refused() || k == 0 || st.quick.shuffleup != 0 || card(st, k).numberspicked == 0) return;
    play(SMenuSelect);
    card(st, k).numberspicked = 0;
    marks::clearCard(st, runtime(), k);
}

// ---- Quick pick -------------------------------------------------------------

bool QuickPick::refused() const {
    const GameState& st = s();
    const int k = st.flow.kenocard;
    if (k != 0 && st.cards[static_cast<std::size_t>(k)].numberspicked < kMinSpots) return true;
    return st.flow.ispicking == 1 || st.flow.gameover == 1 || k == 0;
}

void QuickPick::onStep() { showAccepting(!refused()); }

void QuickPick::onPress() {
    GameState& st = s();
    if (refused() || st.quick.shuffleup != 0) return;
    play(SMenuSelect);
    // Only the marks and their entries go. numberspicked stays, as it tells the timer how many
    // numbers to place.
    marks::clearCard(st, runtime(), st.flow.kenocard);
    setTimer(0, 1);
}

// One step per frame. With numberspicked at 3 and no repeats, runs 1 to 3 place a number each, and
// run 4 finds 4 > 3, sets the position back to 0 and clears z.
void QuickPick::onTimer(int) {
    GameState& st = s();
    int& pos = st.quick.shuffleup;
    pos += 1;
    // One bound: a choice is stored only where later ones are compared, so
    // whatever the mirror holds, the quick pick ends past the tenth.
    if (pos > st.flow.numberspicked || pos > kMaxSpots) {
        pos = 0;
        st.draw.z.fill(0);
        return;
    }
    pickShuffle();
    if (st.draw.same == 1) {
        st.draw.same = 0;
        // Gives the position back so that the next run tries it again.
        pos -= 1;
    }
    setTimer(0, 1);
}

void QuickPick::pickShuffle() {
    GameState& st = s();
    const int pos = st.quick.shuffleup;
    const int p = chooseNumber(runtime().random(), st.draw.z, kMaxSpots);
    // 0 means no number was accepted: nothing is stored, and same asks onTimer to retry.
    if (p == 0) {
        st.draw.same = 1;
        return;
    }
    st.draw.z[static_cast<std::size_t>(pos)] = p;
    const int k = st.flow.kenocard;
    if (k == 0) return;
    card(st, k).remove[static_cast<std::size_t>(p)] = Marked;
    marks::create(game(), runtime(), k, p);
}

}  // namespace tamberlo
