#include "app/sounds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "runtime/synth.hpp"
#include "shell/kinds.hpp"

namespace tamberlo::sound {

namespace {

namespace sy = rt::synth;

constexpr int kRate = 44100;

// Peak levels. Dong and Ding often start in the same frame, and a quick
// draw can start three Dings at once: together they still stay under full
// scale. The tick is gone within a frame, so one a frame barely stacks.
// The music sits well under all of them.
constexpr double kMenuSelectDb = -6;
constexpr double kDongDb = -6;
constexpr double kDingDb = -10;
constexpr double kWinDb = -6;
constexpr double kBigWinDb = -1;
constexpr double kLoseDb = -4;
constexpr double kMusicDb = -14;

double timeOf(std::size_t frame) { return static_cast<double>(frame) / kRate; }

std::size_t framesOf(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// Fades, a high-pass against any offset, then the level.
Pcm finish(sy::Buffer& b, double peakDb, double fadeInS, double fadeOutS) {
    sy::highPass(b.left, kRate, 20);
    sy::highPass(b.right, kRate, 20);
    sy::fadeIn(b, fadeInS);
    sy::fadeOut(b, fadeOutS);
    sy::normalizePeak(b, peakDb);
    return Pcm{kRate, 2, sy::toInt16(b)};
}

// A soft pop: a sine that drops fast in pitch, with a breath of noise.
Pcm menuSelect() {
    auto b = sy::Buffer::lasting(kRate, 0.040);
    std::vector<float> v(b.frames());
    sy::Osc osc(kRate, 1200);
    sy::Noise noise(11);
    sy::OnePoleLowPass lp(kRate, 2500);
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = timeOf(i);
        osc.setHz(520 + 680 * std::exp(-t / 0.006));
        double tone = osc.sine() * sy::strike(t, 0.0015, 0.009);
        double breath = lp.process(static_cast<float>(noise.next())) * sy::strike(t, 0.0005, 0.002);
        v[i] = static_cast<float>(tone + 0.6 * breath);
    }
    b.add(0, v, 1.0);
    return finish(b, kMenuSelectDb, 0.001, 0.010);
}

// A wooden bar (marimba-like partials) on G3 with a knock of filtered noise;
// the pitch settles from a touch sharp, as a struck bar does.
Pcm dong() {
    static constexpr std::array<sy::Partial, 4> kPartials{{{1.0, 1.0, 0.075}, {2.0, 0.10, 0.04}, {3.93, 0.30, 0.028}, {9.2, 0.06, 0.010}}};
    constexpr double kHz = 196.0;  // G3: the Ding is three octaves up
    auto b = sy::Buffer::lasting(kRate, 0.250);
    std::vector<float> v(b.frames(), 0.f);
    // Not struck(): every partial follows the settling pitch.
    for (const sy::Partial& p : kPartials) {
        sy::Osc osc(kRate, kHz * p.ratio);
        for (std::size_t i = 0; i < v.size(); ++i) {
            double t = timeOf(i);
            osc.setHz(kHz * p.ratio * (1 + 0.03 * std::exp(-t / 0.012)));
            v[i] += static_cast<float>(p.amp * sy::strike(t, 0.0015, p.tau) * osc.sine());
        }
    }
    sy::Noise noise(23);
    sy::OnePoleLowPass lp(kRate, 1200);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] += static_cast<float>(0.5 * lp.process(static_cast<float>(noise.next())) * sy::strike(timeOf(i), 0.0005, 0.004));
    }
    b.add(0, v, 1.0);
    sy::reverb(b, {.room = 0.6, .damping = 0.5, .wet = 0.15, .dry = 1.0});
    return finish(b, kDongDb, 0.001, 0.040);
}

// A small bright bell on G6 (glockenspiel-like bar partials); the sides are
// a hair apart in pitch for a slow shimmer.
Pcm ding() {
    static constexpr std::array<sy::Partial, 5> kPartials{
        {{0.5, 0.10, 0.10}, {1.0, 1.0, 0.20}, {2.76, 0.40, 0.07}, {5.40, 0.16, 0.035}, {8.93, 0.05, 0.018}}};
    constexpr double kHz = 1568.0;
    auto b = sy::Buffer::lasting(kRate, 0.300);
    auto l = sy::struck(kRate, 0.300, kHz, kPartials, 0.001);
    auto r = sy::struck(kRate, 0.300, kHz * 1.0015, kPartials, 0.001);
    b.add(0, l, 1.0, -0.3);
    b.add(0, r, 1.0, 0.3);
    sy::reverb(b, {.room = 0.7, .damping = 0.3, .wet = 0.15, .dry = 1.0});
    return finish(b, kDingDb, 0.0005, 0.060);
}

// The count-up tick: a tiny rounded blip on E6 that has all but died within
// one frame (about 17 ms), so sixty a second stay a row of light ticks
// instead of piling up into a drone.
Pcm win() {
    static constexpr std::array<sy::Partial, 3> kPartials{{{1.0, 1.0, 0.0045}, {2.0, 0.25, 0.0025}, {3.0, 0.06, 0.0015}}};
    auto b = sy::Buffer::lasting(kRate, 0.030);
    auto v = sy::struck(kRate, 0.030, 1318.5, kPartials, 0.0008);
    b.add(0, v, 1.0);
    return finish(b, kWinDb, 0.0005, 0.006);
}

// A brass-like voice: harmonics that rise in brightness with the attack
// and mellow as the note holds, plus a late vibrato.
std::vector<float> brass(double hz, double held, double release) {
    sy::Adsr env{.attack = 0.015, .decay = 0.15, .sustain = 0.75, .release = release};
    std::vector<float> v(framesOf(env.length(held)));
    sy::Osc osc(kRate, hz);
    int harmonics = std::max(1, std::min(10, static_cast<int>(0.4 * kRate / hz)));
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = timeOf(i);
        double vib = 1 + 0.004 * std::sin(2 * sy::kPi * 5.5 * t) * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        osc.setHz(hz * vib);
        double bright = 0.45 + 0.3 * std::min(1.0, t / 0.03) * std::exp(-t / 0.12);
        double ph = osc.phase();
        double s = 0, a = 1;
        for (int k = 1; k <= harmonics; ++k) {
            s += a / k * sy::sine(k * ph);
            a *= bright;
        }
        osc.sine();
        v[i] = static_cast<float>(s * env.at(t, held));
    }
    return v;
}

// A quick G major arpeggio up into a held chord, bells sparkling above.
Pcm bigWin() {
    auto b = sy::Buffer::lasting(kRate, 1.5);
    static constexpr std::array<int, 4> kRun{67, 71, 74, 79};  // G4 B4 D5 G5
    for (std::size_t k = 0; k < kRun.size(); ++k) {
        auto v = brass(sy::noteHz(kRun[k]), 0.13, 0.12);
        double pan = -0.6 + 0.4 * static_cast<double>(k);
        b.add(b.frameAt(0.08 * static_cast<double>(k)), v, 0.8, pan);
    }
    struct Held {
        int note;
        double gain, pan;
    };
    static constexpr std::array<Held, 5> kChord{{{55, 0.45, 0}, {67, 0.5, -0.4}, {79, 0.7, -0.15}, {83, 0.6, 0.15}, {86, 0.55, 0.4}}};
    for (const Held& h : kChord) {
        auto v = brass(sy::noteHz(h.note), 0.83, 0.30);
        b.add(b.frameAt(0.32), v, h.gain, h.pan);
    }
    static constexpr std::array<sy::Partial, 3> kBell{{{1.0, 1.0, 0.25}, {2.76, 0.3, 0.08}, {5.40, 0.1, 0.04}}};
    static constexpr std::array<int, 8> kSparkle{86, 91, 95, 98, 91, 95, 98, 103};  // D6 G6 B6 D7 ... G7
    sy::Noise noise(31);
    for (std::size_t k = 0; k < kSparkle.size(); ++k) {
        double at = 0.34 + 0.1 * static_cast<double>(k) + 0.03 * noise.unit();
        auto v = sy::struck(kRate, 0.5, sy::noteHz(kSparkle[k]), kBell, 0.001);
        b.add(b.frameAt(at), v, 0.22, noise.next() * 0.7);
    }
    sy::reverb(b, {.room = 0.78, .damping = 0.35, .wet = 0.25, .dry = 1.0});
    return finish(b, kBigWinDb, 0.002, 0.12);
}

// Three soft falling notes (G4 Eb4 C4), the last one sagging a little.
Pcm lose() {
    auto b = sy::Buffer::lasting(kRate, 0.62);
    struct Note {
        int note;
        double at, held;
    };
    static constexpr std::array<Note, 3> kNotes{{{67, 0.0, 0.14}, {63, 0.17, 0.14}, {60, 0.34, 0.10}}};
    sy::Adsr env{.attack = 0.02, .decay = 0.12, .sustain = 0.6, .release = 0.14};
    for (std::size_t k = 0; k < kNotes.size(); ++k) {
        const Note& n = kNotes[k];
        bool last = k + 1 == kNotes.size();
        double hz = sy::noteHz(n.note);
        std::vector<float> v(framesOf(env.length(n.held)));
        sy::Osc osc(kRate, hz);
        for (std::size_t i = 0; i < v.size(); ++i) {
            double t = timeOf(i);
            if (last) osc.setHz(hz * (1 - 0.02 * std::clamp((t - 0.05) / 0.2, 0.0, 1.0)));
            double ph = osc.phase();
            double s = sy::sine(ph) + 0.22 * sy::sine(2 * ph) + 0.06 * sy::triangle(3 * ph);
            osc.sine();
            v[i] = static_cast<float>(s * env.at(t, n.held));
        }
        sy::lowPass(v, kRate, 1800);
        b.add(b.frameAt(n.at), v, 1.0, 0.15 - 0.15 * static_cast<double>(k));
    }
    sy::reverb(b, {.room = 0.7, .damping = 0.5, .wet = 0.2, .dry = 1.0});
    return finish(b, kLoseDb, 0.002, 0.05);
}

// ---- BackgroundMusic1: eight bars at 60 bpm in C, 32 s, made as one turn
// of a loop: every note that rings past the end lands at the start, and the
// reverb and echo carry the end's tail into the start, so the join is clean.

constexpr double kBeat = 1.0;  // seconds
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 8;

struct Chord {
    int bass;
    std::array<int, 4> pad;
};

// Cmaj7 Am9 Fmaj7 G6 | Cmaj9 Em7 Dm9 G7sus4, which leans back into the top.
constexpr std::array<Chord, kBars> kChords{{
    {36, {52, 55, 59, 60}},
    {45, {55, 59, 60, 64}},
    {41, {53, 57, 60, 64}},
    {43, {55, 59, 62, 64}},
    {36, {52, 55, 59, 62}},
    {40, {55, 59, 62, 64}},
    {38, {53, 57, 60, 64}},
    {43, {55, 60, 62, 65}},
}};

struct MelodyNote {
    double beat, beats;
    int note;
};

constexpr std::array<MelodyNote, 22> kMelody{{
    {1, 1, 76},    {2, 2, 79},                                        // bar 1
    {4, 1.5, 81},  {5.5, 0.5, 79}, {6, 2, 76},                        // 2
    {8, 1, 77},    {9, 1, 76},     {10, 2, 72},                       // 3
    {12, 3, 74},                                                      // 4
    {17, 1, 76},   {18, 1, 79},    {19, 1, 84},                       // 5
    {20, 2, 83},   {22, 2, 79},                                       // 6
    {24, 1, 81},   {25, 1, 77},    {26, 1, 76},    {27, 1, 74},       // 7
    {28, 1.5, 77}, {29.5, 0.5, 76}, {30, 1.5, 74}, {31.5, 0.5, 74},  // 8
}};

// Three detuned triangles a note, spread across the field, dulled.
void addPad(sy::Buffer& b, sy::Noise& noise) {
    sy::Adsr env{.attack = 1.0, .decay = 1.0, .sustain = 0.8, .release = 2.0};
    constexpr double kHeld = kBeat * kBeatsPerBar;
    static constexpr std::array<double, 3> kCents{-7, 0, 7};
    static constexpr std::array<double, 3> kPans{-0.6, 0, 0.6};
    const auto shape = env.curve(kRate, kHeld);
    sy::Buffer stem(kRate, b.frames());
    // A chord tone that comes back reuses its voices.
    std::map<std::pair<int, std::size_t>, std::vector<float>> made;
    for (int bar = 0; bar < kBars; ++bar) {
        std::size_t at = framesOf(bar * kHeld);
        for (int note : kChords[static_cast<std::size_t>(bar)].pad) {
            for (std::size_t d = 0; d < kCents.size(); ++d) {
                auto [it, fresh] = made.try_emplace({note, d});
                std::vector<float>& v = it->second;
                if (fresh) {
                    v.resize(shape.size());
                    sy::Osc osc(kRate, sy::noteHz(note + kCents[d] / 100), noise.unit());
                    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(osc.triangle()) * shape[i];
                }
                stem.add(at, v, 0.05, kPans[d], true);
            }
        }
    }
    // One filter for the whole stem: the same as one a voice, and cheaper.
    sy::lowPass(stem, 1400, true);
    sy::mix(b, stem, 1.0);
}

// Root on beat one, fifth above on beat three: a slow, round pulse.
void addBass(sy::Buffer& b) {
    sy::Adsr env{.attack = 0.05, .decay = 1.2, .sustain = 0.5, .release = 0.6};
    constexpr double kHeld = 1.9;
    const auto shape = env.curve(kRate, kHeld);
    for (int bar = 0; bar < kBars; ++bar) {
        int root = kChords[static_cast<std::size_t>(bar)].bass;
        for (int half = 0; half < 2; ++half) {
            double hz = sy::noteHz(root + (half == 0 ? 0 : 7));
            std::vector<float> v(shape.size());
            sy::Osc osc(kRate, hz);
            for (std::size_t i = 0; i < v.size(); ++i) {
                double ph = osc.phase();
                double s = sy::sine(ph) + 0.3 * sy::sine(2 * ph) + 0.08 * sy::sine(3 * ph);
                osc.sine();
                v[i] = static_cast<float>(s) * shape[i];
            }
            double beat = bar * kBeatsPerBar + half * 2;
            b.add(framesOf(beat * kBeat), v, half == 0 ? 0.26 : 0.19, 0, true);
        }
    }
}

// Eighth notes over the chord an octave up, soft electric-piano tone,
// through a ping-pong echo a dotted quarter long.
void addArpeggio(sy::Buffer& b, sy::Noise& noise) {
    static constexpr std::array<sy::Partial, 4> kTone{{{1, 1, 0.7}, {2, 0.25, 0.35}, {3, 0.08, 0.2}, {4, 0.03, 0.1}}};
    static constexpr std::array<std::array<int, 8>, 2> kPatterns{{{0, 1, 2, 3, 4, 3, 2, 1}, {0, 2, 1, 3, 2, 4, 3, 1}}};
    sy::Buffer stem(kRate, b.frames());
    // The same few pitches come back all through the loop: make each once.
    std::map<int, std::vector<float>> made;
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[static_cast<std::size_t>(bar)];
        std::array<int, 5> tones{c.pad[0] + 12, c.pad[1] + 12, c.pad[2] + 12, c.pad[3] + 12, c.pad[0] + 24};
        const auto& pattern = kPatterns[static_cast<std::size_t>(bar % 2)];
        for (std::size_t step = 0; step < pattern.size(); ++step) {
            int note = tones[static_cast<std::size_t>(pattern[step])];
            auto [it, fresh] = made.try_emplace(note);
            std::vector<float>& v = it->second;
            if (fresh) {
                v = sy::struck(kRate, 2.0, sy::noteHz(note), kTone, 0.006);
                // Fade the long tail so it never stops on a cut.
                for (std::size_t i = v.size() - framesOf(0.3); i < v.size(); ++i) {
                    v[i] *= static_cast<float>(static_cast<double>(v.size() - i) / static_cast<double>(framesOf(0.3)));
                }
            }
            double accent = step % 4 == 0 ? 1.0 : 0.75;
            double gain = 0.19 * accent * (0.9 + 0.1 * noise.unit());
            double pan = step % 2 == 0 ? -0.35 : 0.35;
            double beat = bar * kBeatsPerBar + 0.5 * static_cast<double>(step);
            stem.add(framesOf(beat * kBeat), v, gain, pan, true);
        }
    }
    sy::lowPass(stem, 3000, true);
    sy::echo(stem, {.delay = 0.75 * kBeat, .feedback = 0.35, .wet = 0.35, .damping = 2500, .pingPong = true}, true);
    sy::mix(b, stem, 1.0);
}

// A soft, round lead with a vibrato that comes in as the note holds.
void addMelody(sy::Buffer& b) {
    sy::Buffer stem(kRate, b.frames());
    sy::Adsr env{.attack = 0.08, .decay = 0.3, .sustain = 0.7, .release = 0.5};
    for (const MelodyNote& m : kMelody) {
        double hz = sy::noteHz(m.note);
        double held = m.beats * kBeat * 0.9;
        const auto shape = env.curve(kRate, held);
        std::vector<float> v(shape.size());
        sy::Osc osc(kRate, hz);
        sy::Osc lfo(kRate, 5.0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            double t = timeOf(i);
            osc.setHz(hz * (1 + 0.0025 * lfo.sine() * std::clamp((t - 0.3) / 0.4, 0.0, 1.0)));
            double ph = osc.phase();
            double s = sy::sine(ph) + 0.18 * sy::sine(2 * ph) + 0.05 * sy::sine(3 * ph);
            osc.sine();
            v[i] = static_cast<float>(s) * shape[i];
        }
        stem.add(framesOf(m.beat * kBeat), v, 0.17, 0.1, true);
    }
    sy::lowPass(stem, 2500, true);
    sy::mix(b, stem, 1.0);
}

Pcm backgroundMusic() {
    sy::Buffer b(kRate, framesOf(kBars * kBeatsPerBar * kBeat));
    sy::Noise noise(1);
    addPad(b, noise);
    addBass(b);
    addArpeggio(b, noise);
    addMelody(b);
    sy::reverb(b, {.room = 0.86, .damping = 0.45, .wet = 0.35, .dry = 1.0}, true);
    sy::normalizePeak(b, kMusicDb);
    return Pcm{kRate, 2, sy::toInt16(b)};
}

}  // namespace

double Pcm::seconds() const {
    if (rate <= 0 || channels <= 0) return 0;
    return static_cast<double>(samples.size()) / channels / rate;
}

const std::vector<std::string>& names() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> v;
        for (const SoundName& s : kSoundNames) v.emplace_back(s.name);
        return v;
    }();
    return kNames;
}

Pcm synthesize(std::string_view name) {
    if (name == "MenuSelect") return menuSelect();
    if (name == "Dong") return dong();
    if (name == "Ding") return ding();
    if (name == "Win") return win();
    if (name == "BigWin") return bigWin();
    if (name == "Lose") return lose();
    if (name == "BackgroundMusic1") return backgroundMusic();
    return {};
}

}  // namespace tamberlo::sound
