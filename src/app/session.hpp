// The one wiring of the game, whatever it runs on: main() puts it on the
// SDL back end, the tests and benchmarks on the headless one.
#pragma once

#include <memory>

#include "runtime/ini.hpp"
#include "runtime/runtime.hpp"
#include "shell/game.hpp"

namespace tamberlo {

// Every sprite and sound of the game, under the names it looks them up by.
// They must outlive every session and back end that uses them.
struct Tables {
    Tables();
    rt::SpriteBank sprites;
    rt::SoundBank sounds;
};

// The settings file, the records, the runtime and its four screens, on a
// back end's services; start the runtime on GameStart to play.
struct Session {
    Session(const Tables& tables, const rt::Services& services, std::unique_ptr<rt::IniStore> store);
    Settings settings;
    Game game;
    rt::Runtime runtime;
};

}  // namespace tamberlo
