// A board cell: shows whether its number was drawn, marks and takes back
// its number on the current card, and removes a mark that was taken back.
// All eighty are one kind that takes its number.
#pragma once

#include "board/kinds.hpp"
#include "shell/game.hpp"

namespace tamberlo {

class Cell : public GameObject {
public:
    Cell(rt::Runtime& r, Game& game, int number);
    int number() const { return n_; }
    void onStep() override;
    void onPress() override;
    void onOverlap(rt::Instance& other) override;

private:
    int n_;
};

// The instance of the cell of number n on the current screen, if any.
Cell* findCell(rt::Runtime& r, int number);

}  // namespace tamberlo
