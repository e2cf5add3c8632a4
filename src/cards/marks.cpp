/*
 * Marks a card's numbers on the board and flags numbers shared by several cards with a star. A
 * mark places itself by number and card, then the runtime reports its overlaps, and the first one
 * in the all-cards view creates the star. The functions in marks work on whole kinds through the
 * runtime, so no list of marks is kept here.
 */
#include "cards/marks.hpp"

#include <string>

#include "shell/layout.hpp"

namespace tamberlo {

Mark::Mark(rt::Runtime& r, Game& game, int card, int number) : GameObject(r, game, markKind(card)), card_(card) {
    x = layout::game::boardX(number);
    y = layout::game::boardY(number);
    useSprite(markSprite(card));
    box = layout::game::kPointBox;
    layer = layout::kMarkLayer;
    // Card 1 listens to kinds 2 to 20 and card 20 to none, so one pair never reports from both
    // sides.
    for (int j = card + 1; j <= kCards; ++j) listenOverlap(markKind(j));
}

void Mark::onOverlap(rt::Instance& other) {
    if (s().flow.kenocard != 0) return;
    if (runtime().anyOverlapping(*this, KStarMarker)) {
        // A star stays as long as the screen: this mark has nothing left
        // to test, in this frame or any other.
        ignoreOverlaps();
        return;
    }
    runtime().create<Star>(game(), other.x, other.y);
}

Star::Star(rt::Runtime& r, Game& game, float px, float py) : GameObject(r, game, KStarMarker) {
    x = px;
    y = py;
    useSprite("sStarMarker");
    box = layout::game::kPointBox;
    layer = layout::kStarLayer;
}

namespace marks {

void create(Game& g, rt::Runtime& r, int card, int number) { r.create<Mark>(g, card, number); }

void clearCard(GameState& s, rt::Runtime& r, int card) {
    s.cards[static_cast<std::size_t>(card)].remove.fill(Unmarked);
    r.destroyAll(markKind(card));
}

void showView(rt::Runtime& r, int card) {
    for (int j = 1; j <= kCards; ++j) r.setKindVisible(markKind(j), card == 0 || card == j);
    // A star belongs to no single card, so it shows only in view 0.
    r.setKindVisible(KStarMarker, card == 0);
}

void light(rt::Instance& in, int frame) {
    in.frame = frame;
    in.animSpeed = 0;
}

}  // namespace marks

}  // namespace tamberlo
