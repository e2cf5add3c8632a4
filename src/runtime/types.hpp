// Small value types shared by the runtime and its back ends.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace rt {

// Logical screen: every position the game uses is in these pixels.
inline constexpr int kScreenW = 960;
inline constexpr int kScreenH = 600;
inline constexpr int kFramesPerSecond = 60;

using KindId = int;
using SpriteId = int;
using SoundId = int;
using ScreenId = int;
inline constexpr SpriteId kNoSprite = -1;
inline constexpr SoundId kNoSound = -1;

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
    float x = 0, y = 0;
};

// Axis-aligned rectangle; contains() is half-open so that two boxes that
// only touch never both take one press.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool intersects(const Rect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    Rect moved(float dx, float dy) const { return {x + dx, y + dy, w, h}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Align { Left, Center, Right };

// A delay in seconds as whole frames at the fixed logic rate; never less
// than one frame, so every armed timer expires.
inline int framesFor(double seconds) {
    long f = std::lround(seconds * kFramesPerSecond);
    return f < 1 ? 1 : static_cast<int>(f);
}

}  // namespace rt
