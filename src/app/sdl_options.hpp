// What the SDL back end needs to know of the game: its folders and fonts.
#pragma once

#include <cstdlib>
#include <string>

#include "app/art.hpp"
#include "runtime/sdl/sdl_app.hpp"

namespace tamberlo {

// TAMBERLO_ASSET_DIR and TAMBERLO_FONT_DIR in the environment override the
// folders fixed at build time.
inline rt::SdlOptions sdlOptions(std::string title) {
    rt::SdlOptions opt;
    opt.title = std::move(title);
    opt.assetDir = TAMBERLO_ASSET_DIR;
    if (const char* dir = std::getenv("TAMBERLO_ASSET_DIR")) opt.assetDir = dir;
    opt.fontDir = TAMBERLO_FONT_DIR;
    if (const char* dir = std::getenv("TAMBERLO_FONT_DIR")) opt.fontDir = dir;
    opt.fonts = art::fonts();
    return opt;
}

}  // namespace tamberlo
