// The kinds of the cards' objects: the card buttons, the marks and the
// star, and the controls that act on the current card.
#pragma once

#include <string>
#include <string_view>

#include "shell/kinds.hpp"

namespace tamberlo {

enum CardsKind : rt::KindId {
    KCardA = kShellKindEnd,  // KCardA + k - 1 is the button of card k, one kind per card
    KSwitch = KCardA + kCards,
    KAllWord,
    KPurpleMarker,  // KPurpleMarker + k - 1 is card k's mark kind
    KStarMarker = KPurpleMarker + kCards,
    KBetOne,
    KBetMax,
    KTrashButton,
    KErase,
    KQuickPick,
    kCardsKindEnd
};

inline constexpr rt::KindId cardButtonKind(int k) { return KCardA + k - 1; }
inline constexpr rt::KindId markKind(int k) { return KPurpleMarker + k - 1; }
inline constexpr bool isCardButtonKind(rt::KindId id) { return id >= KCardA && id < KCardA + kCards; }
inline constexpr bool isMarkKind(rt::KindId id) { return id >= KPurpleMarker && id < KPurpleMarker + kCards; }
inline constexpr int cardOfMarkKind(rt::KindId id) { return id - KPurpleMarker + 1; }

// Card k's mark kind: "PurpleMarker", "GreenMarker", "OrangeMarker",
// "PinkMarker", then "EMarker" to "TMarker"; and its sprite, "s" and the name.
std::string markName(int card);
std::string markSprite(int card);

inline constexpr KindName kCardsKindNames[] = {
    {KSwitch, "Switch"},           {KAllWord, "AllWord"}, {KStarMarker, "StarMarker"}, {KBetOne, "BetOne"},
    {KBetMax, "BetMax"},           {KTrashButton, "TrashButton"}, {KErase, "Erase"}, {KQuickPick, "QuickPick"},
};
inline constexpr KindRun kCardsKindRuns[] = {{KCardA, kCards}, {KPurpleMarker, kCards}};
static_assert(namesEveryKindInOrder(kCardsKindNames, KCardA, kCardsKindEnd, kCardsKindRuns),
              "kCardsKindNames must name every kind");

// The name of a kind of this layer ("CardA", "PurpleMarker", "Switch"), or
// empty.
std::string cardsKindName(rt::KindId id);

}  // namespace tamberlo
