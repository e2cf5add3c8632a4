/*
 * Shows a figure chosen by the theme, which destroys itself in the first step that finds
 * resultOnShow false, such as after a bet press.
 */
#include "draw/crown.hpp"

#include "shell/layout.hpp"

namespace tamberlo {

Crown::Crown(rt::Runtime& r, Game& game, float px, float py) : GameObject(r, game, KCrown) {
    x = px;
    y = py;
    layer = layout::kControlLayer;
    if (s().prefs.theme == kAlienTheme) {
        useSprite("sAlien");
        animSpeed = 1;
    } else {
        useSprite("sCrown");
    }
}

void Crown::onStep() {
    if (!s().flow.resultOnShow) destroy();
}

}  // namespace tamberlo
