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

std::string kindName(rt::KindId id) {
    static const char* const fixed[] = {"",
                                        "Decor",
                                        "Controller",
                                        "ControllerGame",
                                        "ControllerPayTables",
                                        "ControllerHelp",
                                        "Play",
                                        "Info",
                                        "PayoutBoard",
                                        "Return",
                                        "HomeButton",
                                        "Website",
                                        "RateGame",
                                        "De1",
                                        "Music",
                                        "SpeedPick",
                                        "FalseTop",
                                        "PayoutBox",
                                        "PaysSpotsUp",
                                        "PaysSpotsDown"};
    static const char* const marks[] = {"PurpleMarker", "GreenMarker", "OrangeMarker", "PinkMarker"};
    if (id > 0 && id < KCardA) return fixed[id];
    if (id >= KCardA && id < KCardA + 20) return std::string("Card") + cardLetter(id - KCardA + 1);
    if (isMarkKind(id)) {
        int k = cardOfMarkKind(id);
        return k <= 4 ? marks[k - 1] : std::string(1, cardLetter(k)) + "Marker";
    }
    if (isBallKind(id)) return "FalseNumber" + std::to_string(positionOfBallKind(id));
    switch (id) {
        case KSwitch: return "Switch";
        case KAllWord: return "AllWord";
        case KStarMarker: return "StarMarker";
        case KBetOne: return "BetOne";
        case KBetMax: return "BetMax";
        case KTrashButton: return "TrashButton";
        case KErase: return "Erase";
        case KQuickPick: return "QuickPick";
        case KNormal: return "Normal";
        case KStartRoll: return "StartRoll";
        case KCrown: return "Crown";
        case KRound: return "Round";
        default: return "?";
    }
}

const char* soundName(Sound s) {
    static const char* const names[] = {"MenuSelect", "Dong", "Ding", "Win", "BigWin", "Lose", "BackgroundMusic1"};
    return s >= 0 && s < kSoundCount ? names[s] : "?";
}

}  // namespace tamberlo
