// START, the draw, the balls, the settlement and the count-up.
#pragma once

#include "draw/crown.hpp"
#include "shell/button.hpp"

namespace tamberlo {

// START and the four timers of a game.
class StartRoll : public Button {
public:
    enum Timer { kDraw = 0, kSettle = 1, kCleanUp = 2, kCountUp = 3 };
    StartRoll(Game& game, float px, float py) : Button(game, KStartRoll, "sStart", px, py) {}
    void onStep() override;
    void onPress() override;
    void onTimer(int i) override;

    // The delay between balls for a draw speed, in frames.
    static int speedDelay(int speedpick);

private:
    bool refused() const;
    void drawTick();
    void pickBalls();
    void settle();
    void countUp();
};

// Ball K of the draw, standing on the cell of its number.
class Ball : public GameObject {
public:
    Ball(Game& game, int position, int number, float px, float py);
    void onOverlap(rt::Instance& other) override;
    int number() const { return number_; }

private:
    int position_;
    int number_;
};

}  // namespace tamberlo
