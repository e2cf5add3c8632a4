/*
 * Turns a press on a board number into a mark on the current card, or takes one back in two
 * halves. A press changes the count and the entry in remove at once, and a new mark's object is
 * created there and then. A mark taken back is left as pending until onOverlap meets its object,
 * destroys it and closes the entry.
 */
#include "board/cell.hpp"

#include "cards/marks.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

Cell::Cell(rt::Runtime& r, Game& game, int number) : GameObject(r, game, KNormal), n_(number) {
    x = layout::game::boardX(number);
    y = layout::game::boardY(number);
    useSprite("sNormal" + std::to_string(number));
    boxFromSprite();
    takesPress = true;
    layer = layout::kCellLayer;
    // A mark of any card can lie on this cell, so each card's kind is listened to.
    for (int k = 1; k <= kCards; ++k) listenOverlap(markKind(k));
}

void Cell::onStep() { frame = s().board.n[static_cast<std::size_t>(n_)]; }

void Cell::onPress() {
    GameState& st = s();
    const int k = st.flow.kenocard;
    // "No card is current" is tested before the card's bet is read.
    if (k == 0) return;
    CardState& c = st.cards[static_cast<std::size_t>(k)];
    if (c.bet == 0 || st.flow.gameover == 1 || st.flow.ispicking == 1) return;
    if (st.quick.shuffleup != 0) return;  // a running quick pick owns the card
    play(SMenuSelect);
    MarkState& m = c.remove[static_cast<std::size_t>(n_)];
    if (m == Marked) {
        c.numberspicked -= 1;
        m = UnmarkPending;  // the mark itself goes in this frame's overlap pass
        return;
    }
    if (c.numberspicked < kMaxSpots) {
        c.numberspicked += 1;
        marks::create(game(), runtime(), k, n_);
        m = Marked;
    }
}

void Cell::onOverlap(rt::Instance& other) {
    const int k = cardOfMarkKind(other.kind());
    GameState& st = s();
    MarkState& m = st.cards[static_cast<std::size_t>(k)].remove[static_cast<std::size_t>(n_)];
    // A number marked on cards 2 and 5 has two marks here; with card 2 current only its own goes,
    // and only after a press has set UnmarkPending.
    if (st.flow.kenocard == k && m == UnmarkPending) {
        other.destroy();
        m = Unmarked;
    }
}

Cell* findCell(rt::Runtime& r, int number) {
    Cell* found = nullptr;
    r.forEach(KNormal, [&](rt::Instance& in) {
        auto& c = static_cast<Cell&>(in);
        if (c.number() == number) found = &c;
    });
    return found;
}

}  // namespace tamberlo
