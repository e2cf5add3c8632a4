#include "runtime/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "runtime/say.hpp"

namespace rt {

namespace {

// alsa-lib's error handler (snd_lib_error_handler_t), declared here so that
// its headers are not needed.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

extern "C" void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card, alsa-lib prints its search for one on stderr, line
// after line, before SDL gives up on it; the game says it in one line of its
// own. This reaches the library SDL itself loads, and keeps it loaded so
// that the handler stays in place.
void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (driver != nullptr && driver[0] != '\0' && SDL_strcasecmp(driver, "alsa") != 0) return;
    void* alsa = SDL_LoadObject("libasound.so.2");
    if (alsa == nullptr) return;
    if (auto set = reinterpret_cast<AlsaSetErrorHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler")))
        set(alsaSaysNothing);
}

}  // namespace

SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::open(std::string& why) {
    if (open_) return true;
    auto silent = [&](const char* reason) {
        why = std::string("no audio device (") + reason + "); the game runs silent";
        for (Sound& s : sounds_) s.maker = nullptr;  // nobody would hear them
        return false;
    };
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
    // No format changes allowed: the PCM we are given goes in as it is.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        const bool r = silent(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return r;
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kLoopChannels);
    open_ = true;
    for (std::size_t i = 0; i < sounds_.size(); ++i)
        if (Sound& s = sounds_[i]; s.maker) make(static_cast<SoundId>(i), std::exchange(s.maker, nullptr), s.background);
    return true;
}

void SdlAudio::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (Sound& s : sounds_) release(s);
    loopOwner_.fill(nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

SdlAudio::Sound* SdlAudio::find(SoundId id) {
    return id >= 0 && static_cast<std::size_t>(id) < sounds_.size() ? &sounds_[static_cast<std::size_t>(id)] : nullptr;
}

const SdlAudio::Sound* SdlAudio::find(SoundId id) const {
    return id >= 0 && static_cast<std::size_t>(id) < sounds_.size() ? &sounds_[static_cast<std::size_t>(id)] : nullptr;
}

SdlAudio::Sound& SdlAudio::at(SoundId id) {
    if (static_cast<std::size_t>(id) >= sounds_.size()) sounds_.resize(static_cast<std::size_t>(id) + 1);
    return sounds_[static_cast<std::size_t>(id)];
}

std::string SdlAudio::nameOf(SoundId id) const {
    if (names_ && id >= 0 && id < names_->size()) return names_->name(id);
    return "sound " + std::to_string(id);
}

void SdlAudio::release(Sound& s) {
    if (s.chunk == nullptr) return;
    for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_GetChunk(ch) == s.chunk) Mix_HaltChannel(ch);
    Mix_FreeChunk(s.chunk);
    s.chunk = nullptr;
    if (s.loopChannel >= 0) loopOwner_[static_cast<std::size_t>(s.loopChannel)] = nullptr;
    s.loopChannel = -1;
}

void SdlAudio::install(SoundId id, std::vector<std::int16_t> pcm) {
    Sound& s = at(id);
    release(s);
    if (pcm.size() % 2 != 0) pcm.pop_back();  // whole stereo frames only
    s.pcm = std::move(pcm);
    if (s.pcm.empty()) return;
    s.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(s.pcm.data()),
                                static_cast<Uint32>(s.pcm.size() * sizeof(std::int16_t)));
    if (s.chunk == nullptr) return unmade(id, Mix_GetError());
    if (s.looping) startLoop(s);
}

void SdlAudio::provide(SoundId id, Maker maker, bool background) {
    if (id < 0 || !maker) return;
    Sound& s = at(id);
    if (open_) {
        make(id, std::move(maker), background);
    } else {
        s.maker = std::move(maker);
        s.background = background;
    }
}

void SdlAudio::make(SoundId id, Maker maker, bool background) {
    try {
        if (background) {
            try {
                at(id).pending = std::async(std::launch::async, maker);
                return;
            } catch (const std::system_error&) {
                // No thread to be had (a limit on processes or memory): made here.
            }
        }
        install(id, maker());
    } catch (const std::exception& e) {
        unmade(id, e.what());
    }
}

void SdlAudio::unmade(SoundId id, const char* why) {
    if (toldUnmade_) return;
    toldUnmade_ = true;
    say(std::string("some sounds cannot be made (") + why + "), " + nameOf(id) + " first; the game plays on without them");
}

bool SdlAudio::ready(SoundId id) const {
    const Sound* s = find(id);
    return s && s->chunk != nullptr;
}

int SdlAudio::freeEffectChannel() const {
    for (int ch = kLoopChannels; ch < kChannels; ++ch)
        if (Mix_Playing(ch) == 0) return ch;
    return -1;
}

void SdlAudio::startLoop(Sound& s) {
    if (!open_ || s.chunk == nullptr) return;
    int ch = s.loopChannel;
    for (int i = 0; ch < 0 && i < kLoopChannels; ++i)
        if (loopOwner_[static_cast<std::size_t>(i)] == nullptr) ch = i;
    if (ch < 0) return;
    loopOwner_[static_cast<std::size_t>(ch)] = &s;
    s.loopChannel = ch;
    // The channel is idle or halted here, so the volume is set before any
    // sample of the new voice is mixed.
    Mix_HaltChannel(ch);
    Mix_Volume(ch, kLoopVolume);
    // A loop's first sample already carries its own end's tail; a short
    // fade keeps the start from clicking out of silence.
    Mix_FadeInChannel(ch, s.chunk, -1, 250);
}

void SdlAudio::play(SoundId id) {
    if (id >= 0) ++at(id).plays;
}

void SdlAudio::loop(SoundId id) {
    if (id < 0) return;
    Sound& s = at(id);
    s.looping = true;
    startLoop(s);  // not made yet: endFrame() starts it when it is
}

void SdlAudio::stop(SoundId id) {
    Sound* s = find(id);
    if (s == nullptr) return;
    s->looping = false;
    s->plays = 0;
    if (!open_) return;
    if (s->loopChannel >= 0) {
        Mix_HaltChannel(s->loopChannel);
        loopOwner_[static_cast<std::size_t>(s->loopChannel)] = nullptr;
        s->loopChannel = -1;
    }
    if (s->chunk)
        for (int ch = kLoopChannels; ch < kChannels; ++ch)
            if (Mix_Playing(ch) && Mix_GetChunk(ch) == s->chunk) Mix_HaltChannel(ch);
}

bool SdlAudio::isPlaying(SoundId id) const {
    const Sound* s = find(id);
    if (s == nullptr) return false;
    if (s->looping || s->plays > 0) return true;
    return !voiceVolumes(id).empty();
}

std::vector<int> SdlAudio::voiceVolumes(SoundId id) const {
    std::vector<int> out;
    const Sound* s = find(id);
    if (!open_ || s == nullptr || s->chunk == nullptr) return out;
    for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == s->chunk) out.push_back(Mix_Volume(ch, -1));
    return out;
}

int SdlAudio::coalescedVolume(int plays) {
    if (plays <= 1) return kEffectVolume;
    const double v = kEffectVolume + 12.0 * std::log2(static_cast<double>(plays));
    return std::min(MIX_MAX_VOLUME, static_cast<int>(std::lround(v)));
}

void SdlAudio::endFrame() {
    for (std::size_t i = 0; i < sounds_.size(); ++i) {
        Sound& s = sounds_[i];
        const auto id = static_cast<SoundId>(i);
        if (s.pending.valid() && s.pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            try {
                install(id, s.pending.get());
            } catch (const std::exception& e) {
                unmade(id, e.what());
            }
        }
        if (open_ && s.looping && s.loopChannel < 0) startLoop(s);
        if (open_ && s.plays > 0 && s.chunk) {
            const int ch = freeEffectChannel();
            if (ch >= 0) {
                Mix_Volume(ch, coalescedVolume(s.plays));
                Mix_PlayChannel(ch, s.chunk, 0);
            }
        }
        s.plays = 0;
    }
}

}  // namespace rt
