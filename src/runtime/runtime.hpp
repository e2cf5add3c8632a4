// The 2D game runtime: screens of instances, frame passes, timers,
// sprites, overlaps and presses. It knows nothing of the game.
//
// One frame: timers that expire, the press, step handlers, overlap
// handlers, end-of-step handlers, then (when the back end wants a picture)
// draw. A pass runs the handlers of the instances that stood when it
// began; an instance created during a pass joins from the next pass on,
// one destroyed is skipped by every later handler and not drawn. Draw
// handlers only read, so logic never depends on whether, or how often, a
// frame is drawn. Queries (exists, forEach, anyOverlapping) see every live
// instance.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/services.hpp"
#include "runtime/sprites.hpp"
#include "runtime/types.hpp"

namespace rt {

inline constexpr int kMaxKinds = 256;
inline constexpr int kTimersPerInstance = 8;

class Runtime;

class Instance {
public:
    // Made through Runtime::create, which hands the instance its runtime
    // first, so that the constructor can already use it (sprites, timers).
    Instance(Runtime& runtime, KindId kind) : kind_(kind), rt_(&runtime) {}
    virtual ~Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    KindId kind() const { return kind_; }
    std::uint64_t serial() const { return serial_; }
    // Const members (draw handlers among them) reach the runtime only to
    // read it: no sounds, no screen switches, no instances changed.
    Runtime& runtime() { return *rt_; }
    const Runtime& runtime() const { return *rt_; }

    // Position (the sprite's origin stands on it) and look.
    float x = 0, y = 0;
    double frame = 0;      // drawn as floor(frame) modulo the frame count
    double animSpeed = 0;  // frames advanced per logic frame, after drawing
    bool visible = true;
    int layer = 0;         // drawing order: lower first, then creation order

    // Setting a sprite restarts it at frame 0 (also the same sprite again).
    void setSprite(SpriteId s);
    SpriteId sprite() const { return sprite_; }
    int drawnFrame() const;

    // Area for presses and overlaps, relative to the position; empty: none.
    Rect box;
    Rect worldBox() const { return box.moved(x, y); }
    bool takesPress = false;
    void listenOverlap(KindId k);
    // Listens to nothing more: from its next handler on, none runs.
    void ignoreOverlaps();
    bool listensTo(KindId k) const { return overlapKinds_.test(static_cast<std::size_t>(k)); }
    bool listensToAnything() const { return overlapKinds_.any(); }

    // One-shot frame timers: armed now for n frames (at least 1), the
    // handler runs once in the timer pass of the frame n frames later.
    void setTimer(int i, int frames);
    void clearTimer(int i);
    bool timerArmed(int i) const;

    void destroy() { destroyed_ = true; }
    bool destroyed() const { return destroyed_; }

    // Handlers; the defaults do nothing, onDraw draws the sprite.
    virtual void onCreate() {}
    virtual void onGameStart() {}
    virtual void onScreenStart() {}
    virtual void onTimer(int /*i*/) {}
    virtual void onPress() {}
    virtual void onStep() {}
    virtual void onOverlap(Instance& /*other*/) {}
    // After every overlap: what the next frame's handlers read.
    virtual void onEndStep() {}
    virtual void onDraw(Canvas& c) const;

protected:
    void drawSelf(Canvas& c) const;

private:
    friend class Runtime;
    KindId kind_;
    std::uint64_t serial_ = 0;
    Runtime* rt_;
    SpriteId sprite_ = kNoSprite;
    int foundAt_ = -1;  // its entry where the runtime last found overlaps; -1: none
    bool destroyed_ = false;
    // The instance anyOverlapping last found for it, and that one's box as
    // the overlaps were found: kept here, so that asking again reads little.
    mutable const Instance* lastOverlapping_ = nullptr;
    mutable Rect lastOverlappingBox_;
    std::bitset<kMaxKinds> overlapKinds_;
    std::array<std::int64_t, kTimersPerInstance> due_{};  // frame index, 0: not armed
};

struct Services {
    Canvas* canvas = nullptr;
    Audio* audio = nullptr;
    Random* random = nullptr;
    Platform* platform = nullptr;
};

class Runtime {
public:
    using ScreenBuilder = std::function<void(Runtime&)>;

    Runtime(Services services, const SpriteBank& sprites, const SoundBank& sounds);
    ~Runtime();

    // Screens: a builder creates the screen's instances in their order.
    void addScreen(ScreenId id, ScreenBuilder build);
    // Builds the first screen, runs game-start then screen-start handlers.
    void start(ScreenId first);
    // One logic frame with this input, not drawn: the end of the last
    // frame (animation, sweep, a screen switch) if still open, then this
    // frame's passes and its sounds. The frame stays open, so that draw()
    // shows it as its handlers left it, until the next tick() or finish().
    void tick(const FrameInput& in);
    // Draws the current state; changes nothing the game reads. Draws
    // nothing once a screen switch is pending, and says so: the last
    // picture stays.
    bool draw();
    // Ends the open frame, if any.
    void finish();
    // tick, draw and finish: one whole frame.
    void runFrame(const FrameInput& in) {
        tick(in);
        draw();
        finish();
    }

    // Asked during a frame, the switch happens at its end.
    void gotoScreen(ScreenId id) { pendingScreen_ = id; hasPending_ = true; }
    bool switchPending() const { return hasPending_; }
    ScreenId screen() const { return screen_; }
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // This frame's input.
    bool backspacePressed() const { return input_.backspace; }
    // Index of the frame being run (the first frame is 1).
    std::int64_t frameIndex() const { return frame_; }

    // Makes T(*this, args...) and adds it to the screen.
    template <class T, class... A>
    T& create(A&&... args) {
        auto p = std::make_unique<T>(*this, std::forward<A>(args)...);
        T& ref = *p;
        adopt(std::move(p));
        return ref;
    }

    bool exists(KindId k) const;
    int count(KindId k) const;
    Instance* first(KindId k);
    const Instance* first(KindId k) const;
    void forEach(KindId k, const std::function<void(Instance&)>& fn);
    void forEach(KindId k, const std::function<void(const Instance&)>& fn) const;
    void forEachInstance(const std::function<void(Instance&)>& fn);
    void forEachInstance(const std::function<void(const Instance&)>& fn) const;
    void destroyAll(KindId k);
    void setKindVisible(KindId k, bool visible);
    // Whether a live instance of kind k overlaps `self` (self excluded).
    // Asked in every frame by a handler in the overlap pass, it is most
    // often answered by the instance that answered it last.
    bool anyOverlapping(const Instance& self, KindId k) const {
        const Instance* last = self.lastOverlapping_;
        if (inOverlapPass_ && last != nullptr && last->kind_ == k && stillOverlaps(self, *last)) return true;
        return findOverlapping(self, k);
    }

    Canvas& canvas() { return *services_.canvas; }
    Audio& audio() { return *services_.audio; }
    Random& random() { return *services_.random; }
    Platform& platform() { return *services_.platform; }
    const Platform& platform() const { return *services_.platform; }
    const SpriteBank& sprites() const { return sprites_; }
    const SoundBank& sounds() const { return sounds_; }

    std::size_t instanceCount() const;
    // Every instance the screen holds, the destroyed ones not yet swept
    // too: what its memory grows with.
    std::size_t storedInstances() const { return instances_.size(); }

    // Work of the last frame's overlap pass: grid entries looked at and
    // handlers run. Lets tests and benchmarks see that the pair testing
    // grows with the handlers, not with the square of the instances, and
    // that a frame in which nothing came, went or moved tests none.
    struct OverlapStats {
        std::size_t tested = 0;
        std::size_t handled = 0;
    };
    const OverlapStats& overlapStats() const { return stats_; }

private:
    friend class Instance;  // listenOverlap() makes the overlaps found stale
    void adopt(std::unique_ptr<Instance> p);
    void timerPass();
    void pressPass(Point p);
    void stepPass();
    void overlapPass();
    bool findOverlapping(const Instance& self, KindId k) const;
    // Whether the instance last found overlapping `self` would be found
    // again: live, where the overlaps were found, and meeting self where
    // self stands now.
    static bool stillOverlaps(const Instance& self, const Instance& last) {
        const Rect b = last.worldBox();
        return &last != &self && !last.destroyed_ && b == self.lastOverlappingBox_ && self.worldBox().intersects(b);
    }
    bool overlapsMoved() const;
    void findOverlaps();
    void endStepPass();
    void drawPass();
    void enterScreen(ScreenId id, bool gameStart);
    void sweep();

    Services services_;
    const SpriteBank& sprites_;
    const SoundBank& sounds_;
    std::vector<std::pair<ScreenId, ScreenBuilder>> screens_;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::vector<Instance*> drawOrder_;
    FrameInput input_;
    std::int64_t frame_ = 0;
    std::uint64_t nextSerial_ = 1;
    ScreenId screen_ = -1;
    ScreenId pendingScreen_ = -1;
    bool hasPending_ = false;
    bool quit_ = false;
    bool frameOpen_ = false;
    bool inOverlapPass_ = false;
    bool drawDirty_ = true;
    // The overlaps found are kept until an instance comes or is swept, or
    // a listener listens to more; a move is seen by comparing boxes.
    bool overlapsStale_ = true;
    bool listenedInPass_ = false;
    std::vector<Instance*> createdInOverlap_;
    std::vector<Instance*> partners_;
    OverlapStats stats_;

    struct Overlaps;
    std::unique_ptr<Overlaps> overlaps_;
};

}  // namespace rt
