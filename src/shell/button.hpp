// A control: a sprite at a point that takes presses on its whole picture.
#pragma once

#include <string>

#include "shell/game.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

class Button : public GameObject {
public:
    Button(rt::Runtime& r, Game& game, rt::KindId kind, const std::string& spriteName, float px, float py)
        : GameObject(r, game, kind) {
        x = px;
        y = py;
        useSprite(spriteName);
        boxFromSprite();
        takesPress = true;
        layer = layout::kControlLayer;
    }

protected:
    // Frame 0 while a press would be accepted, 1 while it would be refused.
    void showAccepting(bool accepting) { frame = accepting ? 0 : 1; }
};

// A picture with no behaviour: backdrops and the like.
class Decor : public GameObject {
public:
    Decor(rt::Runtime& r, Game& game, const std::string& spriteName, float px, float py, int drawLayer)
        : GameObject(r, game, KDecor) {
        x = px;
        y = py;
        useSprite(spriteName);
        layer = drawLayer;
    }
};

}  // namespace tamberlo
