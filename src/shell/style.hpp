// The look shared by the screens and the sprite table: fonts and colours.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "rules/keno.hpp"
#include "runtime/types.hpp"

namespace tamberlo::style {

// Font numbers. Sizes are logical pixels (the back end scales them).
enum Font : int {
    kSummary = 0,    // DejaVu Sans 13: the rows of the all-cards summary
    kSmallBold,      // DejaVu Sans Bold 11: summary headers
    kBody,           // DejaVu Sans 14
    kBodyBold,       // DejaVu Sans Bold 14
    kLabel,          // DejaVu Sans Bold 16: readouts
    kHeading,        // DejaVu Sans Bold 20
    kTitle,          // DejaVu Sans Bold 28: screen titles
    kLogo,           // DejaVu Sans Bold 64
    kButton,         // DejaVu Sans Bold 13: button captions
    kCell,           // DejaVu Sans Bold 20: board numbers
    kTicker,         // DejaVu Sans 16: the money ticker
    kParagraph,      // DejaVu Sans 15: the help text
    kParagraphBold,  // DejaVu Sans Bold 15
    kSummaryBold,    // DejaVu Sans Bold 13: the summary's card letters
    kButtonSmall,    // DejaVu Sans Bold 11: the captions of the controls beside the board
    kButtonNarrow,   // DejaVu Sans Bold 12: a caption that shares its button with a picture
    kFontCount
};

struct FontSpec {
    const char* file;
    int size;
};

inline constexpr std::array<FontSpec, kFontCount> kFonts{{
    // The largest size whose rows, 13 px apart, keep a pixel between them.
    {"DejaVuSans.ttf", 13},
    {"DejaVuSans-Bold.ttf", 11},
    {"DejaVuSans.ttf", 14},
    {"DejaVuSans-Bold.ttf", 14},
    {"DejaVuSans-Bold.ttf", 16},
    {"DejaVuSans-Bold.ttf", 20},
    {"DejaVuSans-Bold.ttf", 28},
    {"DejaVuSans-Bold.ttf", 64},
    {"DejaVuSans-Bold.ttf", 13},
    {"DejaVuSans-Bold.ttf", 20},
    {"DejaVuSans.ttf", 16},
    {"DejaVuSans.ttf", 15},
    {"DejaVuSans-Bold.ttf", 15},
    {"DejaVuSans-Bold.ttf", 13},
    {"DejaVuSans-Bold.ttf", 11},
    {"DejaVuSans-Bold.ttf", 12},
}};

// Text colours.
inline constexpr rt::Color kIvory{246, 238, 214, 255};
inline constexpr rt::Color kGold{242, 196, 92, 255};
inline constexpr rt::Color kSoft{196, 214, 206, 255};
inline constexpr rt::Color kDim{140, 168, 158, 255};
inline constexpr rt::Color kInk{32, 30, 28, 255};
// Summary rows of cards without a bet: quieter than ivory, still 4.5:1.
inline constexpr rt::Color kQuiet{176, 200, 192, 255};

// WCAG 2's contrast for normal text (AA).
inline constexpr double kReadable = 4.5;
// The lightest the left plate gets under the all-cards summary's card
// letters, as the backdrop draws it.
inline constexpr rt::Color kLetterPlate{22, 60, 57, 255};
// The lightest the card label's plate gets behind its words, over the game
// screen's backdrop.
inline constexpr rt::Color kLabelPlate{26, 52, 51, 255};

// One colour per card, A to T: its button, its label and its marks.
inline constexpr std::array<rt::Color, kCards + 1> kCardColors{{
    {0, 0, 0, 0},
    {155, 89, 182, 255},   // A purple
    {46, 184, 92, 255},    // B green
    {243, 146, 40, 255},   // C orange
    {255, 105, 180, 255},  // D pink
    {26, 188, 156, 255},   // E teal
    {245, 215, 38, 255},   // F yellow
    {231, 60, 50, 255},    // G red
    {52, 120, 230, 255},   // H blue
    {166, 226, 46, 255},   // I lime
    {160, 102, 56, 255},   // J brown
    {60, 220, 240, 255},   // K cyan
    {220, 60, 220, 255},   // L magenta
    {40, 56, 150, 255},    // M navy
    {150, 150, 40, 255},   // N olive
    {255, 127, 95, 255},   // O coral
    {135, 200, 250, 255},  // P sky
    {212, 175, 55, 255},   // Q gold
    {200, 66, 98, 255},    // R maroon
    {150, 250, 190, 255},  // S mint
    {190, 160, 240, 255},  // T lavender
}};

// ---- Colour arithmetic: sRGB, with WCAG 2's relative luminance and contrast.

inline double luminance(rt::Color c) {
    auto lin = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// From 1 (the same) to 21 (black on white).
inline double contrast(rt::Color a, rt::Color b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// From a (t = 0) to b (t = 1); opaque.
inline rt::Color mix(rt::Color a, rt::Color b, double t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// c itself where it stands out from bg by `ratio`; otherwise c lightened
// toward white just far enough (for text on a dark ground).
inline rt::Color readableOn(rt::Color c, rt::Color bg, double ratio) {
    for (int step = 0; step <= 100; ++step) {
        const rt::Color t = mix(c, {255, 255, 255, 255}, step / 100.0);
        if (contrast(t, bg) >= ratio) return t;
    }
    return {255, 255, 255, 255};
}

}  // namespace tamberlo::style
