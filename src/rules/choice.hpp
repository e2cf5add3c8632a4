// One random choice of the draw or of a quick pick: a number from 1 to 80
// that is not among the numbers already taken, or 0 for a repeat (the
// caller tries again one frame later, so every accepted number is uniform
// among the ones not taken yet).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>

#include "rules/keno.hpp"

namespace tamberlo {

// Anything that gives a uniform whole number in [lo, hi].
template <class R>
concept UniformSource = requires(R& r) {
    { r.uniform(1, kNumbers) } -> std::convertible_to<int>;
};

// `taken` is z; slots 1 to `upTo` hold the numbers taken so far (0: empty).
template <UniformSource R>
int chooseNumber(R& random, const std::array<int, kBalls + 1>& taken, int upTo) {
    const int p = random.uniform(1, kNumbers);
    for (int slot = 1; slot <= upTo && slot <= kBalls; ++slot)
        if (taken[static_cast<std::size_t>(slot)] == p) return 0;
    return p;
}

}  // namespace tamberlo
