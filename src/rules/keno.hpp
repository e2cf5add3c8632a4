// The game's numbers and its money: what every part of the game counts
// with. Plain values, no runtime.
#pragma once

#include <array>
#include <cstdint>

namespace tamberlo {

// Money is held as whole cents so that sums never drift; bets and wins are
// whole credits.
using Cents = std::int64_t;
using Credits = std::int64_t;

inline constexpr int kCards = 20;    // A to T
inline constexpr int kNumbers = 80;  // the board
inline constexpr int kBalls = 20;    // drawn in a game
inline constexpr int kMinSpots = 2;  // a card with a bet plays from two spots
inline constexpr int kMaxSpots = 10;
inline constexpr int kMinBet = 1;   // credits on one card that carries a bet
inline constexpr int kMaxBet = 10;

// Card k's letter, 'A' for card 1.
inline constexpr char cardLetter(int k) { return static_cast<char>('A' + k - 1); }

// The seven denominations, cents per credit, in the order of the cycle.
inline constexpr int kDollarDenomination = 100;
inline constexpr std::array<int, 7> kDenominations{1, 2, 5, 10, 25, 50, kDollarDenomination};

constexpr bool isDenomination(int d) {
    for (int v : kDenominations)
        if (v == d) return true;
    return false;
}

// credit / denom2 to the nearest whole credit, an exact half away from zero.
constexpr Credits creditsFor(Cents credit, Cents denom2) {
    if (denom2 <= 0) return 0;
    Credits q = credit / denom2;
    const Cents r = credit % denom2;
    if (2 * (r < 0 ? -r : r) >= denom2) q += credit < 0 ? -1 : 1;
    return q;
}

}  // namespace tamberlo
