/*
 * Finds a kind's name by asking the layers in turn and taking the first answer that is not empty.
 */
#include "draw/kinds.hpp"

namespace tamberlo {

std::string kindName(rt::KindId id) {
    // Balls have no table row: KFalseNumber1 + 4 gives "FalseNumber5".
    if (isBallKind(id)) return "FalseNumber" + std::to_string(positionOfBallKind(id));
    std::string name(nameIn(kDrawKindNames, id));
    if (name.empty()) name = nameIn(kBoardKindNames, id);
    if (name.empty()) name = cardsKindName(id);
    if (name.empty()) name = nameIn(kShellKindNames, id);
    return name.empty() ? "?" : name;
}

}  // namespace tamberlo
