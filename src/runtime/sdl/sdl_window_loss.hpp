// Ending cleanly when the window is destroyed from outside (a window
// manager, `xdotool windowclose`): SDL sends no event for it on X11, and the
// next drawing into the dead window, or SDL destroying it at the end, is an
// X error that Xlib's default handler answers by ending the process with
// status 1.
#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>

namespace rt {

// From now on sets `stop` once `window` is gone, and keeps X errors about
// that window from ending the process; errors about anything else go where
// they went before. Call it once the renderer is made (making one may give
// the window a new X window). Does nothing off X11. `stop` must live as
// long as the display connection.
void stopWhenWindowDestroyed(SDL_Window* window, std::atomic<bool>& stop);

// From now on, when the connection to the X server is lost (the server
// ended, or the game's client killed, as xkill does), runs `lastWords` on
// the thread that saw it, says so in one line and ends the process with
// status 1: Xlib would end it at once, and nothing may be drawn after.
// Does nothing off X11. `lastWords` must live as long as the display
// connection.
void endWhenDisplayLost(SDL_Window* window, const std::function<void()>& lastWords);

}  // namespace rt
