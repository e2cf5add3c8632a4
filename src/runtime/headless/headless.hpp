// The test back end: no window, no audio device. It records what the last
// frame drew and every sound request with its frame number.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/services.hpp"
#include "runtime/sprites.hpp"

namespace rt {

struct DrawnText {
    std::string text;
    float x, y;
    int font;
    Color color;
    Align align;
};

struct DrawnSprite {
    SpriteId sprite;
    // Copied when drawn; empty when the id was outside the bank.
    std::string name;
    int frame;
    float x, y;
};

struct DrawnRect {
    Rect rect;
    Color color;
};

struct DrawnLine {
    float x1, y1, x2, y2;
    Color color;
    float width;
};

class HeadlessCanvas final : public Canvas {
public:
    // Only a reference to the bank is kept, so the bank must outlive the canvas.
    explicit HeadlessCanvas(const SpriteBank& bank) : bank_(bank) {}
    void beginFrame() override;
    void sprite(SpriteId id, int frame, float x, float y, float alpha) override;
    void fillRect(const Rect& r, Color c) override { rects.push_back({r, c}); }
    void line(float x1, float y1, float x2, float y2, Color c, float width) override {
        lines.push_back({x1, y1, x2, y2, c, width});
    }
    void text(std::string_view s, float x, float y, int font, Color c, Align align) override;
    // Does nothing, which leaves the recorded vectors readable until the next beginFrame() clears
    // them.
    void endFrame() override {}

    // What the last frame drew, in drawing order.
    std::vector<DrawnText> texts;
    std::vector<DrawnSprite> sprites;
    std::vector<DrawnRect> rects;
    std::vector<DrawnLine> lines;

private:
    const SpriteBank& bank_;
};

struct SoundEvent {
    std::int64_t frame;
    std::string name;
    enum Action { Play, Loop, Stop } action;
};

class HeadlessAudio final : public Audio {
public:
    explicit HeadlessAudio(const SoundBank& sounds) : sounds_(sounds) {}
    void play(SoundId id) override;
    void loop(SoundId id) override;
    void stop(SoundId id) override;
    // Only loops count: a sound started with play() is logged but never reported as playing, and a
    // loop counts until stop() is called for its id.
    bool isPlaying(SoundId id) const override { return looping_.count(id) != 0; }

    // Gives each event its frame number (the runtime's frame index).
    std::function<std::int64_t()> clock;
    // In the order of the calls; a stop() for a sound that was not looping is logged too.
    std::vector<SoundEvent> log;

private:
    // Without a clock every event gets frame 0.
    std::int64_t now() const { return clock ? clock() : 0; }
    const SoundBank& sounds_;
    // A set, so looping the same id twice holds one entry and a single stop() ends it, though the
    // log has both requests.
    std::set<SoundId> looping_;
};

class ScriptedInput final : public Input {
public:
    FrameInput next() override;
    // Frames come out of next() in the order pushed, one per call.
    void push(FrameInput in) { queue_.push_back(in); }

private:
    std::deque<FrameInput> queue_;
};

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(PlatformKind kind = PlatformKind::Other) : kind_(kind) {}
    PlatformKind kind() const override { return kind_; }
    bool openUrl(const std::string& url) override {
        // No browser is opened: the address is kept in call order and the call reports success.
        opened.push_back(url);
        return true;
    }
    // Lets one platform object report another kind from the next kind() call on.
    void setKind(PlatformKind k) { kind_ = k; }
    std::vector<std::string> opened;

private:
    PlatformKind kind_;
};

}  // namespace rt
