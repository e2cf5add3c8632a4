// Where the game finds its assets and its fonts, installed or in the build tree.
#pragma once

#include <string>
#include <vector>

#include "runtime/sprites.hpp"

namespace tamberlo {

// The game's icon, under the asset folder: the window's icon, and the one
// installed for the desktop.
inline constexpr const char* kIconFile = "icon.svg";

// The places the asset folder may be, in the order they are tried.
struct AssetPlaces {
    std::string overrideDir;  // TAMBERLO_ASSET_DIR: when set, the only place
    std::string exe;          // this executable, absolute; empty when unknown
    std::string fromBin;      // the asset folder relative to the installed executable's folder
    std::string buildDir;     // an executable inside this tree...
    std::string sourceDir;    // ...uses the source tree's assets
};

// The places of this process: its environment, /proc/self/exe and the build.
AssetPlaces assetPlaces();

// The first place that is a folder, when every file of `needed` (relative to
// it) is there and readable; otherwise "" and a one-line message naming
// where it looked.
std::string findAssetDir(const AssetPlaces& places, const std::vector<std::string>& needed, std::string& error);

// Every file the sprites name, and the icon.
std::vector<std::string> assetFiles(const rt::SpriteBank& sprites);

// The fonts with absolute paths: DejaVu found by name through fontconfig,
// and under `fallbackDir` what fontconfig does not know.
std::vector<rt::FontDef> locateFonts(std::vector<rt::FontDef> fonts, const std::string& fallbackDir);

}  // namespace tamberlo
