// The game screen's controller: its reset, Backspace, the values the head-up
// display keeps for the next frame, and the head-up display itself.
#pragma once

#include "shell/button.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

class ControllerGame : public GameObject {
public:
    explicit ControllerGame(rt::Runtime& r, Game& game) : GameObject(r, game, KControllerGame) { layer = layout::kTextLayer; }
    void onScreenStart() override;
    void onStep() override;
    // bettotal and the mirrors of the current card, after every overlap:
    // the next frame's handlers read them.
    void onEndStep() override;
    void onDraw(rt::Canvas& c) const override;
};

// Backdrop of the pay column, shown only while a card is current.
class PayoutBox : public GameObject {
public:
    PayoutBox(rt::Runtime& r, Game& game, float px, float py);
    void onStep() override;
};

}  // namespace tamberlo
