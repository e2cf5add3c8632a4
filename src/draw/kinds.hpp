// The kinds of the draw's objects: the balls, START, the crown and the
// round; and the names of every kind of the game.
#pragma once

#include <string>

#include "board/kinds.hpp"

namespace tamberlo {

enum DrawKind : rt::KindId {
    KFalseNumber1 = kBoardKindEnd,  // KFalseNumber1 + K - 1 is ball K, one kind per draw position
    KStartRoll = KFalseNumber1 + kBalls,
    KCrown,
    KRound,  // the game from START to its end
    KKindCount
};

inline constexpr rt::KindId ballKind(int pos) { return KFalseNumber1 + pos - 1; }
inline constexpr bool isBallKind(rt::KindId id) { return id >= KFalseNumber1 && id < KFalseNumber1 + kBalls; }
inline constexpr int positionOfBallKind(rt::KindId id) { return id - KFalseNumber1 + 1; }

inline constexpr KindName kDrawKindNames[] = {{KStartRoll, "StartRoll"}, {KCrown, "Crown"}, {KRound, "Round"}};
inline constexpr KindRun kDrawKindRuns[] = {{KFalseNumber1, kBalls}};
static_assert(namesEveryKindInOrder(kDrawKindNames, KFalseNumber1, KKindCount, kDrawKindRuns),
              "kDrawKindNames must name every kind");

// The names the game gives its kinds ("CardA", "PurpleMarker", "Normal");
// "?" for none of them.
std::string kindName(rt::KindId id);

}  // namespace tamberlo
