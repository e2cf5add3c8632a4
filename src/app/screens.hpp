// How the game is put together: its sounds and its four screens.
#pragma once

#include "runtime/runtime.hpp"
#include "shell/game.hpp"

namespace tamberlo {

// Registers the sounds in the order of the Sound enum.
void registerSounds(rt::SoundBank& bank);
// Adds the four screens, each built from its layout.
void addScreens(rt::Runtime& r, Game& g);

}  // namespace tamberlo
