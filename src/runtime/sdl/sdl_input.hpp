// Presses, Backspace and quitting, from SDL events.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <utility>

#include "runtime/services.hpp"

namespace rt {

class SdlInput final : public Input {
public:
    // Presses are mapped through the letterbox of `window` (logical size
    // when there is none); a set `stop` flag reads as quit.
    explicit SdlInput(SDL_Window* window = nullptr, const std::atomic<bool>* stop = nullptr)
        : window_(window), stop_(stop) {}
    void attach(SDL_Window* window, const std::atomic<bool>* stop) {
        window_ = window;
        stop_ = stop;
    }

    // Polls the events; at most one press per frame, the rest wait in order.
    FrameInput next() override;
    void handle(const SDL_Event& e);
    std::size_t queued() const { return presses_.size(); }
    // Whether the window was uncovered, resized or its focus changed (or
    // the renderer lost its targets) since the last call: its picture must
    // be made and shown whole.
    bool takeRepaint() { return std::exchange(repaint_, false); }

    // Far more than a hand can click between two frames, even in a stall.
    static constexpr std::size_t kMaxQueued = 64;

private:
    void pressAt(float wx, float wy);

    SDL_Window* window_;
    const std::atomic<bool>* stop_;
    std::deque<Point> presses_;
    bool backspace_ = false;
    bool quit_ = false;
    bool repaint_ = false;
};

}  // namespace rt
