// The sprite table: every picture of the game, as SVG layers and text.
#pragma once

#include <vector>

#include "runtime/sprites.hpp"

namespace tamberlo::art {

// Adds every sprite of the four screens, under the names the game looks up.
void registerSprites(rt::SpriteBank& bank);

// The fonts of style::kFonts, in font-id order.
std::vector<rt::FontDef> fonts();

}  // namespace tamberlo::art
