/*
 * Builds kind and sprite names from card numbers, so that the per-card runs need no table rows.
 */
#include "cards/kinds.hpp"

namespace tamberlo {

std::string markName(int card) {
    static const char* const named[] = {"PurpleMarker", "GreenMarker", "OrangeMarker", "PinkMarker"};
    // card starts at 1: cards 1 to 4 index named at 0 to 3, and card 5 gives "EMarker".
    return card <= 4 ? named[card - 1] : std::string(1, cardLetter(card)) + "Marker";
}

std::string markSprite(int card) {
    std::string s = "s";
    return s += markName(card);
}

std::string cardsKindName(rt::KindId id) {
    if (isCardButtonKind(id)) return std::string("Card") + cardLetter(id - KCardA + 1);
    if (isMarkKind(id)) return markName(cardOfMarkKind(id));
    return std::string(nameIn(kCardsKindNames, id));
}

}  // namespace tamberlo
