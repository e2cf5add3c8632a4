// A small DSP toolkit for making sounds in code: waveforms, noise,
// envelopes, one-pole filters, a light reverb and echo, a stereo float mix
// and the steps from that mix to 16-bit PCM.
//
// Everything is deterministic: no clocks, no global random state, so the
// same calls give the same samples on every run.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rt::synth {

inline constexpr double kPi = 3.14159265358979323846;

// A4 = note 69 = 440 Hz.
double noteHz(double note);
double dbToGain(double db);
double gainToDb(double gain);

namespace detail {

inline constexpr int kSineSize = 4096;

// Taylor series on [-pi, pi]: exact to double precision there, and a
// constant, so the table is the same on every machine and every run.
constexpr double taylorSin(double x) {
    double term = x, sum = x;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// One period plus a guard entry so interpolation never wraps the index.
struct SineTable {
    double v[kSineSize + 1];
};
constexpr SineTable makeSineTable() {
    SineTable t{};
    for (int i = 0; i <= kSineSize; ++i) {
        double x = 2 * kPi * i / kSineSize;
        t.v[i] = taylorSin(x > kPi ? x - 2 * kPi : x);
    }
    return t;
}
inline constexpr SineTable kSineTable = makeSineTable();

}  // namespace detail

// Fraction of a phase in [0, 1), without a libm call.
inline double wrap01(double phase) {
    double f = phase - static_cast<double>(static_cast<std::int64_t>(phase));
    return f < 0 ? f + 1 : f;
}

// Waveforms of a phase in cycles (period 1, any real phase, range -1..1).
// sine() reads an interpolated table: cheap enough for many voices.
inline double sine(double phase) {
    double x = wrap01(phase) * detail::kSineSize;
    auto i = static_cast<std::size_t>(x);
    double f = x - static_cast<double>(i);
    i &= detail::kSineSize - 1;
    const double* t = detail::kSineTable.v;
    return t[i] + (t[i + 1] - t[i]) * f;
}

inline double triangle(double phase) {
    double p = wrap01(phase);
    if (p < 0.25) return 4 * p;
    if (p < 0.75) return 2 - 4 * p;
    return 4 * p - 4;
}

// Bare ramp; aliases at high pitch, see Osc::saw.
inline double saw(double phase) { return 2 * wrap01(phase) - 1; }

// A phase accumulator for a voice whose pitch may change sample by sample.
class Osc {
public:
    Osc(int rate, double hz, double phase = 0) : rate_(rate), step_(hz / rate), phase_(wrap01(phase)) {}
    void setHz(double hz) { step_ = hz / rate_; }
    double phase() const { return phase_; }
    // Each returns the value at the current phase, then advances one sample.
    double sine() {
        double v = synth::sine(phase_);
        advance();
        return v;
    }
    double triangle() {
        // A quarter turn ahead, |ramp| is the triangle: no branch on the phase.
        double q = phase_ + 0.25;
        if (q >= 1) q -= 1;
        advance();
        return 1 - 4 * std::abs(q - 0.5);
    }
    double saw();  // band-limited edge (polyBLEP), fit for bright tones
    void advance() {
        phase_ += step_;
        if (phase_ >= 1 || phase_ < 0) phase_ = wrap01(phase_);
    }

private:
    double rate_;
    double step_;
    double phase_;
};

// White noise from a fixed seed.
class Noise {
public:
    explicit Noise(std::uint64_t seed = 1);
    double next();  // uniform in [-1, 1)
    double unit();  // uniform in [0, 1)

private:
    std::uint64_t state_;
};

// Attack-decay-sustain-release on seconds. The key is held for `held`
// seconds; the release starts from whatever level it had reached then.
// Attack and release are smooth curves, so a note never clicks.
struct Adsr {
    double attack = 0.01;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.2;
    double at(double t, double held) const;
    double length(double held) const { return held + release; }
    // The whole envelope sampled at `rate`, to share among voices.
    std::vector<float> curve(int rate, double held) const;
};

// A struck sound: a short smooth rise, then exponential decay with time
// constant `tau` (seconds to fall to 1/e).
double strike(double t, double attack, double tau);

// One partial of an additive tone: frequency ratio to the fundamental,
// amplitude and its own decay time constant.
struct Partial {
    double ratio = 1;
    double amp = 1;
    double tau = 0.1;
};

// A struck additive tone (bells, bars, plucks): each partial decays on its
// own. Partials at or above Nyquist are left out.
std::vector<float> struck(int rate, double seconds, double hz, std::span<const Partial> partials,
                          double attack = 0.002);

class OnePoleLowPass {
public:
    OnePoleLowPass(int rate, double cutoffHz);
    void setCutoff(double hz);
    float process(float x) {
        y_ += a_ * (x - y_);
        return y_;
    }
    void reset() { y_ = 0; }

private:
    double rate_;
    float a_ = 0;
    float y_ = 0;
};

class OnePoleHighPass {
public:
    OnePoleHighPass(int rate, double cutoffHz);
    float process(float x) {
        y_ = a_ * (y_ + x - x1_);
        x1_ = x;
        return y_;
    }
    void reset() { x1_ = y_ = 0; }

private:
    float a_ = 0;
    float x1_ = 0;
    float y_ = 0;
};

void lowPass(std::span<float> signal, int rate, double cutoffHz);
void highPass(std::span<float> signal, int rate, double cutoffHz);

// A stereo float mix; 1.0 is full scale.
struct Buffer {
    Buffer(int sampleRate, std::size_t frames) : rate(sampleRate), left(frames, 0.f), right(frames, 0.f) {}
    // By length in seconds (a separate name: an int would fit both).
    static Buffer lasting(int sampleRate, double seconds);
    std::size_t frames() const { return left.size(); }
    double seconds() const { return static_cast<double>(frames()) / rate; }
    std::size_t frameAt(double seconds) const;

    // Adds a mono signal from frame `at`, with equal-power pan (-1 left,
    // +1 right). What falls past the end wraps to the start when `wrap`
    // (for loops), otherwise it is dropped.
    void add(std::size_t at, std::span<const float> mono, double gain, double pan = 0, bool wrap = false);

    int rate;
    std::vector<float> left;
    std::vector<float> right;
};

// Adds `from` into `into` frame by frame, as far as both reach.
void mix(Buffer& into, const Buffer& from, double gain);

// Both channels through a one-pole low-pass; with `wrap` the buffer is one
// turn of a loop and the filter starts in the state the end leaves it in.
void lowPass(Buffer& buffer, double cutoffHz, bool wrap = false);

// Freeverb-style room: parallel damped combs into series all-passes, each
// channel with slightly different lengths for width.
struct ReverbParams {
    double room = 0.8;     // comb feedback, 0..0.98: longer tail when higher
    double damping = 0.3;  // 0..1: duller tail when higher
    double wet = 0.2;
    double dry = 1.0;
};

// With `wrap` the buffer is treated as one turn of a loop: the reverb is
// first run over the end of the buffer (as many turns as the tail needs),
// so the start already carries the tail of the end and the loop joins.
void reverb(Buffer& buffer, const ReverbParams& params, bool wrap = false);

// Feedback delay with a low-pass in the loop; `pingPong` alternates sides.
struct EchoParams {
    double delay = 0.25;     // seconds
    double feedback = 0.35;  // 0..0.95
    double wet = 0.3;
    double damping = 3000;   // low-pass cutoff in the loop, Hz
    bool pingPong = true;
};
void echo(Buffer& buffer, const EchoParams& params, bool wrap = false);

// Raised-cosine fades over the first / last `seconds`.
void fadeIn(Buffer& buffer, double seconds);
void fadeOut(Buffer& buffer, double seconds);

float peak(const Buffer& buffer);
// Scales so that the largest sample sits at `dbfs`; silence stays silence.
void normalizePeak(Buffer& buffer, double dbfs);
// Interleaved L R, rounded, clamped to the 16-bit range; 1.0 -> 32767.
std::vector<std::int16_t> toInt16(const Buffer& buffer);

}  // namespace rt::synth
