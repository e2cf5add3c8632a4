// The one pay table: credits paid per credit bet, by spots marked and hits.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "rules/keno.hpp"

namespace tamberlo::paytable {

// kTable[spots][hits]; 0 pays nothing.
inline constexpr std::array<std::array<int, kMaxSpots + 1>, kMaxSpots + 1> kTable{{
    {},                                              // 0 spots
    {},                                              // 1 spot never pays
    {0, 0, 15},                                      // 2
    {0, 0, 2, 46},                                   // 3
    {0, 0, 2, 5, 91},                                // 4
    {0, 0, 0, 3, 12, 810},                           // 5
    {0, 0, 0, 3, 4, 70, 1600},                       // 6
    {0, 0, 0, 1, 2, 21, 400, 7000},                  // 7
    {0, 0, 0, 0, 2, 12, 98, 1652, 10000},            // 8
    {0, 0, 0, 0, 1, 6, 44, 335, 4700, 10000},        // 9
    {0, 0, 0, 0, 0, 5, 24, 142, 1000, 4500, 10000},  // 10
}};

constexpr int multiplier(int spots, int hits) {
    if (spots < 0 || spots > kMaxSpots || hits < 0 || hits > kMaxSpots) return 0;
    return kTable[static_cast<std::size_t>(spots)][static_cast<std::size_t>(hits)];
}

// The hit counts that pay for a spot count, in ascending order.
std::vector<int> payingHits(int spots);

// The chance that `hits` of a card's `spots` numbers are among the balls
// of one game.
double hitChance(int spots, int hits);

// Credits a card of `spots` numbers pays back per credit bet, on average
// over every possible draw: the table weighed by the chances of the hits.
double returnToPlayer(int spots);

}  // namespace tamberlo::paytable
