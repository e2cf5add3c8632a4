// The services the runtime and the game use, behind small interfaces so
// that tests run without SDL: drawing, sound, input, randomness, platform.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "runtime/types.hpp"

namespace rt {

// Drawing in logical pixels. Text: '#' starts a new line; y is the top of
// the first line; x is the left end, the centre or the right end by align.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void beginFrame() = 0;
    virtual void sprite(SpriteId id, int frame, float x, float y, float alpha = 1.0f) = 0;
    virtual void fillRect(const Rect& r, Color c) = 0;
    virtual void line(float x1, float y1, float x2, float y2, Color c, float width = 1.0f) = 0;
    virtual void text(std::string_view s, float x, float y, int font, Color c, Align align) = 0;
    virtual void endFrame() = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(SoundId id) = 0;   // once
    virtual void loop(SoundId id) = 0;   // from its beginning, until stopped
    virtual void stop(SoundId id) = 0;
    virtual bool isPlaying(SoundId id) const = 0;
    // Called by the runtime once at the end of every logic frame.
    virtual void endFrame() {}
};

// What the player did since the last logic frame.
struct FrameInput {
    std::optional<Point> press;  // left button or finger going down
    bool backspace = false;      // key went down in this frame, not a repeat
    bool quit = false;           // window closed or a signal asked us to stop
};

class Input {
public:
    virtual ~Input() = default;
    virtual FrameInput next() = 0;
};

// The game's one random source.
class Random {
public:
    virtual ~Random() = default;
    virtual void seed(std::uint64_t s) = 0;
    // Uniform whole number in [lo, hi].
    virtual int uniform(int lo, int hi) = 0;
};

class Mt64Random final : public Random {
public:
    explicit Mt64Random(std::uint64_t s = 0) : gen_(s) {}
    void seed(std::uint64_t s) override { gen_.seed(s); }
    int uniform(int lo, int hi) override;
    static std::uint64_t clockSeed();

private:
    std::mt19937_64 gen_;
};

enum class PlatformKind { Android, IOS, WindowsPhone, WindowsStore, Other };

class Platform {
public:
    virtual ~Platform() = default;
    virtual PlatformKind kind() const = 0;
    // Opens the address in the system browser; the address is handed over
    // as one argument, never through a shell. False when it could not.
    virtual bool openUrl(const std::string& url) = 0;
};

}  // namespace rt
