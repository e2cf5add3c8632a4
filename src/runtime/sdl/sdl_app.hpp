// The SDL2 back end as a whole: window, renderer, canvas, sound, input,
// platform, and the fixed-rate loop. A game makes its runtime on the
// services of an SdlApp after a successful init(), provides its sounds, and
// then calls run(), or turn() for as long as it returns true when it has
// work of its own between frames (the game's wiring: app/sdl_options.hpp).
//
// Sounds are provided after init(); the sound device is opened once the
// first frame is shown, and they are made from then on. A background
// recipe runs on a worker thread, so it must not touch anything that dies
// before the app. The sprite and sound tables must outlive the app. No
// audio device is not an error: the game runs silent.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime/sdl/sdl_audio.hpp"
#include "runtime/sdl/sdl_canvas.hpp"
#include "runtime/sdl/sdl_input.hpp"
#include "runtime/sdl/sdl_platform.hpp"
#include "runtime/sprites.hpp"

namespace rt {

struct SdlOptions {
    std::string title;
    bool fullscreen = false;
    std::string assetDir;
    std::string fontDir;
    std::vector<FontDef> fonts;
    // An SVG file for the window's icon; none when empty.
    std::string iconSvg;
    // When set, logic frame `screenshotFrame` (the first is 1) is saved
    // there as a PNG.
    std::string screenshotPath;
    std::int64_t screenshotFrame = 0;
    // The GL_RENDERER string behind a renderer, empty when it is not an
    // OpenGL one. Unset: OpenGL is asked; tests put in names of their own.
    std::function<std::string(SDL_Renderer*)> glRendererName;
    // Whether there is a GPU for OpenGL to draw with. Unset: hasRenderNode();
    // tests put in answers of their own.
    std::function<bool()> gpuPresent;
    // Whether the window manager makes a window full screen when asked.
    // Unset: windowManagerFullscreens(); tests put in answers of their own.
    std::function<bool(SDL_Window*)> wmFullscreens;
    // Whether the window still holds the last picture after a present, so
    // that a frame need only copy what it redrew. Unset: only SDL's software
    // renderer does; tests put in answers of their own.
    std::function<bool(SDL_Renderer*)> keepsWindowPixels;
};

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU.
bool isSoftwareGl(std::string_view glRenderer);

// Whether `dir` holds a DRM render node (renderD128, ...): without one no
// GPU is there, and OpenGL would only be drawn by the CPU.
bool hasRenderNode(const std::string& dir = "/dev/dri");

class SdlApp {
public:
    SdlApp();
    ~SdlApp();
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    // False with a one-line message when there is no usable video or a
    // font is missing.
    bool init(const SdlOptions& options, const SpriteBank& sprites, const SoundBank& sounds, std::string& error);

    // Valid after a successful init().
    SdlCanvas& canvas() { return *canvas_; }
    SdlAudio& audio() { return audio_; }
    SdlInput& input() { return input_; }
    SdlPlatform& platform() { return platform_; }

    // 60 logic frames a second until the runtime asks to quit (also on
    // SIGINT, SIGTERM, SIGHUP or the window's close button); returns 0.
    int run(Runtime& rt);
    // One turn of that loop: the logic frames that are due (several after
    // a stall), one draw, at most one present, then the rest of the frame
    // asleep. False once the runtime asks to quit.
    bool turn(Runtime& rt);
    // What the turns did so far, for benchmarks and tests.
    struct LoopStats {
        std::uint64_t turns = 0;   // turns that ran logic
        std::uint64_t frames = 0;  // logic frames
        double workMs = 0;         // the turns' time awake
        double busiestMs = 0;      // the longest of them
    };
    const LoopStats& loopStats() const { return stats_; }
    void resetLoopStats() { stats_ = {}; }

    // Copies the last frame to the window, letterboxed, and shows it.
    void present();
    // Keeps the picture's scale at the window's pixel size. A size that
    // keeps changing (a border being dragged) is followed once it has
    // rested for kRescaleRestMs, unless atOnce; until then the picture is
    // stretched. True when the scale changed.
    bool followOutputSize(bool atOnce = false);
    static constexpr Uint64 kRescaleRestMs = 250;
    // Frames shown so far; the loop shows none in which nothing changed.
    std::uint64_t presents() const { return presents_; }
    // How the renderer was chosen.
    enum class RendererChoice {
        Asked,     // the user's SDL_RENDER_DRIVER
        Gpu,       // SDL's accelerated renderer, on a GPU
        NoGpu,     // no GPU: SDL's software renderer, and no OpenGL loaded
        CpuGl,     // OpenGL drawn by the CPU, put aside for SDL's software renderer
    };
    RendererChoice rendererChoice() const { return rendererChoice_; }
    // The render target as a PNG; written under a temporary name and
    // renamed, so that nobody sees half a file.
    bool saveFrame(const std::string& path, std::string& error);
    const std::vector<TextRect>& textRects() const { return canvas_->textRects(); }

    // Runs `f` when the connection to the display is lost, before the
    // process ends with status 1 (on X11, where Xlib would end it at once).
    void whenDisplayLost(std::function<void()> f) { displayLost_ = std::move(f); }

    void setTitle(const std::string& title) {
        if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
    }

    float scale() const { return canvas_ ? canvas_->scale() : 1.0f; }
    bool vsync() const { return vsync_; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

    // Set by SIGINT, SIGTERM and SIGHUP while an app is initialised.
    static const std::atomic<bool>& stopFlag();

private:
    void shutdown();
    bool makeRenderer(std::string& error);
    bool makeSoftwareRenderer(RendererChoice why, std::string& error);
    void coverDisplay();
    bool keepsWindowPixels() const;
    // Copies the target to the window and shows it: all of it, or only what
    // the last frame redrew when the window kept the rest.
    void show(bool all);
    void takeWindowEvents();

    SdlOptions options_;
    std::function<void()> displayLost_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    SdlAudio audio_;
    SdlInput input_;
    SdlPlatform platform_;
    bool sdl_ = false, ttf_ = false, signals_ = false, vsync_ = false;
    RendererChoice rendererChoice_ = RendererChoice::Gpu;
    bool keepsWindowPixels_ = false;
    bool windowDirty_ = true;  // the window does not show the target as it is
    std::uint64_t presents_ = 0;
    int outW_ = 0, outH_ = 0;
    Uint64 outChangedAt_ = 0;
    float failedScale_ = 0;
    LoopStats stats_;
    bool audioTried_ = false;
    bool looping_ = false;
    Uint64 last_ = 0;  // counter at the start of the last turn
    double due_ = 0;   // counter ticks of logic not yet run
};

}  // namespace rt
