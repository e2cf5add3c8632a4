// The one pay table: credits paid per credit bet, by spots marked and hits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tamberlo::paytable {

// kTable[spots][hits]; 0 pays nothing.
inline constexpr std::array<std::array<int, 11>, 11> kTable{{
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
    if (spots < 0 || spots > 10 || hits < 0 || hits > 10) return 0;
    return kTable[static_cast<std::size_t>(spots)][static_cast<std::size_t>(hits)];
}

// The hit counts that pay for a spot count, in ascending order.
inline std::vector<int> payingHits(int spots) {
    std::vector<int> out;
    for (int h = 0; h <= 10; ++h)
        if (multiplier(spots, h) > 0) out.push_back(h);
    return out;
}

}  // namespace tamberlo::paytable
