#include "runtime/runtime.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace rt {

// ---- Instance -------------------------------------------------------------

void Instance::setSprite(SpriteId s) {
    sprite_ = s;
    frame = 0;
}

// Wraps negative frames too: with 4 frames, -0.5 floors to -1, the remainder is -1, and adding 4
// gives frame 3.
int Instance::drawnFrame() const {
    if (sprite_ == kNoSprite) return 0;
    int n = rt_->sprites().frameCount(sprite_);
    if (n <= 0) return 0;
    // Nearly always in range: spare the division and the library floor.
    if (frame >= 0 && frame < n) return static_cast<int>(frame);
    long f = static_cast<long>(std::floor(frame));
    long m = f % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

void Instance::setTimer(int i, int frames) {
    assert(i >= 0 && i < kTimersPerInstance);
    // Armed for 3 frames in frame 10, a timer stores 13 and fires in tick 13. The minimum of 1
    // keeps the due frame ahead of the current one, and so also never 0, which means not armed.
    due_[static_cast<std::size_t>(i)] = rt_->frameIndex() + std::max(1, frames);
}

void Instance::clearTimer(int i) { due_[static_cast<std::size_t>(i)] = 0; }

bool Instance::timerArmed(int i) const { return due_[static_cast<std::size_t>(i)] != 0; }

void Instance::listenOverlap(KindId k) {
    overlapKinds_.set(static_cast<std::size_t>(k));
    rt_->overlapsStale_ = true;
    if (rt_->inOverlapPass_) rt_->listenedInPass_ = true;
}

// What was found for it stays: the pass skips a listener that listens to
// nothing.
void Instance::ignoreOverlaps() { overlapKinds_.reset(); }

void Instance::onDraw(Canvas& c) const { drawSelf(c); }

void Instance::drawSelf(Canvas& c) const {
    if (visible && sprite_ != kNoSprite) c.sprite(sprite_, drawnFrame(), x, y);
}

// ---- Sprite and sound tables ---------------------------------------------

SpriteId SpriteBank::add(SpriteDef def) {
    auto id = static_cast<SpriteId>(defs_.size());
    // The name has to be read before def is moved from. A name added twice finds the later sprite;
    // the earlier id still works.
    byName_[def.name] = id;
    defs_.push_back(std::move(def));
    return id;
}

SpriteId SpriteBank::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? kNoSprite : it->second;
}

// An id outside the table counts as 0 frames, which drawnFrame() and finish() take as nothing to
// wrap.
int SpriteBank::frameCount(SpriteId id) const {
    if (id < 0 || id >= size()) return 0;
    return static_cast<int>(defs_[static_cast<std::size_t>(id)].frames.size());
}

SoundId SoundBank::add(std::string name) {
    names_.push_back(std::move(name));
    return static_cast<SoundId>(names_.size() - 1);
}

// Among equal names the first one added is found, unlike in SpriteBank.
SoundId SoundBank::find(const std::string& name) const {
    auto it = std::find(names_.begin(), names_.end(), name);
    return it == names_.end() ? kNoSound : static_cast<SoundId>(it - names_.begin());
}

// ---- Random -----------------------------------------------------------------

int Mt64Random::uniform(int lo, int hi) {
    // An empty or single-value range takes no number from the generator, so its sequence does not
    // advance.
    if (hi <= lo) return lo;
    // Rejection sampling: exactly uniform, and the same on every platform.
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // The inner expression is 2^64 modulo range, the surplus that would favour low results. For
    // range 6 it is 4, so the top 4 values are drawn again; for a power of two it is 0 and nothing
    // is rejected.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    std::uint64_t v;
    do {
        v = gen_();
    } while (v > limit);
    // Added in 64 bits, since the offset alone can exceed an int when the range spans more than
    // half of all ints.
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(v % range));
}

// The multiplication binds tighter than the xor. It also keeps the two readings from cancelling
// out where both clocks are the same one.
std::uint64_t Mt64Random::clockSeed() {
    auto t = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    auto s = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(t) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(s);
}

// ---- Overlaps -----------------------------------------------------------------
// Everything that overlaps stands on a few points, so instances are bucketed
// in coarse cells and a listener only looks at its own cells' occupants.
// What that finds is kept for the frames after, while nothing comes, goes
// or moves: each listener's neighbours and partners.

namespace {

struct Grid {
    static constexpr int kCell = 64;
    // The grid reaches 512 pixels beyond the screen's left and top edges. Boxes further out are
    // clamped into the border cells, by insert() and visit() alike, so they still meet there.
    static constexpr int kOriginX = -512, kOriginY = -512;
    static constexpr int kCols = (kScreenW + 1024) / kCell + 1;
    static constexpr int kRows = (kScreenH + 1024) / kCell + 1;
    // What a test needs, stored flat so that it touches no instance.
    struct Entry {
        Instance* in;
        // The box as it stood at insertion; an instance moved by a handler later in the pass keeps
        // this one here.
        Rect box;
        KindId kind;
    };
    std::vector<std::vector<Entry>> cells = std::vector<std::vector<Entry>>(kCols * kRows);
    // Indices of the non-empty cells, each noted when its first entry arrives, so that clear()
    // need not walk the whole grid. Emptied cells keep their capacity for the next frame.
    std::vector<int> used;

    // Truncation is floor here: anything left of the origin clamps to 0.
    // (std::floor is a library call on baseline x86-64 and showed up.)
    static int col(float x) { return std::clamp(static_cast<int>((x - kOriginX) * (1.0f / kCell)), 0, kCols - 1); }
    static int row(float y) { return std::clamp(static_cast<int>((y - kOriginY) * (1.0f / kCell)), 0, kRows - 1); }

    void clear() {
        for (int i : used) cells[static_cast<std::size_t>(i)].clear();
        used.clear();
    }
    void insert(Instance* in) {
        // A box is entered in every cell it touches: x = 40 with width 100 covers columns 8 to 10,
        // as (40 + 512) / 64 is 8.6 and (140 + 512) / 64 is 10.2.
        const Rect b = in->worldBox();
        for (int r = row(b.y); r <= row(b.y + b.h); ++r)
            for (int c = col(b.x); c <= col(b.x + b.w); ++c) {
                auto& cell = cells[static_cast<std::size_t>(r * kCols + c)];
                if (cell.empty()) used.push_back(r * kCols + c);
                cell.push_back({in, b, in->kind()});
            }
    }
    // Calls f once for every entry whose box meets `b`: a pair is met only
    // in the cell that holds the top-left corner of the two boxes' overlap.
    template <class F>
    void visit(const Rect& b, F&& f, std::size_t* looked = nullptr) const {
        for (int r = row(b.y); r <= row(b.y + b.h); ++r)
            for (int c = col(b.x); c <= col(b.x + b.w); ++c)
                for (const Entry& e : cells[static_cast<std::size_t>(r * kCols + c)]) {
                    // Counted before any test, so an entry seen in several cells counts once for
                    // each.
                    if (looked) ++*looked;
                    if (!b.intersects(e.box)) continue;
                    // Boxes spanning x 40 to 140 and 70 to 150 share columns 9 and 10; their
                    // overlap starts at 70, in column 9, so column 10 skips the pair. Clamping
                    // gives an overlap off the grid one such cell as well.
                    if (col(std::max(b.x, e.box.x)) != c || row(std::max(b.y, e.box.y)) != r) continue;
                    f(e);
                }
    }
};

// The box that overlaps are found with; every empty box is alike.
Rect overlapBox(const Instance& in) { return in.box.empty() ? Rect{} : in.worldBox(); }

}  // namespace

struct Runtime::Overlaps {
    Grid grid;  // the boxes as they stood when the overlaps were found
    struct Near {
        KindId kind;
        Instance* in;
    };
    // A listener's neighbours (boxes that meet its own) and partners (those
    // of the kinds it listens to), as runs of `near` and `partners`.
    struct Listener {
        std::size_t nearFrom, nearTo, partnersFrom, partnersTo;
    };
    std::vector<Near> near;           // by kind, then in creation order
    std::vector<Instance*> partners;  // in creation order
    std::vector<Listener> listeners;
    // By instance, in the order they stood: its box, and its entry in
    // `listeners` (-1: it listened to nothing).
    std::vector<Rect> boxes;
    std::vector<int> listenerAt;
};

// ---- Runtime ----------------------------------------------------------------

Runtime::Runtime(Services services, const SpriteBank& sprites, const SoundBank& sounds)
    : services_(services), sprites_(sprites), sounds_(sounds), overlaps_(std::make_unique<Overlaps>()) {}

// Defined here because the header only declares Grid, and unique_ptr needs the complete type to
// delete it.
Runtime::~Runtime() = default;

void Runtime::addScreen(ScreenId id, ScreenBuilder build) { screens_.emplace_back(id, std::move(build)); }

void Runtime::adopt(std::unique_ptr<Instance> p) {
    p->serial_ = nextSerial_++;
    Instance* raw = p.get();
    instances_.push_back(std::move(p));
    if (inOverlapPass_) createdInOverlap_.push_back(raw);
    drawDirty_ = true;
    overlapsStale_ = true;
    raw->onCreate();
}

void Runtime::start(ScreenId first) { enterScreen(first, true); }

void Runtime::enterScreen(ScreenId id, bool gameStart) {
    auto it = std::find_if(screens_.begin(), screens_.end(), [&](auto& s) { return s.first == id; });
    if (it == screens_.end()) throw std::runtime_error("unknown screen");
    instances_.clear();  // the old screen's instances and their timers end
    drawOrder_.clear();
    overlapsStale_ = true;
    screen_ = id;
    it->second(*this);
    const std::size_t n = instances_.size();
    if (gameStart)
        for (std::size_t i = 0; i < n; ++i)
            if (!instances_[i]->destroyed_) instances_[i]->onGameStart();
    for (std::size_t i = 0; i < n; ++i)
        if (!instances_[i]->destroyed_) instances_[i]->onScreenStart();
}

void Runtime::tick(const FrameInput& in) {
    finish();
    // Counted before the timer pass, which compares due frames with this number.
    ++frame_;
    input_ = in;
    // The passes still run in the frame that quits.
    if (in.quit) quit_ = true;
    timerPass();
    if (in.press) pressPass(*in.press);
    stepPass();
    overlapPass();
    endStepPass();
    audio().endFrame();
    frameOpen_ = true;
}

bool Runtime::draw() {
    // A frame that asked for another screen keeps the picture before it:
    // its handlers may already have left the records for the next screen.
    if (screen_ < 0 || hasPending_) return false;
    drawPass();
    return true;
}

void Runtime::timerPass() {
    const std::size_t n = instances_.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (int t = 0; t < kTimersPerInstance; ++t) {
            Instance* in = instances_[i].get();
            // Checked before each timer, since the handler of an earlier one may have destroyed
            // the instance.
            if (in->destroyed_) break;
            auto& due = in->due_[static_cast<std::size_t>(t)];
            if (due != 0 && due <= frame_) {
                // Disarmed before the call, so that the handler can arm the same timer again;
                // clearing it afterwards would wipe that out. The new due frame is at least the
                // next one, so it cannot fire twice in this pass.
                due = 0;
                in->onTimer(t);
            }
        }
    }
}

// Every instance under the point gets the press, in creation order, not just the topmost.
// Visibility plays no part.
void Runtime::pressPass(Point p) {
    const std::size_t n = instances_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Instance* in = instances_[i].get();
        if (!in->destroyed_ && in->takesPress && in->worldBox().contains(p.x, p.y)) in->onPress();
    }
}

void Runtime::stepPass() {
    const std::size_t n = instances_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!instances_[i]->destroyed_) instances_[i]->onStep();
}

void Runtime::endStepPass() {
    const std::size_t n = instances_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!instances_[i]->destroyed_) instances_[i]->onEndStep();
}

// Whether an instance moved, or its box changed, since the overlaps were
// found. Nothing came or went since (that makes them stale): the same
// instances stand in the same order.
bool Runtime::overlapsMoved() const {
    const std::vector<Rect>& found = overlaps_->boxes;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (overlapBox(*instances_[i]) != found[i]) return true;
    return false;
}

// Every listener's neighbours and partners, from the boxes as they stand.
void Runtime::findOverlaps() {
    Overlaps& o = *overlaps_;
    const std::size_t n = instances_.size();
    o.grid.clear();
    o.near.clear();
    o.partners.clear();
    o.listeners.clear();
    o.listenerAt.assign(n, -1);
    o.boxes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Instance* in = instances_[i].get();
        in->foundAt_ = static_cast<int>(i);
        in->lastOverlapping_ = nullptr;
        o.boxes[i] = overlapBox(*in);
        if (!in->destroyed_ && !in->box.empty()) o.grid.insert(in);
    }
    for (std::size_t i = 0; i < n; ++i) {
        Instance* a = instances_[i].get();
        // One without a box yet is a listener too: given one in the pass,
        // it finds its partners there.
        if (a->destroyed_ || !a->overlapKinds_.any()) continue;
        Overlaps::Listener l{o.near.size(), 0, o.partners.size(), 0};
        if (!a->box.empty())
            o.grid.visit(
                a->worldBox(),
                [&](const Grid::Entry& e) {
                    if (e.in != a) o.near.push_back({e.kind, e.in});
                },
                &stats_.tested);
        const auto first = o.near.begin() + static_cast<std::ptrdiff_t>(l.nearFrom);
        std::sort(first, o.near.end(), [](const auto& x, const auto& y) {
            return x.kind != y.kind ? x.kind < y.kind : x.in->serial_ < y.in->serial_;
        });
        l.nearTo = o.near.size();
        for (auto it = first; it != o.near.end(); ++it)
            if (a->listensTo(it->kind)) o.partners.push_back(it->in);
        // The neighbours run by kind: the partners, of several kinds, are
        // put back in creation order, the order their handlers run in.
        std::sort(o.partners.begin() + static_cast<std::ptrdiff_t>(l.partnersFrom), o.partners.end(),
                  [](auto* x, auto* y) { return x->serial_ < y->serial_; });
        l.partnersTo = o.partners.size();
        o.listenerAt[i] = static_cast<int>(o.listeners.size());
        o.listeners.push_back(l);
    }
    overlapsStale_ = false;
}

void Runtime::overlapPass() {
    const std::size_t n = instances_.size();
    createdInOverlap_.clear();
    stats_ = {};
    listenedInPass_ = false;
    if (overlapsStale_ || overlapsMoved()) findOverlaps();
    const Overlaps& o = *overlaps_;
    if (o.listeners.empty()) return;
    inOverlapPass_ = true;
    std::size_t handled = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int l = o.listenerAt[i];
        if (l < 0 && !listenedInPass_) continue;  // listens to nothing, as when the overlaps were found
        Instance* a = instances_[i].get();
        if (a->destroyed_ || a->box.empty() || !a->overlapKinds_.any()) continue;
        Instance* const* from = nullptr;
        Instance* const* to = nullptr;
        if (l >= 0 && !listenedInPass_ && a->worldBox() == o.boxes[i]) {
            const Overlaps::Listener& found = o.listeners[static_cast<std::size_t>(l)];
            from = o.partners.data() + found.partnersFrom;
            to = o.partners.data() + found.partnersTo;
        } else {
            // Moved, or listening anew, by an earlier handler of this pass:
            // its partners among the boxes as the pass began.
            partners_.clear();
            o.grid.visit(
                a->worldBox(),
                [&](const Grid::Entry& e) {
                    if (e.in != a && a->listensTo(e.kind)) partners_.push_back(e.in);
                },
                &stats_.tested);
            std::sort(partners_.begin(), partners_.end(), [](auto* x, auto* y) { return x->serial_ < y->serial_; });
            from = partners_.data();
            to = from + partners_.size();
        }
        for (Instance* const* b = from; b != to; ++b) {
            if (a->destroyed_ || !a->overlapKinds_.any()) break;
            if ((*b)->destroyed_) continue;
            ++handled;
            a->onOverlap(**b);
        }
    }
    stats_.handled = handled;
    inOverlapPass_ = false;
}

bool Runtime::findOverlapping(const Instance& self, KindId k) const {
    const Rect sb = self.worldBox();
    auto hit = [&](const Instance* in) {
        return in != &self && !in->destroyed_ && in->kind_ == k && sb.intersects(in->worldBox());
    };
    if (!inOverlapPass_) {
        for (const auto& p : instances_)
            if (hit(p.get())) return true;
        return false;
    }
    // Remembered for the next time it asks (anyOverlapping); not one made
    // in this pass, whose box was not there when the overlaps were found.
    const Overlaps& o = *overlaps_;
    auto found = [&](const Instance* in) {
        if (in->foundAt_ >= 0) {
            self.lastOverlapping_ = in;
            self.lastOverlappingBox_ = o.boxes[static_cast<std::size_t>(in->foundAt_)];
        }
        return true;
    };
    for (const Instance* in : createdInOverlap_)
        if (hit(in)) return found(in);
    const auto at = static_cast<std::size_t>(self.foundAt_);
    if (self.foundAt_ >= 0 && o.listenerAt[at] >= 0 && sb == o.boxes[at]) {
        // A listener that stands where the overlaps were found: its neighbours.
        const Overlaps::Listener& l = o.listeners[static_cast<std::size_t>(o.listenerAt[at])];
        const auto last = o.near.begin() + static_cast<std::ptrdiff_t>(l.nearTo);
        auto it = std::lower_bound(o.near.begin() + static_cast<std::ptrdiff_t>(l.nearFrom), last, k,
                                   [](const Overlaps::Near& e, KindId kind) { return e.kind < kind; });
        for (; it != last && it->kind == k; ++it)
            if (hit(it->in)) return found(it->in);
        return false;
    }
    const Instance* any = nullptr;
    o.grid.visit(sb, [&](const Grid::Entry& e) {
        if (any == nullptr && hit(e.in)) any = e.in;
    });
    return any != nullptr && found(any);
}

void Runtime::drawPass() {
    Canvas& c = canvas();
    c.beginFrame();
    // The order only changes when instances come or go or a layer changes.
    auto byLayer = [](const Instance* l, const Instance* r) { return l->layer < r->layer; };
    // The size alone would miss one instance swept and another created between two draws; the flag
    // catches that.
    if (drawOrder_.size() != instances_.size() || drawDirty_) {
        drawOrder_.clear();
        for (auto& p : instances_) drawOrder_.push_back(p.get());
        std::stable_sort(drawOrder_.begin(), drawOrder_.end(), byLayer);
        drawDirty_ = false;
    } else if (!std::is_sorted(drawOrder_.begin(), drawOrder_.end(), byLayer)) {
        // The list is no longer in creation order here, so a stable sort by layer is not enough
        // and serials break the ties. The rebuild above starts from creation order and needs no
        // such step.
        std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [](const Instance* l, const Instance* r) {
            return l->layer != r->layer ? l->layer < r->layer : l->serial_ < r->serial_;
        });
    }
    for (Instance* in : drawOrder_)
        if (!in->destroyed_) in->onDraw(c);
    c.endFrame();
}

void Runtime::finish() {
    if (!frameOpen_) return;
    // Cleared first, so a second call, such as the one tick() makes after runFrame(), does not
    // advance the animation again.
    frameOpen_ = false;
    for (auto& p : instances_) {
        Instance* in = p.get();
        if (in->destroyed_ || in->animSpeed == 0 || in->sprite_ == kNoSprite) continue;
        int n = sprites_.frameCount(in->sprite_);
        in->frame += in->animSpeed;
        // With 4 frames, 4.25 wraps to 0.25 and -0.25 to 3.75. fmod keeps the sign of its first
        // argument, hence the added n for negative frames.
        if (n > 0 && (in->frame >= n || in->frame < 0)) in->frame = std::fmod(in->frame, n) + (in->frame < 0 ? n : 0);
    }
    sweep();
    if (hasPending_) {
        // Cleared before entering: a switch requested by the new screen's builder or start
        // handlers then stays pending until the next frame ends.
        hasPending_ = false;
        enterScreen(pendingScreen_, false);
    }
}

void Runtime::sweep() {
    if (std::erase_if(instances_, [](const auto& p) { return p->destroyed_; }) > 0) {
        drawDirty_ = true;
        overlapsStale_ = true;
    }
}

bool Runtime::exists(KindId k) const {
    for (const auto& p : instances_)
        if (p->kind_ == k && !p->destroyed_) return true;
    return false;
}

int Runtime::count(KindId k) const {
    int n = 0;
    for (const auto& p : instances_)
        if (p->kind_ == k && !p->destroyed_) ++n;
    return n;
}

namespace {

// The live instances of one kind (or of every kind, kind < 0), in creation
// order; those created meanwhile are not visited.
template <class Fn>
void visit(const std::vector<std::unique_ptr<Instance>>& all, KindId k, Fn&& fn) {
    // Indexed with a fixed count because fn may create instances, which can reallocate the vector
    // and invalidate iterators.
    const std::size_t n = all.size();
    for (std::size_t i = 0; i < n; ++i)
        if ((k < 0 || all[i]->kind() == k) && !all[i]->destroyed()) fn(*all[i]);
}

// The oldest live instance, or null. A const unique_ptr still gives a non-const pointer, so both
// first() overloads can share this.
Instance* firstOf(const std::vector<std::unique_ptr<Instance>>& all, KindId k) {
    for (const auto& p : all)
        if (p->kind() == k && !p->destroyed()) return p.get();
    return nullptr;
}

}  // namespace

Instance* Runtime::first(KindId k) { return firstOf(instances_, k); }

const Instance* Runtime::first(KindId k) const { return firstOf(instances_, k); }

void Runtime::forEach(KindId k, const std::function<void(Instance&)>& fn) { visit(instances_, k, fn); }

void Runtime::forEach(KindId k, const std::function<void(const Instance&)>& fn) const { visit(instances_, k, fn); }

void Runtime::forEachInstance(const std::function<void(Instance&)>& fn) { visit(instances_, -1, fn); }

void Runtime::forEachInstance(const std::function<void(const Instance&)>& fn) const { visit(instances_, -1, fn); }

// Only marks them, so it can be called from a handler in the middle of a pass; the objects stay in
// memory until the frame ends.
void Runtime::destroyAll(KindId k) {
    for (auto& p : instances_)
        if (p->kind_ == k) p->destroyed_ = true;
}

// Affects the instances present now; those created later keep their own setting.
void Runtime::setKindVisible(KindId k, bool visible) {
    for (auto& p : instances_)
        if (p->kind_ == k) p->visible = visible;
}

std::size_t Runtime::instanceCount() const {
    std::size_t n = 0;
    for (const auto& p : instances_)
        if (!p->destroyed_) ++n;
    return n;
}

}  // namespace rt
