// The game's sounds: format, length, level, clean edges, the music's loop
// join, how they stack in play, and the synth toolkit under them. Every
// suite name carries "sounds" so that `ctest -R sounds` picks them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/sounds.hpp"
#include "runtime/synth.hpp"

namespace {

namespace snd = tamberlo::sound;
namespace sy = rt::synth;

constexpr int kRate = 44100;
constexpr int kMinus1Dbfs = 29204;  // 32767 * 10^(-1/20), rounded
// This is 735 stereo frames. The sample vectors hold left and right values in turn, so it must be
// doubled before it is used as an index into them.
constexpr std::size_t kFrameSamples = kRate / 60;  // one game frame of audio

std::size_t frames(const snd::Pcm& p) { return p.samples.size() / 2; }

int peakOf(const std::vector<std::int16_t>& s) {
    int p = 0;
    // Widened to int before taking the absolute value, because 32768, the size of the lowest
    // sample, does not fit into 16 bits. An empty vector gives 0.
    for (std::int16_t x : s) p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

// Full scale, 32767, is 0 dB and half of it about -6. The small floor keeps silence at a finite,
// very low level, since the logarithm of zero is minus infinity.
double dbfs(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9) / 32767.0); }

// Position and length are in stereo frames, and both channels go into one average. The caller must
// keep the stretch inside the sound and its length above zero, since neither is checked here.
double rmsOf(const snd::Pcm& p, std::size_t from, std::size_t count) {
    double e = 0;
    for (std::size_t i = 2 * from; i < 2 * (from + count); ++i) e += static_cast<double>(p.samples[i]) * p.samples[i];
    return std::sqrt(e / static_cast<double>(2 * count));
}

// The loudest 50 ms stretch (the whole sound when it is shorter).
double loudestRms(const snd::Pcm& p) {
    // The window is 2205 frames and moves on by 64, so the result can miss the exact loudest
    // position by a few frames, which hardly matters for a level. A shorter sound makes the window
    // its full length and is measured once.
    std::size_t w = std::min<std::size_t>(frames(p), kRate / 20);
    double best = 0;
    for (std::size_t at = 0; at + w <= frames(p); at += 64) best = std::max(best, rmsOf(p, at, w));
    return best;
}

// Several copies of `p` started at the given frames, summed without clamping.
std::vector<int> overlay(const snd::Pcm& p, const std::vector<std::size_t>& starts) {
    // At least one start is required, as the largest is dereferenced. The buffer runs to the end
    // of the latest copy: starts 0 and 735 with a sound of 1000 frames need 1735 frames, or 3470
    // values.
    std::size_t last = *std::max_element(starts.begin(), starts.end());
    std::vector<int> sum(2 * (last + frames(p)), 0);
    for (std::size_t s : starts) {
        // The start is doubled because it counts frames, which also keeps left on left and right
        // on right.
        for (std::size_t i = 0; i < p.samples.size(); ++i) sum[2 * s + i] += p.samples[i];
    }
    return sum;
}

// Works on the unclamped sums from overlay(), so a mix that would overflow 16 bits shows its true
// peak, above 32767, instead of being cut to a passing value.
int peakOf(const std::vector<int>& s) {
    int p = 0;
    for (int x : s) p = std::max(p, std::abs(x));
    return p;
}

// ---- Every effect ---------------------------------------------------------

struct EffectCase {
    // Serves both as the name passed to synthesize() and as the ending of the test's name, so it
    // must be made of characters that GoogleTest allows there.
    const char* name;
    double minSeconds, maxSeconds;
};

constexpr EffectCase kEffects[] = {
    {"MenuSelect", 0.025, 0.060}, {"Dong", 0.18, 0.35}, {"Ding", 0.22, 0.42},
    {"Win", 0.010, 0.040},        {"BigWin", 1.2, 1.9}, {"Lose", 0.45, 0.80},
};

// Keeps the test list readable (and free of addresses).
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class Effect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(Effect, IsStereoInItsLengthUnderMinusOneDbfsWithSilentEdges) {
    const EffectCase& c = GetParam();
    snd::Pcm p = snd::synthesize(c.name);
    // Stops the test here for an unknown name, whose sound is empty; the edge checks and the
    // averages below need samples to work on.
    ASSERT_FALSE(p.samples.empty());
    EXPECT_EQ(p.rate, kRate);
    EXPECT_EQ(p.channels, 2);
    ASSERT_EQ(p.samples.size() % 2, 0u);
    EXPECT_GE(p.seconds(), c.minSeconds);
    EXPECT_LE(p.seconds(), c.maxSeconds);

    int peak = peakOf(p.samples);
    EXPECT_LE(peak, kMinus1Dbfs);
    // Together with the upper limit this keeps the peak between about 8231 and 29204.
    EXPECT_GE(dbfs(peak), -12.0) << "too quiet to sit above the music";

    // Fades at both ends: nothing jumps in or out.
    for (std::size_t i = 0; i < 8; ++i) {
        // The index runs over single values, so eight of them are the first four stereo frames.
        // The limit of 64 is about 0.2 percent of full scale.
        EXPECT_LE(std::abs(p.samples[i]), 64) << "start sample " << i;
        EXPECT_LE(std::abs(p.samples[p.samples.size() - 1 - i]), 64) << "end sample " << i;
    }

    // No offset, and both sides carry the sound.
    double sumL = 0, sumR = 0;
    int peakL = 0, peakR = 0;
    for (std::size_t i = 0; i < frames(p); ++i) {
        sumL += p.samples[2 * i];
        sumR += p.samples[2 * i + 1];
        peakL = std::max(peakL, std::abs(static_cast<int>(p.samples[2 * i])));
        peakR = std::max(peakR, std::abs(static_cast<int>(p.samples[2 * i + 1])));
    }
    // The mean of each channel should be near zero; the allowance is about 65 steps. The sides are
    // averaged separately because opposite offsets would cancel in a common mean.
    EXPECT_LE(std::abs(sumL / static_cast<double>(frames(p))), 0.002 * 32767);
    EXPECT_LE(std::abs(sumR / static_cast<double>(frames(p))), 0.002 * 32767);
    // The sides may differ, but the quieter one must still reach a third of the overall peak,
    // which rules out an effect that sits on one side only.
    EXPECT_GE(std::min(peakL, peakR), peak / 3);
}

// The first argument becomes the front of the test names, as in sounds/Effect, which is what lets
// the name filter find this suite.
INSTANTIATE_TEST_SUITE_P(sounds, Effect, ::testing::ValuesIn(kEffects),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Names and sameness ---------------------------------------------------

TEST(sounds, NamesAreTheSevenTheGamePlaysAndOthersAreEmpty) {
    EXPECT_EQ(snd::names(),
              (std::vector<std::string>{"MenuSelect", "Dong", "Ding", "Win", "BigWin", "Lose", "BackgroundMusic1"}));
    // Lookup has to be exact: a different case, a trailing space or a part of a name gives an
    // empty sound, not a near match. Its length must then be a plain zero.
    for (const char* unknown : {"", "dong", "Music", "BackgroundMusic2", "Dong "}) {
        snd::Pcm p = snd::synthesize(unknown);
        EXPECT_TRUE(p.samples.empty()) << '"' << unknown << '"';
        EXPECT_EQ(p.seconds(), 0.0);
    }
}

TEST(sounds, EveryNameGivesTheSameSamplesEachTime) {
    for (const std::string& name : snd::names()) {
        snd::Pcm a = snd::synthesize(name);
        snd::Pcm b = snd::synthesize(name);
        // Without this, two empty results would count as the same sound and the comparison below
        // would pass.
        EXPECT_FALSE(a.samples.empty()) << name;
        EXPECT_TRUE(a.samples == b.samples) << name;
    }
}

// ---- The music ------------------------------------------------------------

class sounds_music : public ::testing::Test {
protected:
    // The music is long, so it is made once and shared by the tests of this suite. They reach it
    // through a const reference, so that none can change what the next one measures.
    static void SetUpTestSuite() { music_ = new snd::Pcm(snd::synthesize("BackgroundMusic1")); }
    static void TearDownTestSuite() {
        delete music_;
        music_ = nullptr;
    }
    static const snd::Pcm& music() { return *music_; }

private:
    static snd::Pcm* music_;
};
snd::Pcm* sounds_music::music_ = nullptr;

TEST_F(sounds_music, IsAStereoLoopOfAtLeastThirtySeconds) {
    const snd::Pcm& m = music();
    EXPECT_EQ(m.rate, kRate);
    EXPECT_EQ(m.channels, 2);
    EXPECT_GE(m.seconds(), 30.0);
    EXPECT_LE(m.seconds(), 120.0);
    EXPECT_GE(dbfs(rmsOf(m, 0, frames(m))), -40.0) << "next to silent";
}

TEST_F(sounds_music, SitsWellUnderEveryEffect) {
    const snd::Pcm& m = music();
    int musicPeak = peakOf(m.samples);
    double musicRms = rmsOf(m, 0, frames(m));
    EXPECT_LE(dbfs(musicPeak), -12.0);
    for (const EffectCase& c : kEffects) {
        snd::Pcm e = snd::synthesize(c.name);
        // Three decibels lower means a peak of at most about 0.71 times the effect's.
        EXPECT_LE(dbfs(musicPeak), dbfs(peakOf(e.samples)) - 3) << c.name;
        // The effect's loudest stretch is compared, not its overall average, because a long fading
        // tail would pull that average down. Six decibels is close to twice the amplitude.
        EXPECT_GE(dbfs(loudestRms(e)), dbfs(musicRms) + 6) << c.name;
    }
}

// Residual of a 16th-order linear predictor fitted to the whole loop, read
// around the loop: tones are predicted almost exactly, a click is not.
std::vector<double> predictionError(const std::vector<double>& x) {
    constexpr int kOrder = 16;
    const std::size_t n = x.size();
    // Reads backwards around the loop: at index 0 one step back is the last sample. The length is
    // added before subtracting, as an unsigned index would otherwise wrap below zero; this needs a
    // loop of at least 16 samples.
    auto at = [&](std::size_t i, int back) { return x[(i + n - static_cast<std::size_t>(back)) % n]; };
    // Autocorrelation at distances 0 to 16, taken around the loop so that the samples on both
    // sides of the join count like all others.
    std::vector<double> r(kOrder + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k <= kOrder; ++k) r[static_cast<std::size_t>(k)] += x[i] * at(i, k);
    }
    // Levinson-Durbin.
    std::vector<double> a(kOrder + 1, 0.0);
    a[0] = 1;
    // Starts as the signal's energy and is used as a divisor below, so an all-zero input is not
    // allowed. The caller rules that out by first requiring a mean step above 1.
    double err = r[0];
    for (std::size_t i = 1; i <= kOrder; ++i) {
        double acc = r[i];
        for (std::size_t j = 1; j < i; ++j) acc += a[j] * r[i - j];
        double k = -acc / err;
        // The update reads the previous order's coefficients from both ends. Working in place
        // would mix in values already replaced, so a copy is kept for each round.
        std::vector<double> prev = a;
        for (std::size_t j = 1; j < i; ++j) a[j] = prev[j] + k * prev[i - j];
        a[i] = k;
        err *= 1 - k * k;
    }
    std::vector<double> e(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        // The first coefficient is 1, so this is the sample itself plus the weighted sixteen
        // before it. What remains is the part that the earlier samples did not foretell.
        for (int k = 0; k <= kOrder; ++k) sum += a[static_cast<std::size_t>(k)] * at(i, k);
        e[i] = std::abs(sum);
    }
    return e;
}

TEST_F(sounds_music, EndFlowsIntoTheStartWithoutAJump) {
    const snd::Pcm& m = music();
    std::size_t n = frames(m);
    for (std::size_t ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch == 0 ? "left" : "right");
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = m.samples[2 * i + ch];
        // Index n is the first sample again, so at(n) - at(n - 1) is the step heard when the loop
        // starts over.
        auto at = [&](std::size_t i) { return x[i % n]; };
        double meanStep = 0;
        for (std::size_t i = 1; i < n; ++i) meanStep += std::abs(at(i) - at(i - 1));
        meanStep /= static_cast<double>(n - 1);
        // Makes sure there is real movement to compare with; for near silence, limits built on the
        // mean step would mean nothing.
        ASSERT_GT(meanStep, 1.0);
        // The step across the join, and the change of slope there, look
        // like any other sample's.
        EXPECT_LE(std::abs(at(n) - at(n - 1)), 4 * meanStep);
        double bend = std::abs((at(n) - at(n - 1)) - (at(n - 1) - at(n - 2)));
        EXPECT_LE(bend, 4 * meanStep);
        // A step smoothed over a few samples passes the test above; the
        // predictor still hears it. The join must not be the roughest spot.
        constexpr std::size_t kNear = 64;
        auto e = predictionError(x);
        double nearJoin = 0, elsewhere = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The join lies between the last and first samples, so its neighbourhood is 64 frames
            // at each end of the buffer. Both parts feed one maximum, and the rest of the loop
            // feeds the other.
            bool near = i < kNear || i >= n - kNear;
            (near ? nearJoin : elsewhere) = std::max(near ? nearJoin : elsewhere, e[i]);
        }
        EXPECT_LE(nearJoin, elsewhere);
        // No level jump either: the start already carries the end's tail.
        double endRms = rmsOf(m, n - kRate / 10, kRate / 10);
        double startRms = rmsOf(m, 0, kRate / 10);
        EXPECT_NEAR(dbfs(startRms), dbfs(endRms), 3.0);
    }
}

// ---- How the effects stack in play -----------------------------------------

TEST(sounds_mix, BallAndHitTogetherAndThreeHitsInOneFrameDoNotClip) {
    snd::Pcm dong = snd::synthesize("Dong");
    snd::Pcm ding = snd::synthesize("Ding");
    // Sized for the longer of the two sounds, so that each can be added in full from the same
    // starting point. The sums are ints and are not clamped.
    std::vector<int> both(std::max(dong.samples.size(), ding.samples.size()), 0);
    for (std::size_t i = 0; i < dong.samples.size(); ++i) both[i] += dong.samples[i];
    for (std::size_t i = 0; i < ding.samples.size(); ++i) both[i] += ding.samples[i];
    EXPECT_LE(peakOf(both), kMinus1Dbfs);
    // Three equal copies at one moment are the harder case, so they only have to stay within the
    // 16-bit range, without the one-decibel margin.
    EXPECT_LE(peakOf(overlay(ding, {0, 0, 0})), 32767);
}

TEST(sounds_mix, TickPlayedEveryFrameStaysCleanAndDoesNotPileUp) {
    snd::Pcm tick = snd::synthesize("Win");
    std::vector<std::size_t> starts;
    // One hundred starts, 735 frames apart. A tick may last 40 ms, or 1764 frames, so up to three
    // can overlap and their sum has to be measured.
    for (std::size_t f = 0; f < 100; ++f) starts.push_back(f * kFrameSamples);
    EXPECT_LE(peakOf(overlay(tick, starts)), kMinus1Dbfs);
    // Mostly gone by the next frame, so a fast count is a row of ticks and
    // not a smear.
    int late = 0;
    // Looks only at what is left after one game frame, from value 1470 on. A tick shorter than
    // that skips the loop and leaves 0, which passes.
    for (std::size_t i = 2 * kFrameSamples; i < tick.samples.size(); ++i) late = std::max(late, std::abs(static_cast<int>(tick.samples[i])));
    EXPECT_LE(late, peakOf(tick.samples) / 10);
}

// ---- Synth toolkit ---------------------------------------------------------

TEST(sounds_synth, Int16ConversionRoundsClampsAndInterleaves) {
    struct Case {
        float in;
        std::int16_t out;
    };
    // Scaling is by 32767 with halves rounded away from zero: 0.5 gives 16383.5 and so 16384.
    // Clamping uses the full 16-bit range, which is why -3 ends at -32768 although -1 gives
    // -32767.
    constexpr Case kCases[] = {{0.f, 0},           {1.f, 32767},       {-1.f, -32767}, {0.5f, 16384},
                               {-0.5f, -16384},    {2.f, 32767},       {-3.f, -32768}, {1e-5f, 0},
                               {0.891251f, 29204}, {-0.891251f, -29204}};
    sy::Buffer b(kRate, std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        b.left[i] = kCases[i].in;
        // The right side gets a different value with the opposite sign, so swapped channels or a
        // wrong interleaving show up.
        b.right[i] = -kCases[i].in / 2;
    }
    auto out = sy::toInt16(b);
    ASSERT_EQ(out.size(), 2 * std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(out[2 * i], kCases[i].out) << kCases[i].in;
        EXPECT_NEAR(out[2 * i + 1], std::clamp(-kCases[i].in / 2, -1.f, 1.f) * 32767, 0.51f) << kCases[i].in;
    }
}

TEST(sounds_synth, NormalizeHitsTheTargetPeakAndLeavesSilenceAlone) {
    for (double target : {-1.0, -6.0, -14.0}) {
        sy::Buffer b(kRate, std::size_t{100});
        b.left[10] = 0.2f;
        b.right[50] = -0.37f;
        sy::normalizePeak(b, target);
        EXPECT_NEAR(sy::gainToDb(sy::peak(b)), target, 1e-4);
        // Both sides must receive the same gain. The peak is on the right, and scaling each side
        // to its own peak would change this ratio and shift the stereo picture.
        EXPECT_NEAR(b.left[10] / b.right[50], 0.2 / -0.37, 1e-5);
    }
    // A silent buffer has no peak to scale from. It must come out as zeros, not as the result of a
    // division by zero.
    sy::Buffer quiet(kRate, std::size_t{100});
    sy::normalizePeak(quiet, -1);
    EXPECT_EQ(sy::peak(quiet), 0.f);
}

TEST(sounds_synth, WaveformsHaveTheirPitchAndShape) {
    struct Case {
        const char* name;
        double (sy::Osc::*next)();
        double (*shape)(double);
    };
    const Case kCases[] = {{"sine", &sy::Osc::sine, [](double p) { return std::sin(2 * sy::kPi * p); }},
                           {"triangle", &sy::Osc::triangle, [](double p) { return sy::triangle(p); }},
                           {"saw", &sy::Osc::saw, nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // At 441 Hz a cycle takes exactly 100 samples, so the one second below holds 441 cycles.
        sy::Osc osc(kRate, 441.0);
        int rises = 0;
        double prev = 0, lo = 0, hi = 0;
        for (int i = 0; i < kRate; ++i) {
            // The phase is taken before the call, because producing a value also moves the
            // oscillator on. Read afterwards, it would belong to the next sample.
            double p = osc.phase();
            double v = (osc.*c.next)();
            if (c.shape) {
                EXPECT_NEAR(v, c.shape(p), 1e-6) << "phase " << p;
            }
            if (i > 0 && prev < 0 && v >= 0) ++rises;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            prev = v;
        }
        EXPECT_NEAR(rises, 441, 1);
        EXPECT_NEAR(lo, -1, 0.05);
        EXPECT_NEAR(hi, 1, 0.05);
    }
    // The table sine against the library at awkward phases, negative too.
    for (double p : {-3.7, -0.25, 0.0, 0.123456, 0.5, 0.999999, 17.3}) EXPECT_NEAR(sy::sine(p), std::sin(2 * sy::kPi * p), 1e-6) << p;
}

TEST(sounds_synth, OnePoleFiltersPassAndCutWhereTheyShould) {
    auto gainAt = [](double hz, auto&& filter) {
        sy::Osc osc(kRate, hz);
        double peak = 0;
        for (int i = 0; i < kRate; ++i) {
            double y = filter(static_cast<float>(osc.sine()));
            // The first half second is ignored, so that the filter's settling at the start does
            // not count as its gain.
            if (i > kRate / 2) peak = std::max(peak, std::abs(y));
        }
        return sy::gainToDb(peak);
    };
    struct Case {
        double cutoff, probe, minDb, maxDb;
        bool high;
    };
    constexpr Case kCases[] = {
        {1000, 1000, -3.6, -2.4, false}, {1000, 100, -0.2, 0.0, false},  {1000, 10000, -21, -15, false},
        {100, 100, -3.6, -2.4, true},    {100, 5000, -0.2, 0.05, true}, {100, 10, -22, -17, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.cutoff) + (c.high ? " high-pass at " : " low-pass at ") + std::to_string(c.probe));
        // The filter keeps its memory from sample to sample, so it lives inside a mutable lambda.
        // Each case builds its own and starts fresh. The expected levels are those of a
        // first-order filter: about -3 dB at the cutoff and -20 dB a factor of ten beyond it.
        double db = c.high ? gainAt(c.probe, [f = sy::OnePoleHighPass(kRate, c.cutoff)](float x) mutable { return f.process(x); })
                           : gainAt(c.probe, [f = sy::OnePoleLowPass(kRate, c.cutoff)](float x) mutable { return f.process(x); });
        EXPECT_GE(db, c.minDb);
        EXPECT_LE(db, c.maxDb);
    }
    // A high-pass drains a constant offset.
    std::vector<float> dc(kRate, 0.5f);
    sy::highPass(dc, kRate, 20);
    EXPECT_LT(std::abs(dc.back()), 1e-3);
}

TEST(sounds_synth, AddPansWithEqualPowerAndWrapsOnlyWhenAsked) {
    std::vector<float> ones(6, 1.f);
    sy::Buffer b(kRate, std::size_t{8});
    b.add(5, ones, 1.0, -1.0, true);  // frames 5 6 7 0 1 2, all left
    b.add(5, ones, 1.0, 1.0, false);  // frames 5 6 7, all right
    const std::vector<float> left{1, 1, 1, 0, 0, 1, 1, 1};
    const std::vector<float> right{0, 0, 0, 0, 0, 1, 1, 1};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(b.left[i], left[i], 1e-6) << i;
        EXPECT_NEAR(b.right[i], right[i], 1e-6) << i;
    }
    sy::Buffer c(kRate, std::size_t{1});
    c.add(0, ones, 1.0, 0.0);
    // In the centre the squares of both sides add up to 1, which is equal power. The buffer has
    // one frame, so the five samples past its end must be dropped; folded back in, they would make
    // the sum 36 instead.
    EXPECT_NEAR(c.left[0] * c.left[0] + c.right[0] * c.right[0], 1.0, 1e-6);
}

TEST(sounds_synth, EnvelopesStartAndEndAtZeroWithoutSteps) {
    // A release from partway up the attack starts where the attack got to.
    sy::Adsr env{.attack = 0.05, .decay = 0.1, .sustain = 0.6, .release = 0.08};
    // The three times let go in different phases: 0.02 s during the attack, 0.1 s during the
    // decay, which runs from 0.05 to 0.15 s, and 0.5 s during the sustain.
    for (double held : {0.02, 0.1, 0.5}) {
        SCOPED_TRACE(held);
        auto v = env.curve(kRate, held);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(std::lround(env.length(held) * kRate)));
        EXPECT_EQ(v.front(), 0.f);
        EXPECT_LT(v.back(), 1e-4);
        float step = 0;
        for (std::size_t i = 1; i < v.size(); ++i) step = std::max(step, std::abs(v[i] - v[i - 1]));
        // An even rise over 0.05 s would take about 0.00045 per sample, so the limit leaves room
        // for curved segments but catches a jump.
        EXPECT_LT(step, 0.002f);
        EXPECT_EQ(env.at(env.length(held) + 0.01, held), 0.0);
    }
    EXPECT_EQ(sy::strike(-0.001, 0.002, 0.1), 0.0);
    // After a time equal to the decay constant the level is e to the power -1, about 0.368.
    EXPECT_NEAR(sy::strike(0.1, 0.002, 0.1), std::exp(-1.0), 1e-9);
}

// Processing one turn of a loop with `wrap` must give what the same turn
// gives once the loop has been playing for a while.
TEST(sounds_synth, WrappedEffectsMatchALoopThatHasBeenPlaying) {
    const std::size_t turn = kRate / 2;
    auto source = [&](std::size_t turns, bool wrap) {
        sy::Buffer b(kRate, turn * turns);
        // The fixed seed gives the same burst on every call, so the two buffers compared later
        // differ only in how the loop is handled.
        sy::Noise noise(5);
        std::vector<float> burst(2000);
        for (float& x : burst) x = static_cast<float>(noise.next());
        for (std::size_t t = 0; t < turns; ++t) {
            // The burst has 2000 samples and begins 1000 before the end of its turn, so half of it
            // belongs to the next one. With wrap it returns to the start of the buffer; without,
            // it runs on into the following turn, and the last turn's remainder is dropped.
            b.add(t * turn + turn - 1000, burst, 0.5, -0.3, wrap);  // rings over the join
            b.add(t * turn + turn / 3, burst, 0.3, 0.6, wrap);
        }
        return b;
    };
    struct Case {
        const char* name;
        void (*apply)(sy::Buffer&, bool);
    };
    const Case kCases[] = {
        {"reverb", [](sy::Buffer& b, bool w) { sy::reverb(b, {.room = 0.85, .damping = 0.4, .wet = 0.5, .dry = 1}, w); }},
        {"echo", [](sy::Buffer& b, bool w) { sy::echo(b, {.delay = 0.13, .feedback = 0.6, .wet = 0.5, .damping = 3000, .pingPong = true}, w); }},
        {"low-pass", [](sy::Buffer& b, bool w) { sy::lowPass(b, 300, w); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        constexpr std::size_t kTurns = 16;
        sy::Buffer once = source(1, true);
        c.apply(once, true);
        sy::Buffer played = source(kTurns, false);
        c.apply(played, false);
        float worst = 0;
        for (std::size_t i = 0; i < turn; ++i) {
            // Only the sixteenth turn is compared. By then the earlier fifteen have filled the
            // effect's memory, which is the state that a single wrapped turn must reproduce.
            worst = std::max(worst, std::abs(once.left[i] - played.left[(kTurns - 1) * turn + i]));
            worst = std::max(worst, std::abs(once.right[i] - played.right[(kTurns - 1) * turn + i]));
        }
        EXPECT_LT(worst, 1e-4f);
        // Two silent buffers would match perfectly, so the result must also be clearly audible.
        EXPECT_GT(sy::peak(once), 0.1f);
    }
}

}  // namespace
