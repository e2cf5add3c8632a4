// SVG documents rasterised through SDL_image. A picture as large as the
// screen takes one core tens of milliseconds (the title's background was
// most of the time to the first frame): such a picture is made in strips,
// side by side on threads, each strip the document seen through a viewBox
// of its own rows.
#pragma once

#include <SDL.h>

#include <string_view>

#include "runtime/sdl/sdl_pixels.hpp"

namespace rt {

// `s` in ARGB8888 (s itself when it is already), or null for null.
SurfacePtr toArgb(SDL_Surface* s);

// The document at w × h device pixels, ARGB8888, or null when SDL_image
// cannot read it. With strips > 1 it is made in that many strips where the
// document allows it (a viewBox, no lengths in percent of the viewport).
// The strips meet on rows where the viewBox offset is a whole number where
// one is near (the edges of the art mostly fall on whole units), so that
// they match the whole picture but for the antialiasing of a few edge
// pixels on those rows; along a long slanted edge nanosvg's own stepping
// drifts from where the edge starts, and strips drift less.
// `madeIn`, when given, is set to the strips it was made in.
SurfacePtr rasteriseSvg(std::string_view svg, int w, int h, int strips, int* madeIn = nullptr);

// The strips worth it for a w × h picture on this machine: one for every
// 32768 pixels, at most one a core and eight; 1 below 65536 pixels, where
// reading the document costs about what filling its pixels does.
int svgStrips(int w, int h);

}  // namespace rt
