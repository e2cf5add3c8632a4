#include "rules/paytable.hpp"

namespace tamberlo::paytable {

namespace {

// n choose k as a real number; exact for every count of this game.
double choose(int n, int k) {
    if (k < 0 || k > n) return 0;
    double c = 1;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

}  // namespace

std::vector<int> payingHits(int spots) {
    std::vector<int> out;
    for (int h = 0; h <= kMaxSpots; ++h)
        if (multiplier(spots, h) > 0) out.push_back(h);
    return out;
}

double hitChance(int spots, int hits) {
    return choose(spots, hits) * choose(kNumbers - spots, kBalls - hits) / choose(kNumbers, kBalls);
}

double returnToPlayer(int spots) {
    double r = 0;
    for (int h = 0; h <= spots; ++h) r += hitChance(spots, h) * multiplier(spots, h);
    return r;
}

}  // namespace tamberlo::paytable
