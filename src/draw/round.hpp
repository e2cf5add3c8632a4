// One game from START to its end: the draw, the balls, the settlement,
// the clean-up of the balls and the win count-up.
#pragma once

#include "draw/kinds.hpp"
#include "rules/books.hpp"
#include "shell/game.hpp"

namespace tamberlo {

// The twenty cards as START and the settlement see them.
CardPlays cardPlays(const GameState& s);

// Runs a game on four timers, each step arming the next: draw ticks until
// the end tick, the settlement one frame later, then the clean-up and the
// count-up. START only begins it.
class Round : public GameObject {
public:
    enum Timer { kDraw = 0, kSettle = 1, kCleanUp = 2, kCountUp = 3 };
    explicit Round(rt::Runtime& r, Game& game) : GameObject(r, game, KRound) {}

    // An accepted START: the draw position back to 0, the first ball one
    // speed delay from now.
    void begin();
    // Removes the balls of the last game, which still stand in the frame
    // of its settlement.
    void clearBalls();
    void onTimer(int i) override;

    // The delay between balls for a draw speed, in frames.
    static int speedDelay(int speedpick);
    // A win above this many credits shows at once, with BigWin; up to it,
    // the win counts up a credit a step.
    static constexpr std::int64_t kBigWinAbove = 100;
    // Wins below this many credits count up at the slower step.
    static constexpr std::int64_t kSlowCountUpBelow = 21;
    // The frames between two steps of the count-up of a win.
    static int countUpDelay(std::int64_t totalwin);

private:
    void drawTick();
    void pickBalls();
    void settle();
    void countUp();
};

// Ball K of the draw, standing on the cell of its number.
class Ball : public GameObject {
public:
    Ball(rt::Runtime& r, Game& game, int position, int number, float px, float py);
    void onOverlap(rt::Instance& other) override;
    int number() const { return number_; }

private:
    int position_;
    int number_;
};

}  // namespace tamberlo
