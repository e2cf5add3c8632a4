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
    box = {-d.ox, -d.oy, static_cast<float>(d.w), static_cast<float>(d.h)};
}

std::string markName(int card) {
    static const char* const named[] = {"PurpleMarker", "GreenMarker", "OrangeMarker", "PinkMarker"};
    return card <= 4 ? named[card - 1] : std::string(1, cardLetter(card)) + "Marker";
}

std::string markSprite(int card) {
    std::string s = "s";
    return s += markName(card);
}

std::string kindName(rt::KindId id) {
    if (isCardButtonKind(id)) return std::string("Card") + cardLetter(id - KCardA + 1);
    if (isMarkKind(id)) return markName(cardOfMarkKind(id));
    if (isBallKind(id)) return "FalseNumber" + std::to_string(positionOfBallKind(id));
    for (const KindName& n : kKindNames)
        if (n.kind == id) return std::string(n.name);
    return "?";
}

const char* soundName(Sound s) { return s >= 0 && s < kSoundCount ? kSoundNames[s].name : "?"; }

}  // namespace tamberlo
