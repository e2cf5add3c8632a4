// Logical pixels to the device's, and the pixel format of every surface the
// canvas draws from: shared by the canvas, the sprite textures and the SVG
// rasteriser, so that all round every edge alike and convert nothing.
#pragma once

#include <SDL.h>

#include <memory>

namespace rt {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

inline constexpr Uint32 kCanvasFormat = SDL_PIXELFORMAT_ARGB8888;

// std::lround without the library call, which showed up in every frame:
// the fraction of a float below 2^23 is exact, so this rounds the same.
inline int toDevice(float v, float s) {
    const float d = v * s;
    int i = static_cast<int>(d);
    const float frac = d - static_cast<float>(i);
    if (frac >= 0.5f) ++i;
    if (frac <= -0.5f) --i;
    return i;
}

inline SurfacePtr makeSurface(int w, int h) {
    return {SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kCanvasFormat), &SDL_FreeSurface};
}

}  // namespace rt
