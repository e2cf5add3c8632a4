// Where the 960×600 picture sits in a window of any size, and the way back
// from window coordinates to logical pixels. Pure functions, so they are
// tested without a window.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/types.hpp"

namespace rt {

struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest area of aspect 960:600 centred in an outW × outH output;
// what is left over are the black bars.
inline Letterbox fitLetterbox(int outW, int outH) {
    if (outW <= 0 || outH <= 0) return {};
    Letterbox b;
    // Compare in integers so that an exact fit never loses a pixel.
    if (static_cast<long>(outW) * kScreenH <= static_cast<long>(outH) * kScreenW) {
        b.w = outW;
        b.h = static_cast<int>(std::lround(static_cast<double>(outW) * kScreenH / kScreenW));
    } else {
        b.h = outH;
        b.w = static_cast<int>(std::lround(static_cast<double>(outH) * kScreenW / kScreenH));
    }
    b.x = (outW - b.w) / 2;
    b.y = (outH - b.h) / 2;
    return b;
}

// A press at (wx, wy) in a window of winW × winH, as a whole logical pixel;
// nothing when it falls in a bar or outside the window.
inline std::optional<Point> windowToLogical(float wx, float wy, int winW, int winH) {
    const Letterbox b = fitLetterbox(winW, winH);
    if (b.w <= 0 || b.h <= 0) return std::nullopt;
    const float fx = wx - static_cast<float>(b.x), fy = wy - static_cast<float>(b.y);
    if (fx < 0 || fy < 0 || fx >= static_cast<float>(b.w) || fy >= static_cast<float>(b.h)) return std::nullopt;
    const float lx = std::floor(fx * kScreenW / static_cast<float>(b.w));
    const float ly = std::floor(fy * kScreenH / static_cast<float>(b.h));
    return Point{std::clamp(lx, 0.0f, static_cast<float>(kScreenW - 1)),
                 std::clamp(ly, 0.0f, static_cast<float>(kScreenH - 1))};
}

// Start-up window scale: the largest step of 0.25 at which the window fits
// 90% of the usable display area, never below 1.
inline double chooseWindowScale(int usableW, int usableH) {
    const double fit = std::min(0.9 * usableW / kScreenW, 0.9 * usableH / kScreenH);
    return std::max(1.0, std::floor(fit * 4.0 + 1e-9) / 4.0);
}

// The scale the picture is made at for an output of outW × outH device
// pixels: as large as the letterbox, never below 1.
inline float outputScale(int outW, int outH) {
    const double fit = std::min(static_cast<double>(outW) / kScreenW, static_cast<double>(outH) / kScreenH);
    return static_cast<float>(std::max(1.0, fit));
}

}  // namespace rt
