// The game screen's controller: its reset, Backspace and the head-up display.
#pragma once

#include "shell/button.hpp"

namespace tamberlo {

class ControllerGame : public GameObject {
public:
    explicit ControllerGame(Game& game) : GameObject(game, KControllerGame) { layer = 100; }
    void onScreenStart() override;
    void onStep() override;
    void onDraw(rt::Canvas& c) override;
};

// Backdrop of the pay column, shown only while a card is current.
class PayoutBox : public GameObject {
public:
    PayoutBox(Game& game, float px, float py);
    void onStep() override;
};

}  // namespace tamberlo
