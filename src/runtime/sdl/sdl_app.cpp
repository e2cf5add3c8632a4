#include "runtime/sdl/sdl_app.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/quit.hpp"
#include "runtime/say.hpp"
#include "runtime/sdl/letterbox.hpp"
#include "runtime/sdl/sdl_fullscreen.hpp"
#include "runtime/sdl/sdl_window_loss.hpp"

namespace rt {

namespace {

std::atomic<bool>& gStop = quitSignalled();

// A library's message, less the full stop and line end it may end with.
std::string oneLine(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '.' || s.back() == '\n')) s.pop_back();
    return s;
}

std::string sdlError() { return oneLine(SDL_GetError()); }

bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (SDL_strncasecmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
    return false;
}

// What OpenGL says it draws with, when the renderer is an OpenGL one.
std::string askGlRenderer(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || info.name == nullptr || SDL_strncmp(info.name, "opengl", 6) != 0)
        return {};
    if (SDL_GL_GetCurrentContext() == nullptr) return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool nonEmpty(const char* v) { return v != nullptr && v[0] != '\0'; }

bool hintGiven(const char* name) { return nonEmpty(SDL_GetHint(name)); }

// With no Wayland server to be reached (no WAYLAND_DISPLAY, nor the
// XDG_RUNTIME_DIR its socket would be in), SDL's try of it gains nothing
// and its library prints a complaint of its own: every video driver but
// that one, unless the user named one (SDL_Quit clears it again).
void skipUnreachableWayland(const std::string& asked) {
    if (!asked.empty() || nonEmpty(std::getenv("WAYLAND_DISPLAY")) || nonEmpty(std::getenv("XDG_RUNTIME_DIR"))) return;
    std::string others;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* d = SDL_GetVideoDriver(i);
        if (d == nullptr || SDL_strcasecmp(d, "wayland") == 0) continue;
        if (!others.empty()) others += ',';
        others += d;
    }
    // Over an empty SDL_VIDEODRIVER too, which names none.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}

}  // namespace

bool isSoftwareGl(std::string_view glRenderer) {
    for (std::string_view cpu : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (containsNoCase(glRenderer, cpu)) return true;
    return false;
}

bool hasRenderNode(const std::string& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

SdlApp::SdlApp() = default;

SdlApp::~SdlApp() { shutdown(); }

const std::atomic<bool>& SdlApp::stopFlag() { return gStop; }

bool SdlApp::init(const SdlOptions& options, const SpriteBank& sprites, const SoundBank& sounds, std::string& error) {
    if (sdl_) {
        error = "the SDL back end is already running";
        return false;
    }
    options_ = options;
    // A missing font is the likeliest packaging fault: say so before anything else.
    if (!SdlCanvas::fontsPresent(options.fontDir, options.fonts, error)) return false;

    // We end the loop ourselves on SIGINT, SIGTERM and SIGHUP, with status 0.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click is a click, not also a finger; a touch's made-up click is skipped in SdlInput.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const char* given = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string asked = given != nullptr ? given : "";
    skipUnreachableWayland(asked);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = "no usable video: " + sdlError() + " (to run without a display, set SDL_VIDEODRIVER=dummy)";
        return false;
    }
    sdl_ = true;
    // Without a display SDL falls back to a driver that shows nothing; that
    // is only right when it was asked for (CI, screenshots).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool dummy = driver == "dummy" || driver == "offscreen" || driver == "evdev";
    if (dummy && SDL_strcasecmp(asked.c_str(), driver.c_str()) != 0) {
        error = "no usable video: no display found (to run without one, set SDL_VIDEODRIVER=dummy)";
        shutdown();
        return false;
    }

    catchQuitSignals();
    signals_ = true;

    double windowScale = 1.0;
    SDL_Rect usable;
    if (!dummy && !options.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        windowScale = chooseWindowScale(usable.w, usable.h);
    // Hidden until its size hints are on it and it is full screen if asked:
    // hints set on a window already full screen never reach X, and leaving
    // full screen would then let it shrink to nothing.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(std::lround(kScreenW * windowScale)),
                               static_cast<int>(std::lround(kScreenH * windowScale)), flags);
    if (window_ == nullptr) {
        error = "no usable video: cannot open a window: " + sdlError();
        shutdown();
        return false;
    }
    // Window managers scale it down for title bars and task switchers.
    if (!options.iconSvg.empty()) {
        SDL_RWops* rw = SDL_RWFromFile(options.iconSvg.c_str(), "rb");
        SDL_Surface* icon = rw != nullptr ? IMG_LoadSizedSVG_RW(rw, 128, 128) : nullptr;
        if (rw != nullptr) SDL_RWclose(rw);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        } else {
            say("the window has no icon: " + sdlError());
        }
    }

    if (!makeRenderer(error)) {
        shutdown();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // After the renderer: making one may give the window a new X window,
    // which has none of the old one's size hints.
    stopWhenWindowDestroyed(window_, gStop);
    endWhenDisplayLost(window_, displayLost_);
    SDL_SetWindowMinimumSize(window_, kScreenW / 2, kScreenH / 2);
    if (options.fullscreen) {
        if (options_.wmFullscreens ? options_.wmFullscreens(window_) : windowManagerFullscreens(window_))
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        else
            coverDisplay();
    }
    SDL_ShowWindow(window_);
    SDL_PumpEvents();  // the size the window got
    keepsWindowPixels_ = options_.keepsWindowPixels ? options_.keepsWindowPixels(renderer_) : keepsWindowPixels();

    // The output scale comes from the pixels we really got (high-DPI
    // displays give more than the window size says).
    SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    const float scale = outputScale(outW_, outH_);

    if (TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + oneLine(TTF_GetError());
        shutdown();
        return false;
    }
    ttf_ = true;
    canvas_ = std::make_unique<SdlCanvas>(renderer_, sprites, options.assetDir, scale);
    if (!canvas_->openFonts(options.fontDir, options.fonts, error) || !canvas_->createTarget(error)) {
        error = oneLine(error);
        shutdown();
        return false;
    }
    input_.attach(window_, &gStop);

    audio_.setNames(&sounds);

    // Black at once, rather than whatever the window held, while the first frame is made.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

// Full screen where no window manager would make it: a window without
// borders over the whole display.
void SdlApp::coverDisplay() {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect b;
    if (SDL_GetDisplayBounds(display, &b) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, b.x, b.y);
    SDL_SetWindowSize(window_, b.w, b.h);
}

bool SdlApp::makeRenderer(std::string& error) {
    // Without a GPU, OpenGL is drawn by the CPU, at several times the cost
    // of SDL's own software renderer, and Mesa stays mapped for the whole
    // run: decide before any renderer is made.
    const bool gpu = options_.gpuPresent ? options_.gpuPresent() : hasRenderNode();
    const bool asked = hintGiven(SDL_HINT_RENDER_DRIVER);
    if (!gpu && !asked) return makeSoftwareRenderer(RendererChoice::NoGpu, error);
    // Without a GPU, the user's renderer too keeps the window's pixels out
    // of OpenGL (as a normal hint: the user's own setting of it wins).
    if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const Uint32 tries[] = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE,
                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE,
                            SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE, SDL_RENDERER_TARGETTEXTURE};
    for (Uint32 rf : tries) {
        renderer_ = SDL_CreateRenderer(window_, -1, rf);
        if (renderer_) break;
    }
    if (renderer_ == nullptr) {
        error = "no usable video: cannot make a renderer: " + sdlError();
        return false;
    }
    // A renderer the user asked for stays.
    if (asked) {
        rendererChoice_ = RendererChoice::Asked;
        return true;
    }
    // A GPU that OpenGL still does not use (a virtual one, a missing
    // driver): the "accelerated" renderer is OpenGL drawn by the CPU.
    const std::string gl = options_.glRendererName ? options_.glRendererName(renderer_) : askGlRenderer(renderer_);
    if (!isSoftwareGl(gl)) {
        rendererChoice_ = RendererChoice::Gpu;
        return true;
    }
    SDL_DestroyRenderer(renderer_);
    return makeSoftwareRenderer(RendererChoice::CpuGl, error);
}

// SDL's own software renderer, and the window's pixels not through OpenGL
// either: a normal hint, so that the user's own SDL_FRAMEBUFFER_ACCELERATION
// wins.
bool SdlApp::makeSoftwareRenderer(RendererChoice why, std::string& error) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) {
        error = "no usable video: cannot make a software renderer: " + sdlError();
        return false;
    }
    rendererChoice_ = why;
    return true;
}

// SDL's software renderer draws into the window's own pixels, which stay
// as they were from one frame to the next.
bool SdlApp::keepsWindowPixels() const {
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
}

void SdlApp::shutdown() {
    canvas_.reset();  // its textures and fonts go before the renderer and SDL_ttf
    if (ttf_) TTF_Quit();
    ttf_ = false;
    audio_.close();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    input_.attach(nullptr, nullptr);
    if (sdl_) SDL_Quit();
    sdl_ = false;
    if (signals_) releaseQuitSignals();
    signals_ = false;
}

void SdlApp::present() { show(true); }

void SdlApp::show(bool all) {
    if (!renderer_ || !canvas_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const Letterbox b = fitLetterbox(outW, outH);
    const bool oneToOne = b.w == canvas_->targetWidth() && b.h == canvas_->targetHeight();
    if (all || windowDirty_ || !keepsWindowPixels_ || !oneToOne) {
        // The bars, then the picture: every pixel of the window.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const SDL_Rect bars[4] = {{0, 0, b.x, outH},
                                  {b.x + b.w, 0, outW - b.x - b.w, outH},
                                  {b.x, 0, b.w, b.y},
                                  {b.x, b.y + b.h, b.w, outH - b.y - b.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
        const SDL_Rect dst{b.x, b.y, b.w, b.h};
        SDL_RenderCopy(renderer_, canvas_->target(), nullptr, &dst);
    } else {
        // The window still holds the last picture: only what was redrawn.
        for (const SDL_Rect& r : canvas_->lastDamage()) {
            const SDL_Rect dst{b.x + r.x, b.y + r.y, r.w, r.h};
            SDL_RenderCopy(renderer_, canvas_->target(), &r, &dst);
        }
    }
    SDL_RenderPresent(renderer_);
    windowDirty_ = false;
    ++presents_;
}

bool SdlApp::followOutputSize(bool atOnce) {
    if (!renderer_ || !canvas_) return false;
    // With a target set, SDL gives the target's size.
    SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (w != outW_ || h != outH_) {
        outW_ = w;
        outH_ = h;
        outChangedAt_ = SDL_GetTicks64();
        windowDirty_ = true;
    }
    const float want = outputScale(w, h);
    if (want == canvas_->scale() || want == failedScale_) return false;
    if (!atOnce && SDL_GetTicks64() - outChangedAt_ < kRescaleRestMs) return false;
    const float was = canvas_->scale();
    std::string err;
    if (!canvas_->setScale(want, err)) {
        // Too large a target for this renderer: keep the last scale, stretched.
        say(oneLine(err));
        failedScale_ = want;
        if (!canvas_->setScale(was, err)) say(oneLine(err));
    }
    windowDirty_ = true;
    return canvas_->scale() != was;
}

void SdlApp::takeWindowEvents() {
    if (input_.takeRepaint()) {
        windowDirty_ = true;
        canvas_->invalidate();
    }
    followOutputSize();
}

bool SdlApp::saveFrame(const std::string& path, std::string& error) {
    if (!canvas_) {
        error = "nothing drawn yet";
        return false;
    }
    SurfacePtr shot = canvas_->capture(error);
    if (!shot) return false;
    const std::string part = path + ".part";
    if (IMG_SavePNG(shot.get(), part.c_str()) != 0) {
        error = "cannot write " + part + ": " + oneLine(IMG_GetError());
        std::remove(part.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) {
        error = "cannot rename " + part + " to " + path + ": " + ec.message();
        std::remove(part.c_str());
        return false;
    }
    return true;
}

int SdlApp::run(Runtime& rt) {
    if (!canvas_) return 1;
    while (turn(rt)) {
    }
    return 0;
}

bool SdlApp::turn(Runtime& rt) {
    if (!canvas_ || rt.quitRequested()) return false;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double period = freq / kFramesPerSecond;  // counter ticks per logic frame
    // After a stall (a dragged window, a slow disk) the game does not race
    // through the lost time: at most this many frames back to back.
    constexpr int kMaxCatchUp = 4;
    const bool wantShot = !options_.screenshotPath.empty();
    const std::int64_t shotFrame = std::max<std::int64_t>(1, options_.screenshotFrame);

    const Uint64 now = SDL_GetPerformanceCounter();
    if (!looping_) {
        looping_ = true;
        last_ = now;
        due_ = period;  // the first frame at once
    }
    due_ = std::min(due_ + static_cast<double>(now - last_), kMaxCatchUp * period);
    last_ = now;
    // Catch-up frames run logic only; one picture per turn.
    int ran = 0;
    while (due_ >= period && !rt.quitRequested()) {
        rt.tick(input_.next());
        due_ -= period;
        ++ran;
        if (wantShot && rt.frameIndex() == shotFrame) break;  // drawn and saved below
    }
    if (rt.quitRequested()) return false;
    if (ran > 0) {
        takeWindowEvents();
        const bool drew = rt.draw();
        rt.finish();
        if (wantShot && rt.frameIndex() == shotFrame) {
            std::string err;
            if (!saveFrame(options_.screenshotPath, err)) say(err);
        }
        // A frame that looks like the last one is not shown again.
        if (windowDirty_ || (drew && canvas_->lastRedraw() != SdlCanvas::Redraw::Nothing)) show(false);
        // Finding a sound device can take a tenth of a second (longer
        // without one): after the first picture, not before it.
        if (!audioTried_) {
            audioTried_ = true;
            std::string why;
            if (!audio_.open(why)) say(oneLine(why));
        }
        const double workMs = static_cast<double>(SDL_GetPerformanceCounter() - now) * 1000.0 / freq;
        ++stats_.turns;
        stats_.frames += static_cast<std::uint64_t>(ran);
        stats_.workMs += workMs;
        stats_.busiestMs = std::max(stats_.busiestMs, workMs);
    }

    // The rest of this frame: make the sprites not drawn yet, then sleep.
    auto msLeft = [&] {
        return (period - due_ - static_cast<double>(SDL_GetPerformanceCounter() - last_)) * 1000.0 / freq;
    };
    if (!canvas_->allPreloaded() && msLeft() > 3.0) canvas_->preload(msLeft() - 2.0);
    // To the microsecond: SDL_Delay's whole milliseconds left up to one
    // in every frame to be spun away on the clock.
    if (const double left = msLeft(); left > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
    return !rt.quitRequested();
}

}  // namespace rt
