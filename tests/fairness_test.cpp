// Statistical fairness of the draw and of quick pick, tested the way a
// gaming laboratory tests a keno draw, and the return to player of the pay
// table. Every test runs the real generator with fixed seeds and, with the
// same statistics and sample size, a slightly skewed one that must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rules/choice.hpp"
#include "rules/paytable.hpp"
#include "support/harness.hpp"
#include "support/stats.hpp"

namespace {

using namespace testing_support;
using tamberlo::kBalls;
using tamberlo::kNumbers;
using Draw = std::array<int, kBalls + 1>;  // like z: slots 1..20, slot 0 unused
using Results = std::vector<stats::Result>;
using GameSource = std::function<Draw()>;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The draw exactly as Round::pickBalls runs it, one position a frame.
Draw drawGame(rt::Random& random) {
    Draw z{};
    for (int k = 1; k <= kBalls;) {
        const int p = tamberlo::chooseNumber(random, z, k - 1);
        if (p == 0) continue;  // a repeat: the same position again
        z[at(k++)] = p;
    }
    return z;
}

// Quick pick exactly as QuickPick::pickShuffle runs it; slots 1..spots.
Draw quickPick(rt::Random& random, int spots) {
    Draw z{};
    for (int pos = 1; pos <= spots;) {
        const int p = tamberlo::chooseNumber(random, z, tamberlo::kMaxSpots);
        if (p == 0) continue;
        z[at(pos++)] = p;
    }
    return z;
}

// TAMBERLO_FAIRNESS_SCALE=20 multiplies every sample for a deep manual run;
// it never shrinks them, which would blunt the skew checks.
std::int64_t scaled(std::int64_t n) {
    const char* s = std::getenv("TAMBERLO_FAIRNESS_SCALE");
    const double f = s != nullptr ? std::atof(s) : 1.0;
    return f > 1 ? static_cast<std::int64_t>(static_cast<double>(n) * f) : n;
}

// ---- End to end: the helpers are the game -----------------------------------

template <class Done>
bool runUntil(Harness& h, Done done, int limit = 5000) {
    for (int i = 0; i < limit && !done(); ++i) h.frames(1);
    return done();
}

std::set<int> markedOn(Harness& h, int k) {
    std::set<int> out;
    const auto& c = h.state().cards[at(k)];
    for (int n = 1; n <= kNumbers; ++n)
        if (c.remove[at(n)] == tamberlo::Marked) out.insert(n);
    return out;
}

TEST(fairnessHelpers, TheHelpersRepeatTheGamesOwnDrawAndQuickPick) {
    // Every game here meets repeats, and seed 2's first quick pick does too.
    for (std::uint64_t seed : {1ULL, 2ULL, 0x5EEDF00DULL}) {
        SCOPED_TRACE(seed);
        Harness::Options o;
        o.seed = seed;
        o.iniBefore = "[prefs]\nspeedpick=3\n";
        Harness h(o);
        rt::Mt64Random mirror(seed);
        // Both sources give the same next value only if the game drew
        // nothing from its source besides the choices the helpers repeat.
        auto sameStream = [&] { EXPECT_EQ(h.runtime().random().uniform(0, 1 << 30), mirror.uniform(0, 1 << 30)); };
        auto quick = [&](int spots) {
            h.press(tamberlo::KQuickPick);
            ASSERT_TRUE(runUntil(h, [&] { return h.state().quick.shuffleup != 0; }));  // starts a frame later
            ASSERT_TRUE(runUntil(h, [&] { return h.state().quick.shuffleup == 0; }));
            const Draw want = quickPick(mirror, spots);
            EXPECT_EQ(markedOn(h, 1), std::set<int>(want.begin() + 1, want.begin() + 1 + spots));
            sameStream();
        };
        auto game = [&] {
            h.press(tamberlo::KStartRoll);
            ASSERT_EQ(h.state().flow.ispicking, 1);
            // z holds the balls in draw order until the settlement.
            ASSERT_TRUE(runUntil(h, [&] { return h.state().flow.gameover == 1; }));
            EXPECT_EQ(h.state().draw.z, drawGame(mirror));
            ASSERT_TRUE(runUntil(h, [&] { return h.state().flow.ispicking == 0; }));
            sameStream();
        };
        h.enterGame();
        h.setUpCard(1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        sameStream();  // the title and the set-up draw nothing
        quick(10);
        game();
        game();
        h.setUpCard(1, 1, {1, 2, 3, 4, 5});  // the first bet press clears the result
        quick(5);
        game();
    }
}

// ---- Statistics --------------------------------------------------------------

// A fair generator may raise a false alarm in at most one run in a million
// per test; the statistics of one test share that budget equally.
constexpr double kBudget = 1e-6;
// A skew must miss its share by another factor of a million, so that it is
// caught on any seed, not by luck of this one.
constexpr double kCaught = 1e-6;

double share(const Results& r) { return kBudget / static_cast<double>(r.size()); }

void expectFair(const Results& r) {
    for (const stats::Result& s : r) EXPECT_GT(s.p, share(r)) << s.name << ": " << s.value;
}

void expectCaught(const Results& r, const std::string& name) {
    for (const stats::Result& s : r)
        if (s.name == name) {
            EXPECT_LT(s.p, share(r) * kCaught) << s.name << ": " << s.value;
            return;
        }
    ADD_FAILURE() << "no statistic " << name;
}

std::string fmtP(double p) {
    std::ostringstream o;
    o << std::setprecision(3) << p;
    return o.str();
}

// Shows fair and skewed results side by side in the test log.
void report(const std::string& title, std::int64_t samples, const Results& fair,
            const std::vector<std::pair<std::string, Results>>& skews) {
    std::ostringstream o;
    o << "[fairness] " << title << ", " << samples << " samples, each p must exceed " << fmtP(share(fair)) << "\n";
    o << std::left << std::setw(28) << "  statistic" << std::right << std::setw(7) << "df" << std::setw(12) << "fair"
      << std::setw(11) << "p";
    for (const auto& [name, r] : skews) o << std::setw(12) << name << std::setw(11) << "p";
    o << "\n" << std::fixed;
    for (std::size_t i = 0; i < fair.size(); ++i) {
        const stats::Result& f = fair[i];
        o << std::left << std::setw(28) << ("  " + f.name) << std::right << std::setw(7)
          << (f.df > 0 ? std::to_string(static_cast<int>(f.df)) : std::string("z")) << std::setw(12)
          << std::setprecision(2) << f.value << std::setw(11) << fmtP(f.p);
        for (const auto& skew : skews)
            o << std::setw(12) << std::setprecision(2) << skew.second[i].value << std::setw(11)
              << fmtP(skew.second[i].p);
        o << "\n";
    }
    std::cout << o.str() << std::flush;
    for (const stats::Result& f : fair) testing::Test::RecordProperty(f.name + " p", fmtP(f.p));
}

// A wrong tail would make every test here pass or fail for nothing, so the
// tails are checked against independent closed forms. Chi-square with even
// df 2m has the exact Poisson form
// Q(m, x/2) = P(Poisson(x/2) <= m - 1), a reference for the large-df tails.
double poissonAtMost(int m, double mean) {
    long double logTerm = -mean, sum = 0, top = logTerm;
    std::vector<long double> logs;
    for (int j = 0; j < m; ++j) {
        if (j > 0) logTerm += std::log(static_cast<long double>(mean)) - std::log(static_cast<long double>(j));
        logs.push_back(logTerm);
        top = std::max(top, logTerm);
    }
    for (long double l : logs) sum += std::exp(l - top);
    return static_cast<double>(std::exp(top) * sum);
}

// Odd df: Q(1/2, y) = erfc(sqrt y), and each step up in a adds y^a e^-y / a!.
double oddUpper(int df, double x) {
    const double y = x / 2;
    double q = std::erfc(std::sqrt(y));
    for (double a = 0.5; a < df / 2.0 - 0.25; a += 1) q += std::exp(a * std::log(y) - y - std::lgamma(a + 1));
    return q;
}

// Its complement, summed directly (no cancellation in a small lower tail).
double poissonAtLeast(int m, double mean) {
    long double sum = 0;
    for (int j = m; j < m + 20 * static_cast<int>(std::sqrt(mean)) + 100; ++j)
        sum += std::exp(static_cast<long double>(j) * std::log(static_cast<long double>(mean)) - mean -
                        std::lgamma(static_cast<long double>(j) + 1));
    return static_cast<double>(sum);
}

TEST(fairnessStats, TailProbabilitiesMatchKnownValues) {
    struct Case {
        const char* what;
        double got, want;
    };
    const Case cases[] = {
        {"chi2(1) 5% point", stats::chiSquareUpper(3.841458820694124, 1), 0.05},
        {"chi2(10) 1% point", stats::chiSquareUpper(23.209251158954356, 10), 0.01},
        {"chi2(2) far tail", stats::chiSquareUpper(60, 2), std::exp(-30.0)},
        {"chi2(4) far tail", stats::chiSquareUpper(100, 4), std::exp(-50.0) * 51},
        {"chi2(2) tiny lower tail", stats::chiSquareLower(2e-6, 2), -std::expm1(-1e-6)},
        {"chi2(1) far tail", stats::chiSquareUpper(50, 1), std::erfc(5.0)},
        {"chi2(79) far tail", stats::chiSquareUpper(150, 79), oddUpper(79, 150)},
        {"chi2(1501) far tail", stats::chiSquareUpper(1800, 1501), oddUpper(1501, 1800)},
        {"chi2(1580) centre", stats::chiSquareUpper(1580, 1580), poissonAtMost(790, 790)},
        {"chi2(1580) far tail", stats::chiSquareUpper(1900, 1580), poissonAtMost(790, 950)},
        {"chi2(3080) lower tail", stats::chiSquareLower(2700, 3080), poissonAtLeast(1540, 1350)},
        {"chi2(3080) far tail", stats::chiSquareUpper(3600, 3080), poissonAtMost(1540, 1800)},
        {"chi2(3158) far tail", stats::chiSquareUpper(4400, 3158), poissonAtMost(1579, 2200)},
        {"normal 5 sigma", stats::normalUpper(5), 2.866515718791939e-07},
        {"normal -1 sigma", stats::normalUpper(-1), 0.8413447460685429},
        {"two-sided z", stats::normal("", -5).p, 2 * 2.866515718791939e-07},
        {"two-sided low chi2", stats::chiSquare("", 2e-6, 2).p, -2 * std::expm1(-1e-6)},
        {"2 of 2 spots", stats::hypergeometric(80, 20, 2, 2), 190.0 / 3160},
        {"10 of 10 spots", stats::hypergeometric(80, 20, 10, 10), 184756 / 1646492110120.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got / c.want, 1.0, 1e-9) << c.what << ": " << c.got;
}

TEST(fairnessStats, PoolingAndThePairDecompositionAgreeWithHandSums) {
    // 50, 30 and 15 expected stand; the last 5 < 10 joins the 15.
    const stats::Pooled p = stats::pooledChiSquare({52, 28, 14, 6}, {0.5, 0.3, 0.15, 0.05}, 10);
    EXPECT_EQ(p.df, 2);
    EXPECT_NEAR(p.x, 4.0 / 50 + 4.0 / 30, 1e-12);
    // For 2-sets the pairs are the whole outcome, a plain multinomial: the
    // rescaled parts must add up to the plain Pearson sum over 3160 pairs.
    rt::Mt64Random r(7);
    stats::SubsetTally t(kNumbers, 2);
    for (int i = 0; i < 20000; ++i) t.add(quickPick(r, 2).data() + 1);
    EXPECT_NEAR(t.allPairs().value / t.plainPearsonPairs(), 1.0, 1e-9);
}

// ---- Skewed generators ----------------------------------------------------------

// Base of the skews: the real generator plus independent coins.
class Skewed : public rt::Random {
public:
    explicit Skewed(std::uint64_t s) : fair_(s), coins_(s ^ 0x9E3779B97F4A7C15ULL) {}
    void seed(std::uint64_t s) override {
        fair_.seed(s);
        coins_.seed(s ^ 0x9E3779B97F4A7C15ULL);
    }

protected:
    bool chance(double p) { return static_cast<double>(coins_() >> 11) * 0x1p-53 < p; }
    int fair(int lo, int hi) { return fair_.uniform(lo, hi); }

private:
    rt::Mt64Random fair_;
    std::mt19937_64 coins_;
};

// Balls 1 to 10 a little heavier: each comes up `excess` more often.
class HeavyBalls final : public Skewed {
public:
    // Each heavy ball then comes up with (1 + 7 * extra) / 80.
    HeavyBalls(std::uint64_t s, double excess) : Skewed(s), extra_(excess / 7) {}
    int uniform(int lo, int hi) override { return chance(extra_) ? fair(1, 10) : fair(lo, hi); }

private:
    double extra_;
};

// Now and then keeps to the half (1-40 or 41-80) of the number before.
class SameHalf final : public Skewed {
public:
    SameHalf(std::uint64_t s, double rate) : Skewed(s), rate_(rate) {}
    int uniform(int lo, int hi) override {
        int v = fair(lo, hi);
        // Moving by 40 keeps every number exactly as frequent.
        if (last_ != 0 && (v > 40) != (last_ > 40) && chance(rate_)) v += v > 40 ? -40 : 40;
        return last_ = v;
    }

private:
    double rate_;
    int last_ = 0;
};

// Now and then gives the number after the one before.
class Neighbour final : public Skewed {
public:
    Neighbour(std::uint64_t s, double rate) : Skewed(s), rate_(rate) {}
    int uniform(int lo, int hi) override {
        const int v = last_ != 0 && chance(rate_) ? last_ % kNumbers + 1 : fair(lo, hi);
        return last_ = v;
    }

private:
    double rate_;
    int last_ = 0;
};

// Now and then starts a game with a ball chosen from the last game.
class LeansOnLastGame final : public Skewed {
public:
    LeansOnLastGame(std::uint64_t s, double rate) : Skewed(s), rate_(rate) {}
    void gameStarts(int ball) {
        ball_ = ball;
        starting_ = true;
    }
    int uniform(int lo, int hi) override {
        const int v = fair(lo, hi);
        if (!starting_) return v;
        starting_ = false;  // the first choice of a game is never a repeat
        return ball_ != 0 && chance(rate_) ? ball_ : v;
    }

private:
    double rate_;
    int ball_ = 0;
    bool starting_ = false;
};

// Games of `lean`, each told which ball of the last game to lean on (0: none).
GameSource leaning(LeansOnLastGame& lean, int (*ball)(const Draw& last)) {
    return [&lean, ball, last = Draw{}]() mutable {
        lean.gameStarts(last[1] == 0 ? 0 : ball(last));
        return last = drawGame(lean);
    };
}

GameSource gamesFrom(rt::Random& r) {
    return [&r] { return drawGame(r); };
}

// ---- The draw --------------------------------------------------------------------

constexpr double kN = kNumbers, kK = kBalls;
constexpr double kP = kK / kN;  // a number's chance to be drawn in a game
// Pooled cells expect at least this many, so the chi-square law holds out
// to the 1e-7 tails used here (with 5 it would not).
constexpr double kMinExpected = 1000;

// Every number at every position, and every number overall.
Results frequency(const GameSource& next, std::int64_t games) {
    std::vector<std::array<std::int64_t, kNumbers + 1>> count(kBalls + 1);
    for (std::int64_t g = 0; g < games; ++g) {
        const Draw z = next();
        for (int pos = 1; pos <= kBalls; ++pos) ++count[at(pos)][at(z[at(pos)])];
    }
    // Positions of one game never repeat a number, so the 80 x 20 Pearson
    // sum splits into an overall part, (1-p)n/(n-1) times chi-square(79),
    // and a position-by-number part, n/(n-1) times chi-square(1501).
    const double e = static_cast<double>(games) / kN;
    double overall = 0, interaction = 0;
    for (int i = 1; i <= kNumbers; ++i) {
        double total = 0;
        for (int pos = 1; pos <= kBalls; ++pos) total += static_cast<double>(count[at(pos)][at(i)]);
        const double mean = total / kK;
        overall += (total - kK * e) * (total - kK * e) / (kK * e);
        for (int pos = 1; pos <= kBalls; ++pos) {
            const double d = static_cast<double>(count[at(pos)][at(i)]) - mean;
            interaction += d * d / e;
        }
    }
    const double numbers = overall / ((1 - kP) * kN / (kN - 1));
    const double table = numbers + interaction * (kN - 1) / kN;
    return {stats::chiSquare("numbers x positions", table, (kN - 1) * kK),
            stats::chiSquare("numbers overall", numbers, kN - 1)};
}

// Given the set drawn, every order is equally likely: runs above/below the
// median (Wald-Wolfowitz, conditional on each game's split) and runs up/down.
Results runs(const GameSource& next, std::int64_t games) {
    const double n = kK;
    double ww = 0, wwMean = 0, wwVar = 0, ud = 0;
    for (std::int64_t g = 0; g < games; ++g) {
        const Draw z = next();
        int high = 0, r = 1, turns = 1;
        for (int pos = 1; pos <= kBalls; ++pos) {
            high += z[at(pos)] > kNumbers / 2;
            if (pos > 1 && (z[at(pos)] > kNumbers / 2) != (z[at(pos - 1)] > kNumbers / 2)) ++r;
            if (pos > 2 && (z[at(pos)] > z[at(pos - 1)]) != (z[at(pos - 1)] > z[at(pos - 2)])) ++turns;
        }
        const double a = high, b = n - high;
        ww += r;
        wwMean += 1 + 2 * a * b / n;
        wwVar += 2 * a * b * (2 * a * b - n) / (n * n * (n - 1));
        ud += turns;
    }
    const double gs = static_cast<double>(games);
    const double udMean = (2 * n - 1) / 3, udVar = (16 * n - 29) / 90;  // a random order of n distinct values
    return {stats::normal("runs above/below median", (ww - wwMean) / std::sqrt(wwVar)),
            stats::normal("runs up/down", (ud - gs * udMean) / std::sqrt(gs * udVar))};
}

// The numbers of one game: pairs co-occur no more than chance allows, and
// neighbouring positions carry the exact correlation of drawing without
// replacement, -1/79.
Results withinGame(const GameSource& next, std::int64_t games) {
    stats::SubsetTally tally(kNumbers, kBalls);
    const double mid = (kN + 1) / 2;
    double sum = 0, sum2 = 0;
    for (std::int64_t g = 0; g < games; ++g) {
        const Draw z = next();
        tally.add(z.data() + 1);
        double s = 0;
        for (int pos = 1; pos < kBalls; ++pos) s += (z[at(pos)] - mid) * (z[at(pos + 1)] - mid);
        sum += s;
        sum2 += s * s;
    }
    const double gs = static_cast<double>(games);
    const double expected = (kK - 1) * -((kN * kN - 1) / 12) / (kN - 1);
    const double mean = sum / gs, var = sum2 / gs - mean * mean;  // sample variance: fine at this size
    return {tally.pairs(), stats::normal("neighbouring positions", (mean - expected) / std::sqrt(var / gs))};
}

// Consecutive games: the overlap of their sets follows the hypergeometric
// law (mean 5), no number's presence carries over to the next game, and no
// position tends to repeat its ball. Each game-to-game figure is independent
// of the ones before, so their sums are sums of independent terms.
Results serial(const GameSource& next, std::int64_t games) {
    std::vector<double> overlaps(kBalls + 1, 0.0);
    std::array<double, kNumbers + 1> both{}, first{}, second{};  // per number, over the game pairs
    std::array<bool, kNumbers + 1> before{};
    double samePlace = 0;
    Draw z = next();
    for (int pos = 1; pos <= kBalls; ++pos) before[at(z[at(pos)])] = true;
    for (std::int64_t g = 1; g < games; ++g) {
        const Draw last = z;
        z = next();
        std::array<bool, kNumbers + 1> now{};
        int o = 0;
        for (int pos = 1; pos <= kBalls; ++pos) {
            const int i = z[at(pos)];
            now[at(i)] = true;
            samePlace += i == last[at(pos)];
            second[at(i)] += 1;
            if (before[at(i)]) {
                ++o;
                both[at(i)] += 1;
            }
        }
        for (int i = 1; i <= kNumbers; ++i) first[at(i)] += before[at(i)];
        overlaps[at(o)] += 1;
        before = now;
    }
    const double m = static_cast<double>(games - 1);
    std::vector<double> law;
    for (int h = 0; h <= kBalls; ++h) law.push_back(stats::hypergeometric(kNumbers, kBalls, kBalls, h));
    const stats::Pooled fit = stats::pooledChiSquare(overlaps, law, kMinExpected);
    double total = 0;
    for (int h = 0; h <= kBalls; ++h) total += h * overlaps[at(h)];
    const double mean = kK * kP, var = kK * kP * (1 - kP) * (kN - kK) / (kN - 1);
    // Lag-1 cross products per number, u_i = sum (x - p)(x' - p). Their sum
    // is the overlap's; what is left, scaled by its exact variance, is
    // chi-square(79).
    std::array<double, kNumbers + 1> u{};
    double uMean = 0;
    for (int i = 1; i <= kNumbers; ++i) {
        u[at(i)] = both[at(i)] - kP * (first[at(i)] + second[at(i)]) + m * kP * kP;
        uMean += u[at(i)] / kN;
    }
    double spread = 0;
    for (int i = 1; i <= kNumbers; ++i) spread += (u[at(i)] - uMean) * (u[at(i)] - uMean);
    const double s2 = kP * (1 - kP);
    spread /= m * s2 * s2 * (1 - 1 / ((kN - 1) * (kN - 1)));
    // Same ball at the same position: 1/80 at each, and two positions match
    // together with 1/(80*79).
    const double placeMean = kK / kN;
    const double placeVar = kK / kN * (1 - 1 / kN) + kK * (kK - 1) * (1 / (kN * (kN - 1)) - 1 / (kN * kN));
    return {stats::chiSquare("overlap law", fit.x, fit.df),
            stats::normal("mean overlap", (total - m * mean) / std::sqrt(m * var)),
            stats::chiSquare("per-number lag 1", spread, kN - 1),
            stats::normal("same ball, same position", (samePlace - m * placeMean) / std::sqrt(m * placeVar))};
}

// Hits of the k-spot card 1..k, k = 2..10 (by symmetry any card would do;
// these are the ones the heavy balls weigh on).
Results hits(const GameSource& next, std::int64_t games) {
    std::vector<std::vector<double>> count(11, std::vector<double>(11, 0.0));
    for (std::int64_t g = 0; g < games; ++g) {
        const Draw z = next();
        std::array<int, 11> low{};  // low[k]: balls <= k
        for (int pos = 1; pos <= kBalls; ++pos)
            if (z[at(pos)] <= 10) ++low[at(z[at(pos)])];
        int h = 0;
        for (int k = 1; k <= 10; ++k) {
            h += low[at(k)];
            if (k >= 2) count[at(k)][at(h)] += 1;
        }
    }
    Results out;
    for (int k = 2; k <= 10; ++k) {
        std::vector<double> law;
        for (int h = 0; h <= 10; ++h) law.push_back(stats::hypergeometric(kNumbers, kBalls, k, h));
        const stats::Pooled fit = stats::pooledChiSquare(count[at(k)], law, kMinExpected);
        out.push_back(stats::chiSquare(std::to_string(k) + " spots", fit.x, fit.df));
    }
    return out;
}

// Games per draw statistic: enough that a 4% heavier ball, a lean of 1 or
// 2 in 100 on neighbours or on order, or of a few in 100 on a ball of the
// last game is caught far below the threshold.
const std::int64_t kGames = scaled(250000);

// One statistic of the draw: the real generator must pass it, and one
// slightly skewed generator, run on the same seed and sample, must fail
// the named parts of it.
struct DrawCheck {
    const char* name;
    const char* title;
    Results (*statistic)(const GameSource&, std::int64_t games);
    std::uint64_t seed;
    const char* skewName;
    std::function<std::unique_ptr<rt::Random>(std::uint64_t seed)> skew;
    std::vector<std::string> caught;
};

// Test names and messages show the check's name.
void PrintTo(const DrawCheck& c, std::ostream* os) { *os << c.name; }

template <class Skew>
std::function<std::unique_ptr<rt::Random>(std::uint64_t)> skewed(double amount) {
    return [amount](std::uint64_t seed) { return std::make_unique<Skew>(seed, amount); };
}

std::vector<std::string> spotCounts() {
    std::vector<std::string> out;
    for (int k = 2; k <= tamberlo::kMaxSpots; ++k) out.push_back(std::to_string(k) + " spots");
    return out;
}

const DrawCheck kDrawChecks[] = {
    {"EveryNumberIsEquallyLikelyAtEveryPosition", "draw frequency", frequency, 101, "heavy 4%",
     skewed<HeavyBalls>(0.04), {"numbers x positions", "numbers overall"}},
    {"TheOrderOfTheDrawHasNoRuns", "draw order", runs, 202, "half 2%", skewed<SameHalf>(0.02),
     {"runs above/below median", "runs up/down"}},
    {"TheNumbersOfOneGameAreIndependent", "numbers within a game", withinGame, 303, "next 1%",
     skewed<Neighbour>(0.01), {"pairs beyond numbers", "neighbouring positions"}},
    {"HitsFollowTheHypergeometricLawForTwoToTenSpots", "hits of k-spot cards", hits, 505, "heavy 4%",
     skewed<HeavyBalls>(0.04), spotCounts()},
};

class DrawStatistic : public ::testing::TestWithParam<DrawCheck> {};

TEST_P(DrawStatistic, PassesAndItsSkewFails) {
    const DrawCheck& c = GetParam();
    rt::Mt64Random fair(c.seed);
    const std::unique_ptr<rt::Random> skew = c.skew(c.seed);
    const Results f = c.statistic(gamesFrom(fair), kGames);
    const Results s = c.statistic(gamesFrom(*skew), kGames);
    report(c.title, kGames, f, {{c.skewName, s}});
    expectFair(f);
    for (const std::string& name : c.caught) expectCaught(s, name);
}

INSTANTIATE_TEST_SUITE_P(fairness, DrawStatistic, ::testing::ValuesIn(kDrawChecks),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(fairnessDraw, ConsecutiveGamesAreIndependent) {
    rt::Mt64Random fair(404);
    LeansOnLastGame first(404, 0.08), sticky(404, 0.04);
    const Results f = serial(gamesFrom(fair), kGames);
    // The last game's first ball, or ball 1 when the last game drew it.
    const Results s = serial(leaning(first, [](const Draw& last) { return last[1]; }), kGames);
    const Results t = serial(
        leaning(sticky,
                [](const Draw& last) { return std::find(last.begin() + 1, last.end(), 1) != last.end() ? 1 : 0; }),
        kGames);
    report("consecutive games", kGames, f, {{"first 8%", s}, {"ball 1 4%", t}});
    expectFair(f);
    expectCaught(s, "overlap law");
    expectCaught(s, "mean overlap");
    expectCaught(s, "same ball, same position");
    expectCaught(t, "per-number lag 1");
}

// ---- Quick pick ---------------------------------------------------------------------

Results quickPicks(rt::Random& r, int spots, std::int64_t sets) {
    stats::SubsetTally tally(kNumbers, spots);
    for (std::int64_t i = 0; i < sets; ++i) tally.add(quickPick(r, spots).data() + 1);
    Results out{tally.numbers(), tally.pairs(), tally.allPairs()};
    for (stats::Result& s : out) s.name = std::to_string(spots) + ": " + s.name;
    return out;
}

TEST(fairnessQuickPick, EveryCardIsEquallyLikely) {
    // Sets per size: every one of the 3160 pairs expects over 600, and the
    // larger sets see enough numbers.
    const std::vector<std::pair<int, std::int64_t>> sizes = {
        {2, scaled(2000000)}, {5, scaled(300000)}, {10, scaled(150000)}};
    Results f, heavy, next;
    std::int64_t total = 0;
    for (const auto& [spots, sets] : sizes) {
        const std::uint64_t seed = 600 + static_cast<std::uint64_t>(spots);
        rt::Mt64Random fair(seed);
        HeavyBalls h(seed, 0.04);
        Neighbour n(seed, 0.01);
        const Results rf = quickPicks(fair, spots, sets), rh = quickPicks(h, spots, sets),
                      rn = quickPicks(n, spots, sets);
        f.insert(f.end(), rf.begin(), rf.end());
        heavy.insert(heavy.end(), rh.begin(), rh.end());
        next.insert(next.end(), rn.begin(), rn.end());
        total += sets;
    }
    report("quick pick (spots: statistic)", total, f, {{"heavy 4%", heavy}, {"next 1%", next}});
    expectFair(f);
    for (const auto& size : sizes) {
        const std::string n = std::to_string(size.first) + ": ";
        expectCaught(heavy, n + "numbers");
        expectCaught(next, n + "pairs beyond numbers");
        expectCaught(next, n + "all pairs");
    }
}

// ---- Return to player ------------------------------------------------------------------

double hitChance(int k, int h) { return stats::hypergeometric(kNumbers, kBalls, k, h); }

// The game's own figure.
double exactReturn(int k) { return tamberlo::paytable::returnToPlayer(k); }

// One card's payout per credit: its variance, and the covariance of two
// disjoint cards in the same game (both hit counts from one draw).
struct Spread {
    double var = 0, cov = 0;
};

Spread payoutSpread(int k) {
    const double mean = exactReturn(k);
    double second = 0, joint = 0;
    for (int a = 0; a <= k; ++a) {
        const int ma = tamberlo::paytable::multiplier(k, a);
        second += hitChance(k, a) * ma * ma;
        for (int b = 0; b <= k && a + b <= kBalls; ++b) {
            const double p =
                std::exp(stats::logChoose(k, a) + stats::logChoose(k, b) +
                         stats::logChoose(kNumbers - 2 * k, kBalls - a - b) - stats::logChoose(kNumbers, kBalls));
            joint += p * ma * tamberlo::paytable::multiplier(k, b);
        }
    }
    return {second - mean * mean, joint - mean * mean};
}

TEST(fairnessReturn, MeasuredReturnToPlayerMatchesThePayTable) {
    // Exact RTP in percent for 2..10 spots, from the pay table and the
    // hypergeometric law (computed once; 2 and 10 spots are the known figures).
    const double table[] = {90.1899, 91.5774, 92.0279, 91.9302, 92.6681, 92.4432, 92.3105, 92.0014, 92.5511};
    for (int k = 2; k <= 10; ++k) {
        double total = 0, independent = 0;
        for (int h = 0; h <= k; ++h) {
            total += tamberlo::paytable::hitChance(k, h);
            EXPECT_NEAR(tamberlo::paytable::hitChance(k, h) / hitChance(k, h), 1.0, 1e-12) << k << " " << h;
            independent += hitChance(k, h) * tamberlo::paytable::multiplier(k, h);
        }
        EXPECT_NEAR(total, 1.0, 1e-12) << k;
        EXPECT_NEAR(exactReturn(k) / independent, 1.0, 1e-12) << k;
        EXPECT_NEAR(100 * exactReturn(k), table[k - 2], 0.00005) << k;
    }
    EXPECT_NEAR(100 * exactReturn(2), 90.19, 0.005);
    EXPECT_NEAR(100 * exactReturn(10), 92.55, 0.005);

    // Every game plays the disjoint k-spot cards 1..k, k+1..2k, ... for every
    // k; many cards per game cut the variance the top prizes bring.
    std::array<int, 11> perGame{};
    // cardOf[k][n]: the k-spot card holding n; the slot after the last
    // card collects the numbers on none.
    std::array<std::array<int, kNumbers + 1>, 11> cardOf{};
    for (int k = 2; k <= 10; ++k) {
        perGame[at(k)] = kNumbers / k;
        for (int n = 1; n <= kNumbers; ++n) cardOf[at(k)][at(n)] = std::min((n - 1) / k, perGame[at(k)]);
    }
    const std::int64_t games = scaled(1000000);
    rt::Mt64Random random(909);
    std::array<std::int64_t, 11> paid{};
    std::array<std::array<int, kNumbers / 2 + 1>, 11> hit{};
    for (std::int64_t g = 0; g < games; ++g) {
        const Draw z = drawGame(random);
        for (int pos = 1; pos <= kBalls; ++pos)
            for (int k = 2; k <= 10; ++k) ++hit[at(k)][at(cardOf[at(k)][at(z[at(pos)])])];
        for (int k = 2; k <= 10; ++k) {
            for (int c = 0; c < perGame[at(k)]; ++c)
                paid[at(k)] += tamberlo::paytable::multiplier(k, hit[at(k)][at(c)]);
            hit[at(k)].fill(0);
        }
    }

    // Tolerance: 6 standard errors of the per-game mean payout (exact
    // variance and covariance, not estimated from the heavy-tailed sample).
    // The normal tail there is 2e-9 per spot count; the top prizes skew the
    // mean (skewness up to 0.06 at a million games), which at 6 SE at most about
    // triples the upper tail (Edgeworth), so the nine checks together stay
    // far below one false alarm in a million.
    constexpr double kTolerance = 6;
    std::ostringstream o;
    o << "[fairness] return to player, " << games << " games\n"
      << "  spots cards/game   exact RTP  measured RTP   std error      z\n"
      << std::fixed;
    for (int k = 2; k <= 10; ++k) {
        const double m = perGame[at(k)];
        const Spread sp = payoutSpread(k);
        const double se = std::sqrt((sp.var + (m - 1) * sp.cov) / m / static_cast<double>(games));
        const double measured = static_cast<double>(paid[at(k)]) / (static_cast<double>(games) * m);
        const double z = (measured - exactReturn(k)) / se;
        EXPECT_LT(std::fabs(z), kTolerance) << k << " spots: measured " << measured << ", exact " << exactReturn(k);
        o << std::setw(7) << k << std::setw(11) << static_cast<int>(m) << std::setprecision(4) << std::setw(11)
          << 100 * exactReturn(k) << "%" << std::setw(13) << 100 * measured << "%" << std::setw(11) << 100 * se << "%"
          << std::setprecision(2) << std::setw(7) << z << "\n";
        std::ostringstream v;
        v << std::fixed << std::setprecision(4) << "exact " << 100 * exactReturn(k) << "% measured " << 100 * measured
          << "% se " << 100 * se << "%";
        RecordProperty("rtp " + std::to_string(k) + " spots", v.str());
    }
    std::cout << o.str() << std::flush;
}

}  // namespace
