// What changed from one frame to the next. The calls of a frame are
// recorded in device pixels; compare() sets them against the last frame's
// (a longest common subsequence, so that a call put in or taken out
// shifts nothing after it) and yields the rectangles to redraw: the old
// and the new place of every call not on both lists. A frame whose
// changes cover too much of the target, or that has too many, is drawn
// whole instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace rt {

struct CachedText;

// One recorded call, in device pixels.
struct DrawCall {
    enum Kind : std::uint8_t { Sprite, Fill, Line, Text } kind = Sprite;
    bool opaque = false;    // covers its whole box with opaque pixels
    SDL_Rect box{};         // where it can touch; the copy's place for sprites and text
    std::uint64_t key = 0;  // slot and alpha, colour, or the text's serial
    struct Segment {
        float x1, y1, x2, y2, width;
    };
    int slot = -1;               // sprites
    CachedText* text = nullptr;  // valid while its frame is drawn
    Segment line{};
    bool operator==(const DrawCall& o) const {
        return kind == o.kind && key == o.key && box.x == o.box.x && box.y == o.box.y && box.w == o.box.w &&
               box.h == o.box.h &&
               (kind != Line || (line.x1 == o.line.x1 && line.y1 == o.line.y1 && line.x2 == o.line.x2 &&
                                 line.y2 == o.line.y2 && line.width == o.line.width));
    }
};

inline bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

inline bool covers(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

class FrameChanges {
public:
    enum class Redraw { Nothing, Partly, Whole };
    // Above this share of the target a frame is drawn whole.
    static constexpr double kWholeShare = 0.5;

    void begin() { calls_.clear(); }
    void add(const DrawCall& c) { calls_.push_back(c); }
    const std::vector<DrawCall>& calls() const { return calls_; }
    // The last frame's call at the place the next one of this frame takes.
    const DrawCall* lastAtNext() const { return calls_.size() < last_.size() ? &last_[calls_.size()] : nullptr; }

    // What of a target of w × h device pixels the recorded frame needs
    // redrawn; damage() then holds it (the whole target for Whole).
    Redraw compare(int w, int h);
    Redraw lastRedraw() const { return redraw_; }
    const std::vector<SDL_Rect>& damage() const { return damage_; }
    // The recorded frame becomes the last one, once it is drawn.
    void finish() { std::swap(calls_, last_); }

    // The next frame is drawn whole, whatever the last one was.
    void invalidate() { whole_ = true; }
    // No last frame to build on (its texts are gone).
    void forget() {
        calls_.clear();
        last_.clear();
        whole_ = true;
    }

private:
    bool findDamage();
    void addDamage(SDL_Rect r);

    std::vector<DrawCall> calls_, last_;  // this frame's calls and the last drawn frame's
    int w_ = 0, h_ = 0;
    bool whole_ = true;  // nothing trustworthy on the target yet
    Redraw redraw_ = Redraw::Nothing;
    std::vector<SDL_Rect> damage_;
    std::vector<char> lastKept_, kept_;  // which calls both frames share
    std::vector<int> diffV_, diffTrace_;
};

}  // namespace rt
