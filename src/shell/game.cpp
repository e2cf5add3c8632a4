/*
 * Ties sprites and sounds to their names, and gives objects a box matching their picture.
 */
#include "shell/game.hpp"

#include <stdexcept>

namespace tamberlo {

rt::SpriteId Game::sprite(const std::string& name) const {
    rt::SpriteId id = sprites.find(name);
    if (id == rt::kNoSprite) throw std::logic_error("unknown sprite " + name);
    return id;
}

void GameObject::boxFromSprite() {
    if (sprite() == rt::kNoSprite) return;
    const rt::SpriteDef& d = runtime().sprites().get(sprite());
    // Relative to the instance: a 40 by 20 sprite with origin (20, 10) starts at (-20, -10).
    box = {-d.ox, -d.oy, static_cast<float>(d.w), static_cast<float>(d.h)};
}

const char* soundName(Sound s) { return s >= 0 && s < kSoundCount ? kSoundNames[s].name : "?"; }

}  // namespace tamberlo
