// Mark objects (one kind per card) and the star that flags a number
// marked on several cards.
#pragma once

#include "cards/kinds.hpp"
#include "shell/game.hpp"

namespace tamberlo {

// Card k's mark on one number. Marks of card i test the marks of every
// later card j: where two cards' marks meet in the all-cards view, a star
// arises once.
class Mark : public GameObject {
public:
    Mark(rt::Runtime& r, Game& game, int card, int number);
    void onOverlap(rt::Instance& other) override;
    int card() const { return card_; }

private:
    int card_;
};

class Star : public GameObject {
public:
    Star(rt::Runtime& r, Game& game, float px, float py);
};

// Shared steps on marks.
namespace marks {
// Places card k's mark on number n's point.
void create(Game& g, rt::Runtime& r, int card, int number);
// Every remove entry of card k Unmarked, and every mark of its kind gone.
void clearCard(GameState& s, rt::Runtime& r, int card);
// The view rule: card k's marks alone, or (k = 0) every mark and star.
void showView(rt::Runtime& r, int card);
// Sets one mark or star to a steady frame.
void light(rt::Instance& in, int frame);
}  // namespace marks

}  // namespace tamberlo
