// Tail probabilities and goodness-of-fit statistics for the fairness tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stats {

// Regularised incomplete gamma functions: P(a, x) and Q(a, x) = 1 - P(a, x),
// each computed directly so that tiny tails keep their precision.
double gammaP(double a, double x);
double gammaQ(double a, double x);

// Chi-square with df degrees of freedom: P(X >= x) and P(X <= x).
double chiSquareUpper(double x, double df);
double chiSquareLower(double x, double df);

// Standard normal: P(Z >= z).
double normalUpper(double z);

double logChoose(int n, int k);
// P(h of the k marked numbers are among the `drawn` of `total`).
double hypergeometric(int total, int drawn, int k, int h);

// One statistic and its two-sided p-value.
struct Result {
    std::string name;
    double value = 0;  // chi-square or z
    double df = 0;     // 0: a standard normal z
    double p = 1;
};

// A chi-square is two-sided: a fit too good to be true (a balancing or
// cycling source, or a statistic scaled wrongly) is as doubtful as a bad one.
Result chiSquare(std::string name, double x, double df);
Result normal(std::string name, double z);

// Pearson chi-square of counts against cell probabilities after merging
// neighbouring cells until each expects at least `minExpected`.
struct Pooled {
    double x = 0;
    int df = 0;
};
Pooled pooledChiSquare(const std::vector<double>& observed, const std::vector<double>& probs, double minExpected);

// Counts of the numbers and of the pairs of numbers in uniform random
// k-subsets of 1..n. Their covariances are not multinomial ones, so the
// plain Pearson sums are not chi-square; these are rescaled on the
// eigenspaces of the pair (Johnson) scheme, which makes them exactly
// chi-square in the limit.
class SubsetTally {
public:
    SubsetTally(int n, int k);
    // `numbers` holds k distinct values from 1 to n.
    void add(const int* numbers);
    std::int64_t sets() const { return sets_; }

    Result numbers() const;   // per-number frequency, n - 1 df
    Result pairs() const;     // pair co-occurrence beyond the numbers' own, n(n-3)/2 df
    Result allPairs() const;  // both together, n(n-1)/2 - 1 df
    double plainPearsonPairs() const;

private:
    double numbersX() const;
    double pairsX() const;
    int n_, k_;
    std::int64_t sets_ = 0;
    std::vector<std::int64_t> single_;  // [i]
    std::vector<std::int64_t> pair_;    // [i * (n + 1) + j], i < j
    std::vector<int> sorted_;
};

}  // namespace stats
