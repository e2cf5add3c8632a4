// The whole game on the headless back end: what tests and benchmarks run.
#pragma once

#include <memory>

#include "app/session.hpp"
#include "runtime/headless/headless.hpp"

namespace tamberlo {

class HeadlessGame {
public:
    // `store` keeps the settings; `random` is the game's random source;
    // `drawTo`, when given, takes the drawing instead of the recorder.
    HeadlessGame(std::unique_ptr<rt::IniStore> store, rt::Random& random,
                 rt::PlatformKind platform = rt::PlatformKind::Other, rt::Canvas* drawTo = nullptr);
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    Tables tables;
    rt::HeadlessCanvas canvas;
    rt::HeadlessAudio audio;
    rt::HeadlessPlatform platform;
    Session session;
};

}  // namespace tamberlo
