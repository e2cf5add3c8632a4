// Full screen where no window manager makes it: on an X server alone (a
// kiosk, a bare `startx`) SDL's request goes unanswered, and SDL draws for
// the whole screen into a window that kept its size.
#pragma once

#include <SDL.h>

namespace rt {

// Whether asking for full screen is enough: off X11 always; on X11 when a
// window manager runs and says it does full screen.
bool windowManagerFullscreens(SDL_Window* window);

}  // namespace rt
