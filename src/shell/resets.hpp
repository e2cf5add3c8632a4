// The three resets of the records.
#pragma once

#include "runtime/runtime.hpp"
#include "shell/state.hpp"

namespace tamberlo {

// Right after the settings file is loaded, once per run.
void startupValues(GameState& s);
// Every time the game screen is entered, before its first frame.
void gameScreenReset(GameState& s);
// Home and Backspace: back to the title screen.
void leaveToTitle(GameState& s, rt::Runtime& r);

}  // namespace tamberlo
