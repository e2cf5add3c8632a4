// The kind of the board's objects: the eighty cells, one kind that takes
// its number.
#pragma once

#include "cards/kinds.hpp"

namespace tamberlo {

enum BoardKind : rt::KindId { KNormal = kCardsKindEnd, kBoardKindEnd };

inline constexpr KindName kBoardKindNames[] = {{KNormal, "Normal"}};
static_assert(namesEveryKindInOrder(kBoardKindNames, KNormal, kBoardKindEnd), "kBoardKindNames must name every kind");

}  // namespace tamberlo
