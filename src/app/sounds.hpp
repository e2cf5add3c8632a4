// The game's sounds, made in code at start-up: no sample files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::sound {

struct Pcm {
    int rate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;  // interleaved
    double seconds() const;
};

// Every sound the game plays, by the name it plays it under.
const std::vector<std::string>& names();

// Same bytes on every run; an unknown name gives an empty Pcm. Safe to call
// from any thread (the music is made on a worker at start-up).
Pcm synthesize(std::string_view name);

}  // namespace tamberlo::sound
