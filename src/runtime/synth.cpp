/*
 * Renders sounds offline: oscillators, noise and envelopes give mono signals, Buffer::add pans
 * them into a stereo float mix, and toInt16 turns the mix into PCM. The filters, fades, reverb and
 * echo rewrite their signal in place, so their order matters. Levels are clamped in toInt16 alone,
 * which is why normalizePeak belongs after the last effect. Effects with a wrap option share
 * runLoop, whose unwritten warm-up leaves the tail of the loop's end in their state before frame 0
 * is written.
 */
#include "runtime/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rt::synth {

namespace {

// 0 -> 0, 1 -> 1 with zero slope at both ends.
double smooth(double x) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(x, 0.0, 1.0)); }

// Runs `step` over one turn of a loop after warming it on `warm` samples
// that lead up to the end, so the state at frame 0 is what the end left.
template <class Step>
void runLoop(std::size_t frames, std::size_t warm, Step&& step) {
    // The modulo below would divide by zero on an empty loop.
    if (frames == 0) return;
    // Picked so that warming stops on the last frame: 10 frames with 23 of warming start at (10 -
    // 3) % 10 = 7, and the last step reaches (7 + 22) % 10 = 9.
    std::size_t start = (frames - warm % frames) % frames;
    for (std::size_t k = 0; k < warm; ++k) step((start + k) % frames, false);
    for (std::size_t i = 0; i < frames; ++i) step(i, true);
}

// Samples for a feedback loop of length `loop` and gain `g` to fall by 100 dB.
std::size_t tailFrames(std::size_t loop, double g) {
    if (g <= 0) return loop;
    // A gain of 0.5 needs ceil(11.51 / 0.693) = 17 turns. The 0.999 cap keeps the divisor off zero
    // at a gain of 1.
    double turns = std::ceil(std::log(1e-5) / std::log(std::min(g, 0.999)));
    return static_cast<std::size_t>(turns) * loop;
}

// Delay line with a low-pass in its feedback. The length must be at least 1, because process()
// reads buf_ before it wraps the index.
class Comb {
public:
    Comb(std::size_t length, float feedback, float damping)
        : buf_(length, 0.f), feedback_(feedback), damping_(damping) {}
    float process(float x) {
        float out = buf_[idx_];
        // Damping 0 feeds the output back unchanged; damping 1 holds filt_ at 0, so nothing
        // repeats.
        filt_ = out * (1 - damping_) + filt_ * damping_;
        buf_[idx_] = x + filt_ * feedback_;
        if (++idx_ == buf_.size()) idx_ = 0;
        return out;
    }

private:
    std::vector<float> buf_;
    std::size_t idx_ = 0;
    float filt_ = 0;
    float feedback_;
    float damping_;
};

class AllPass {
public:
    explicit AllPass(std::size_t length) : buf_(length, 0.f) {}
    // An impulse of 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on, one buffer length
    // apart.
    float process(float x) {
        float delayed = buf_[idx_];
        buf_[idx_] = x + delayed * 0.5f;
        if (++idx_ == buf_.size()) idx_ = 0;
        return delayed - x;
    }

private:
    std::vector<float> buf_;
    std::size_t idx_ = 0;
};

}  // namespace

double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
// A finite floor for silence, where the logarithm would give minus infinity.
double gainToDb(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -300.0; }

double Osc::saw() {
    double t = phase_;
    // setHz accepts a negative pitch, which runs the phase backwards; the width of the rounding
    // must stay positive.
    double dt = std::abs(step_);
    double v = 2 * t - 1;
    // polyBLEP: round off the jump over one sample on either side.
    if (dt > 0 && t < dt) {
        // Just after the jump: at t = 0 the ramp's -1 is lifted to 0, and at t = dt the correction
        // has faded to nothing.
        double x = t / dt;
        v -= x + x - x * x - 1;
    } else if (dt > 0 && t > 1 - dt) {
        // Just before the jump x runs from -1 to 0, pulling the ramp's 1 down to 0, so both sides
        // meet there.
        double x = (t - 1) / dt;
        v -= x * x + x + x + 1;
    }
    advance();
    return v;
}

Noise::Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}

double Noise::unit() {
    // splitmix64: good enough and the same everywhere.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the result never rounds up to 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double Noise::next() { return 2 * unit() - 1; }

double Adsr::at(double t, double held) const {
    // Level while the key is down. A zero attack or decay fails its own test, so its division is
    // skipped.
    auto level = [this](double u) {
        if (u < attack) return smooth(u / attack);
        if (u < attack + decay) return 1 - (1 - sustain) * smooth((u - attack) / decay);
        return sustain;
    };
    if (t < 0) return 0;
    if (t <= held) return level(t);
    if (release <= 0 || t >= held + release) return 0;
    // A key let go during the attack fades from where it was: held 0.005 s of a 0.01 s attack, it
    // starts at smooth(0.5) = 0.5, not at sustain.
    return level(held) * (1 - smooth((t - held) / release));
}

std::vector<float> Adsr::curve(int rate, double held) const {
    std::vector<float> v(static_cast<std::size_t>(std::lround(std::max(0.0, length(held)) * rate)));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(at(static_cast<double>(i) / rate, held));
    return v;
}

double strike(double t, double attack, double tau) {
    if (t < 0) return 0;
    double rise = t < attack ? smooth(t / attack) : 1;
    return rise * std::exp(-t / tau);
}

std::vector<float> struck(int rate, double seconds, double hz, std::span<const Partial> partials, double attack) {
    auto frames = static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * rate));
    std::vector<double> acc(frames, 0.0);
    auto attackFrames = static_cast<std::size_t>(attack * rate);
    for (const Partial& p : partials) {
        double f = hz * p.ratio;
        if (f <= 0 || f >= 0.5 * rate) continue;
        Osc osc(rate, f);
        // Decay by multiplying: an exp() a sample adds up over many voices.
        double g = p.amp;
        // After n samples g is amp * exp(-n / (tau * rate)), the same decay as in strike().
        double d = std::exp(-1.0 / (p.tau * rate));
        // Stop once the partial is 120 dB down: most of a long note is silence.
        double audible = std::abs(p.amp) > 1e-6 ? p.tau * rate * std::log(std::abs(p.amp) / 1e-6) : 0.0;
        // The floor is an absolute 1e-6, so quieter partials end sooner. With amp 1 and tau 0.1 at
        // 44100 Hz, end is 4410 * 13.8155, or 60926 frames, if the note is that long.
        std::size_t end = std::min(frames, static_cast<std::size_t>(audible));
        std::size_t n = 0;
        // The decay already runs during the rise, so the second loop takes over g and the phase
        // without a step.
        for (; n < std::min(attackFrames, end); ++n) {
            acc[n] += g * smooth(static_cast<double>(n) / static_cast<double>(attackFrames)) * osc.sine();
            g *= d;
        }
        for (; n < end; ++n) {
            acc[n] += g * osc.sine();
            g *= d;
        }
    }
    return {acc.begin(), acc.end()};
}

OnePoleLowPass::OnePoleLowPass(int rate, double cutoffHz) : rate_(rate) { setCutoff(cutoffHz); }

void OnePoleLowPass::setCutoff(double hz) {
    // A cutoff of 0 gives a_ = 0 and freezes the output; a negative one would make a_ negative and
    // the filter grow without bound. y_ is kept, so the cutoff can move mid-signal.
    a_ = static_cast<float>(1 - std::exp(-2 * kPi * std::max(hz, 0.0) / rate_));
}

OnePoleHighPass::OnePoleHighPass(int rate, double cutoffHz) {
    // The cutoff must be above zero, or rc is infinite and a_ is not a number.
    double rc = 1 / (2 * kPi * cutoffHz);
    double dt = 1.0 / rate;
    a_ = static_cast<float>(rc / (rc + dt));
}

void lowPass(std::span<float> signal, int rate, double cutoffHz) {
    OnePoleLowPass f(rate, cutoffHz);
    for (float& x : signal) x = f.process(x);
}

void highPass(std::span<float> signal, int rate, double cutoffHz) {
    OnePoleHighPass f(rate, cutoffHz);
    for (float& x : signal) x = f.process(x);
}

Buffer Buffer::lasting(int sampleRate, double seconds) {
    return Buffer(sampleRate, static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * sampleRate)));
}

std::size_t Buffer::frameAt(double seconds) const {
    // May lie past the end of the buffer; add() and the fades bound it themselves.
    return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * rate));
}

void Buffer::add(std::size_t at, std::span<const float> mono, double gain, double pan, bool wrap) {
    std::size_t n = frames();
    if (n == 0) return;
    // Maps pan to 0..pi/2. The centre gives both sides cos(pi/4) = 0.707, and the squared gains
    // sum to 1 at every position.
    double angle = (std::clamp(pan, -1.0, 1.0) + 1) * kPi / 4;
    auto gl = static_cast<float>(gain * std::cos(angle));
    auto gr = static_cast<float>(gain * std::sin(angle));
    std::size_t start = wrap ? at % n : at;
    std::size_t i = 0;
    // In straight runs up to the end, then again from the start when wrapping.
    while (i < mono.size() && start < n) {
        // With 10 frames, 5 samples added at frame 8 go in as a run of 2, then 3 from frame 0. A
        // signal longer than the loop keeps lapping and piles up on itself.
        std::size_t run = std::min(mono.size() - i, n - start);
        float* l = left.data() + start;
        float* r = right.data() + start;
        const float* m = mono.data() + i;
        for (std::size_t k = 0; k < run; ++k) {
            l[k] += gl * m[k];
            r[k] += gr * m[k];
        }
        i += run;
        if (!wrap) break;
        start = 0;
    }
}

void mix(Buffer& into, const Buffer& from, double gain) {
    // Frames pair up by index and the rates are not compared, so both buffers need the same rate.
    std::size_t n = std::min(into.frames(), from.frames());
    auto g = static_cast<float>(gain);
    for (std::size_t i = 0; i < n; ++i) {
        into.left[i] += g * from.left[i];
        into.right[i] += g * from.right[i];
    }
}

void lowPass(Buffer& buffer, double cutoffHz, bool wrap) {
    // The filter forgets its start within a few time constants.
    double tc = buffer.rate / (2 * kPi * std::max(cutoffHz, 1.0));
    // Twelve time constants leave e^-12 of the old state, about -104 dB. A 1000 Hz cutoff at 44100
    // Hz gives 86 frames.
    std::size_t warm = wrap ? static_cast<std::size_t>(std::ceil(tc * 12)) + 1 : 0;
    for (std::vector<float>* x : {&buffer.left, &buffer.right}) {
        OnePoleLowPass f(buffer.rate, cutoffHz);
        runLoop(x->size(), warm, [&](std::size_t i, bool keep) {
            float y = f.process((*x)[i]);
            if (keep) (*x)[i] = y;
        });
    }
}

void reverb(Buffer& buffer, const ReverbParams& params, bool wrap) {
    // Freeverb's tunings at 44.1 kHz; the right side is a little longer.
    static constexpr std::array<int, 8> kCombs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllPasses{556, 441, 341, 225};
    constexpr int kSpread = 23;
    double scale = buffer.rate / 44100.0;
    // Keeps the delays equal in time at other rates: 1116 becomes 1215 at 48 kHz. The minimum of 1
    // is what Comb and AllPass need.
    auto length = [scale](int n) { return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(n * scale))); };
    auto fb = static_cast<float>(std::clamp(params.room, 0.0, 0.98));
    auto damp = static_cast<float>(std::clamp(params.damping, 0.0, 1.0));
    // Keeps the wet level near the dry one whatever the comb count.
    auto wet = static_cast<float>(params.wet * 0.2);
    auto dry = static_cast<float>(params.dry);

    std::size_t warm = 0;
    if (wrap) {
        std::size_t allPassTotal = 0;
        for (int a : kAllPasses) allPassTotal += length(a + kSpread);
        // Sized for the slowest case, the longest comb on the right side. Damping is ignored, as
        // it only shortens the tail. Eight turns bring an all-pass echo down to about 1/256.
        warm = tailFrames(length(kCombs.back() + kSpread), fb) + allPassTotal * 8;
    }
    for (int side = 0; side < 2; ++side) {
        std::vector<float>& x = side == 0 ? buffer.left : buffer.right;
        int extra = side == 0 ? 0 : kSpread;
        // Built anew for each side, so the left channel's tail cannot leak into the right.
        std::vector<Comb> combs;
        for (int c : kCombs) combs.emplace_back(length(c + extra), fb, damp);
        std::vector<AllPass> allPasses;
        for (int a : kAllPasses) allPasses.emplace_back(length(a + extra));
        runLoop(x.size(), warm, [&](std::size_t i, bool keep) {
            float in = x[i];
            float y = 0;
            for (Comb& c : combs) y += c.process(in);
            for (AllPass& a : allPasses) y = a.process(y);
            if (keep) x[i] = dry * in + wet * y;
        });
    }
}

void echo(Buffer& buffer, const EchoParams& params, bool wrap) {
    auto d = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(params.delay * buffer.rate)));
    auto fb = static_cast<float>(std::clamp(params.feedback, 0.0, 0.95));
    auto wet = static_cast<float>(params.wet);
    std::vector<float> lineL(d, 0.f), lineR(d, 0.f);
    OnePoleLowPass lpL(buffer.rate, params.damping), lpR(buffer.rate, params.damping);
    std::size_t idx = 0;
    // A ping-pong repeat is back on its own side after two delays, hence the doubled loop.
    std::size_t warm = wrap ? tailFrames(d * (params.pingPong ? 2 : 1), fb) : 0;
    runLoop(buffer.frames(), warm, [&](std::size_t i, bool keep) {
        float inL = buffer.left[i], inR = buffer.right[i];
        // Read before the lines are written below, which makes the delay exactly d frames.
        float outL = lineL[idx], outR = lineR[idx];
        float fl = lpL.process(outL) * fb, fr = lpR.process(outR) * fb;
        if (params.pingPong) {
            // Enters on the left, then each repeat crosses to the other side.
            lineL[idx] = 0.5f * (inL + inR) + fr;
            // No direct input here: an impulse is heard on the left after d frames and first on
            // the right after 2 * d, scaled by fb and dulled by the low-pass.
            lineR[idx] = fl;
        } else {
            lineL[idx] = inL + fl;
            lineR[idx] = inR + fr;
        }
        if (++idx == d) idx = 0;
        if (keep) {
            buffer.left[i] = inL + wet * outL;
            buffer.right[i] = inR + wet * outR;
        }
    });
}

void fadeIn(Buffer& buffer, double seconds) {
    // A fade longer than the buffer is squeezed into it, so it still starts from zero and nears
    // full level at the end.
    std::size_t n = std::min(buffer.frameAt(seconds), buffer.frames());
    for (std::size_t i = 0; i < n; ++i) {
        auto g = static_cast<float>(smooth(static_cast<double>(i) / static_cast<double>(n)));
        buffer.left[i] *= g;
        buffer.right[i] *= g;
    }
}

void fadeOut(Buffer& buffer, double seconds) {
    std::size_t total = buffer.frames();
    std::size_t n = std::min(buffer.frameAt(seconds), total);
    // k counts back from the last frame, which ends at exactly zero.
    for (std::size_t k = 0; k < n; ++k) {
        auto g = static_cast<float>(smooth(static_cast<double>(k) / static_cast<double>(n)));
        buffer.left[total - 1 - k] *= g;
        buffer.right[total - 1 - k] *= g;
    }
}

float peak(const Buffer& buffer) {
    float p = 0;
    for (float x : buffer.left) p = std::max(p, std::abs(x));
    for (float x : buffer.right) p = std::max(p, std::abs(x));
    return p;
}

void normalizePeak(Buffer& buffer, double dbfs) {
    float p = peak(buffer);
    if (p <= 0) return;
    // One gain for both channels keeps the stereo balance. A peak of 2 brought to -6 dB gives
    // 0.501 / 2 = 0.25.
    auto g = static_cast<float>(dbToGain(dbfs) / p);
    for (float& x : buffer.left) x *= g;
    for (float& x : buffer.right) x *= g;
}

std::vector<std::int16_t> toInt16(const Buffer& buffer) {
    std::vector<std::int16_t> out(buffer.frames() * 2);
    auto convert = [](float x) {
        // Clamped before the cast, since converting an out-of-range double is undefined: 1.2
        // becomes 39320 and then 32767, while -1.0 gives -32767.
        double v = std::clamp(std::round(static_cast<double>(x) * 32767.0), -32768.0, 32767.0);
        return static_cast<std::int16_t>(v);
    };
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        out[2 * i] = convert(buffer.left[i]);
        out[2 * i + 1] = convert(buffer.right[i]);
    }
    return out;
}

}  // namespace rt::synth
