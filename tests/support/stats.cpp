/*
 * Turns counts into test statistics and statistics into p-values. Both chi-square tails come from
 * the incomplete gamma function, computed by a series or a continued fraction depending on where x
 * lies against a + 1. SubsetTally collects sets through add() and splits their deviations into a
 * part for single numbers and a part for pairs beyond them, each with its own degrees of freedom.
 */
#include "support/stats.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace stats {

namespace {

constexpr double kEps = 1e-15;
// Replaces a denominator that comes too close to zero in the continued fraction.
constexpr double kTiny = 1e-300;
constexpr int kMaxIterations = 100000;

// e^-x x^a / Γ(a), in logs so that large a and x do not overflow.
double prefactor(double a, double x) { return std::exp(-x + a * std::log(x) - std::lgamma(a)); }

// P(a, x) by its series; converges fast for x < a + 1.
double lowerSeries(double a, double x) {
    // Each term is the last one times x / (a + i). For a = 1 and x = 1 the terms 1, 1/2, 1/6 add
    // up to e - 1, and the prefactor 1/e makes that 0.632.
    double ap = a, term = 1.0 / a, sum = term;
    for (int i = 0; i < kMaxIterations; ++i) {
        ap += 1;
        term *= x / ap;
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kEps) break;
    }
    return sum * prefactor(a, x);
}

// Q(a, x) by its continued fraction (modified Lentz); for x >= a + 1.
double upperFraction(double a, double x) {
    // With x >= a + 1 the first b is at least 2, so 1 / b is finite. The huge starting c makes an
    // / c negligible in the first step.
    double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
    for (int i = 1; i < kMaxIterations; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kEps) break;
    }
    return h * prefactor(a, x);
}

void checkArguments(double a, double x) {
    // Written as negated comparisons so that NaN is rejected too.
    if (!(a > 0) || !(x >= 0)) throw std::domain_error("incomplete gamma needs a > 0 and x >= 0");
}

}  // namespace

double gammaP(double a, double x) {
    checkArguments(a, x);
    if (x == 0) return 0;
    return x < a + 1 ? lowerSeries(a, x) : 1 - upperFraction(a, x);
}

double gammaQ(double a, double x) {
    checkArguments(a, x);
    if (x == 0) return 1;
    // A small upper tail comes directly from the fraction: for a = 1 and x = 100 it is about
    // 4e-44, which 1 - P would round to 0.
    return x < a + 1 ? 1 - lowerSeries(a, x) : upperFraction(a, x);
}

double chiSquareUpper(double x, double df) { return gammaQ(df / 2, std::max(0.0, x) / 2); }
double chiSquareLower(double x, double df) { return gammaP(df / 2, std::max(0.0, x) / 2); }

double normalUpper(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

double logChoose(int n, int k) { return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0); }

double hypergeometric(int total, int drawn, int k, int h) {
    // Impossible splits give 0 before logChoose sees a negative count: with total 10, drawn 8, k 5
    // and h 2, six balls would have to come from the other five.
    if (h < 0 || h > k || h > drawn || drawn - h > total - k) return 0;
    return std::exp(logChoose(k, h) + logChoose(total - k, drawn - h) - logChoose(total, drawn));
}

Result chiSquare(std::string name, double x, double df) {
    // Doubling the smaller tail makes the test two-sided, so a fit that is too close also gets a
    // low p: tails of 0.03 and 0.97 give 0.06.
    const double tail = std::min(chiSquareUpper(x, df), chiSquareLower(x, df));
    return {std::move(name), x, df, std::min(1.0, 2 * tail)};
}

Result normal(std::string name, double z) {
    return {std::move(name), z, 0, std::min(1.0, 2 * normalUpper(std::fabs(z)))};
}

// Merges neighbouring cells until each expects at least minExpected. Expected counts 2, 3, 6, 1
// with a minimum of 5 become 5 and 7, leaving one degree of freedom. probs needs an entry for each
// observed cell.
Pooled pooledChiSquare(const std::vector<double>& observed, const std::vector<double>& probs, double minExpected) {
    double n = 0;
    for (double o : observed) n += o;
    std::vector<std::pair<double, double>> cells;  // observed, expected
    std::pair<double, double> open{0, 0};
    for (std::size_t i = 0; i < observed.size(); ++i) {
        open.first += observed[i];
        open.second += n * probs[i];
        if (open.second >= minExpected) {
            cells.push_back(open);
            open = {0, 0};
        }
    }
    // The remainder joins the last full cell so that no count is lost; if no cell was filled, it
    // stands alone and df is 0.
    if (open.second > 0 || open.first > 0) {
        if (cells.empty()) {
            cells.push_back(open);
        } else {
            cells.back().first += open.first;
            cells.back().second += open.second;
        }
    }
    Pooled out;
    for (const auto& [o, e] : cells) out.x += (o - e) * (o - e) / e;
    out.df = static_cast<int>(cells.size()) - 1;
    return out;
}

// ---- k-subsets ---------------------------------------------------------------

SubsetTally::SubsetTally(int n, int k)
    : n_(n), k_(k), single_(static_cast<std::size_t>(n + 1)), pair_(static_cast<std::size_t>((n + 1) * (n + 1))) {
    // Outside these bounds lambda2 in pairsX() would be zero or its divisors could vanish.
    if (n < 4 || k < 2 || k > n - 2) throw std::invalid_argument("subset tally needs 2 <= k <= n - 2");
}

// Expects k distinct numbers from 1 to n and does not check them. Sorting puts the smaller number
// first, so each pair has one slot: for n = 80, the pair 3 and 7 is at 3 * 81 + 7 = 250.
void SubsetTally::add(const int* numbers) {
    ++sets_;
    sorted_.assign(numbers, numbers + k_);
    std::sort(sorted_.begin(), sorted_.end());
    const auto stride = static_cast<std::size_t>(n_ + 1);
    for (std::size_t a = 0; a < sorted_.size(); ++a) {
        const auto i = static_cast<std::size_t>(sorted_[a]);
        ++single_[i];
        for (std::size_t b = a + 1; b < sorted_.size(); ++b) ++pair_[i * stride + static_cast<std::size_t>(sorted_[b])];
    }
}

// Needs at least one added set, since the scale is proportional to their count.
double SubsetTally::numbersX() const {
    const double g = static_cast<double>(sets_), n = n_, p = k_ / n;
    // Var of one number's indicator is p(1-p); the sum of all k is fixed,
    // which puts the variance on n-1 directions, each with n/(n-1) of it.
    const double scale = g * p * (1 - p) * n / (n - 1);
    double x = 0;
    for (int i = 1; i <= n_; ++i) {
        const double d = static_cast<double>(single_[static_cast<std::size_t>(i)]) - g * p;
        x += d * d;
    }
    return x / scale;
}

double SubsetTally::pairsX() const {
    const double g = static_cast<double>(sets_), n = n_, k = k_;
    // Chances that two, three or four given numbers are all in one set; for 20 out of 80, pi2 is
    // 380 / 6320, about 0.06.
    const double pi2 = k * (k - 1) / (n * (n - 1)), pi3 = pi2 * (k - 2) / (n - 2), pi4 = pi3 * (k - 3) / (n - 3);
    // Pair-indicator covariances: same pair, pairs sharing one number, disjoint pairs.
    const double c0 = pi2 * (1 - pi2), c1 = pi3 - pi2 * pi2, c2 = pi4 - pi2 * pi2;
    const double lambda2 = c0 - 2 * c1 + c2;  // eigenvalue on the pure-pair space
    std::vector<double> rowSum(static_cast<std::size_t>(n_ + 1), 0.0);
    double all = 0;
    for (int i = 1; i <= n_; ++i)
        for (int j = i + 1; j <= n_; ++j) {
            const double d = static_cast<double>(pair_[static_cast<std::size_t>(i * (n_ + 1) + j)]) - g * pi2;
            all += d * d;
            rowSum[static_cast<std::size_t>(i)] += d;
            rowSum[static_cast<std::size_t>(j)] += d;
        }
    // The part explained by the numbers' own counts: sum of row sums² / (n-2).
    double byNumbers = 0;
    for (int i = 1; i <= n_; ++i)
        byNumbers += rowSum[static_cast<std::size_t>(i)] * rowSum[static_cast<std::size_t>(i)];
    // No term for the overall mean is needed, because each set adds the same number of pairs and
    // the deviations sum to zero.
    byNumbers /= n - 2;
    return (all - byNumbers) / (g * lambda2);
}

Result SubsetTally::numbers() const { return chiSquare("numbers", numbersX(), n_ - 1); }

Result SubsetTally::pairs() const { return chiSquare("pairs beyond numbers", pairsX(), n_ * (n_ - 3) / 2.0); }

// The two parts add up, and so do their degrees of freedom: for n = 80, 79 + 3080 = 3159.
Result SubsetTally::allPairs() const { return chiSquare("all pairs", numbersX() + pairsX(), n_ * (n_ - 1) / 2.0 - 1); }

// Treats pairs as separate cells and ignores their covariances, so it returns the bare statistic
// without a p-value.
double SubsetTally::plainPearsonPairs() const {
    const double g = static_cast<double>(sets_), n = n_, k = k_;
    const double e = g * k * (k - 1) / (n * (n - 1));
    double x = 0;
    for (int i = 1; i <= n_; ++i)
        for (int j = i + 1; j <= n_; ++j) {
            const double d = static_cast<double>(pair_[static_cast<std::size_t>(i * (n_ + 1) + j)]) - e;
            x += d * d / e;
        }
    return x;
}

}  // namespace stats
