/*
 * Gathers SDL events into one FrameInput per frame. handle() only notes what happened; next()
 * first drains SDL's queue through it, then hands out the oldest waiting press and the flags.
 * Clicks and touches both pass through pressAt(), which maps them to logical pixels at the window
 * size of that moment.
 */
#include "runtime/sdl/sdl_input.hpp"

#include "runtime/sdl/letterbox.hpp"

namespace rt {

void SdlInput::pressAt(float wx, float wy) {
    int w = kScreenW, h = kScreenH;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    // A point with no logical counterpart is dropped, and so is a new press once kMaxQueued wait;
    // those already queued keep their order.
    if (auto p = windowToLogical(wx, wy, w, h); p && presses_.size() < kMaxQueued) presses_.push_back(*p);
}

void SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // A touch also arrives as a made-up mouse click; the finger counts.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            pressAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
    case SDL_FINGERDOWN: {
        int w = kScreenW, h = kScreenH;
        if (window_) SDL_GetWindowSize(window_, &w, &h);
        // Finger positions are fractions of the window: 0.25 across a window 800 wide is x = 200.
        pressAt(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
        break;
    }
    case SDL_KEYDOWN:
        // A held key sends repeats, which are left out so that one push counts once.
        if (e.key.keysym.sym == SDLK_BACKSPACE && e.key.repeat == 0) backspace_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: repaint_ = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
        repaint_ = true;
        break;
    case SDL_QUIT:
        quit_ = true;
        break;
    default:
        break;
    }
}

FrameInput SdlInput::next() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    FrameInput in;
    if (!presses_.empty()) {
        in.press = presses_.front();
        presses_.pop_front();
    }
    // Backspace is reported in one frame and cleared, while quit_ stays set for all later frames.
    in.backspace = backspace_;
    backspace_ = false;
    in.quit = quit_ || (stop_ && stop_->load());
    return in;
}

}  // namespace rt
