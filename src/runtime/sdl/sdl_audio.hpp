// Sound on SDL_mixer. The game hands over its PCM (interleaved stereo,
// 16 bit, 44.1 kHz); without an audio device everything is still accepted
// and tracked, and nothing is heard.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "runtime/services.hpp"
#include "runtime/sprites.hpp"

struct Mix_Chunk;

namespace rt {

class SdlAudio final : public Audio {
public:
    using Maker = std::function<std::vector<std::int16_t>()>;

    static constexpr int kRate = 44100;
    static constexpr int kChannels = 32;
    static constexpr int kLoopChannels = 4;  // reserved: 0 .. kLoopChannels-1
    static constexpr int kEffectVolume = 96;  // of 128; leaves room to coalesce
    static constexpr int kLoopVolume = 48;    // music sits well below effects

    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device and starts making the sounds provided so far. False
    // (and why) means silent: not an error. Without a sound card the sound
    // library's own complaints are kept off stderr.
    bool open(std::string& why);
    void close();
    bool silent() const { return !open_; }
    void setNames(const SoundBank* names) { names_ = names; }

    // Small sounds are made at once; background ones on a worker thread,
    // picked up by endFrame(), so that start-up does not wait for them, or
    // at once where no thread can be had. One that cannot be made (no
    // memory for it) is left out, told once for all of them.
    // Before open() they wait for it; an open() that fails drops them, since
    // nobody would hear them.
    void provide(SoundId id, Maker maker, bool background);
    bool ready(SoundId id) const;

    void play(SoundId id) override;
    void loop(SoundId id) override;
    void stop(SoundId id) override;
    bool isPlaying(SoundId id) const override;
    void endFrame() override;

    // The mixer volume of every voice now sounding this sound.
    std::vector<int> voiceVolumes(SoundId id) const;
    // One voice stands for `plays` plays of a frame: a little louder, not
    // `plays` times louder, so that twenty bells at once do not clip.
    static int coalescedVolume(int plays);

private:
    struct Sound {
        std::vector<std::int16_t> pcm;  // the chunk plays from this memory
        Mix_Chunk* chunk = nullptr;
        std::future<std::vector<std::int16_t>> pending;
        Maker maker;  // until the device is open
        bool background = false;
        bool looping = false;  // logical: from loop() until stop()
        int loopChannel = -1;
        int plays = 0;  // play() calls in this frame
    };

    Sound* find(SoundId id);
    const Sound* find(SoundId id) const;
    Sound& at(SoundId id);
    std::string nameOf(SoundId id) const;
    void install(SoundId id, std::vector<std::int16_t> pcm);
    void release(Sound& s);
    void startLoop(Sound& s);
    void make(SoundId id, Maker maker, bool background);
    // A sound that could not be made is left out; the first such is told.
    void unmade(SoundId id, const char* why);
    int freeEffectChannel() const;

    std::deque<Sound> sounds_;  // a deque: growing it never moves a chunk's memory
    std::array<const Sound*, kLoopChannels> loopOwner_{};
    const SoundBank* names_ = nullptr;
    bool open_ = false;
    bool toldUnmade_ = false;
};

}  // namespace rt
