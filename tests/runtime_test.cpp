// The runtime's frame semantics, driven through the headless back end.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/headless/headless.hpp"
#include "runtime/runtime.hpp"

namespace {

using rt::Instance;

enum Kind { kProbe = 1, kOther, kTarget };

std::vector<std::string> gLog;

// An instance whose handlers log and can run an extra action.
struct Probe : Instance {
    Probe(rt::Runtime& r, std::string n, Kind k = kProbe) : Instance(r, k), name(std::move(n)) {}
    std::string name;
    std::function<void(Probe&, const char*)> act;
    void note(const char* pass) {
        gLog.push_back(name + ":" + pass);
        if (act) act(*this, pass);
    }
    void onGameStart() override { note("game"); }
    void onScreenStart() override { note("start"); }
    void onTimer(int i) override { note(i == 0 ? "timer0" : "timer1"); }
    void onPress() override { note("press"); }
    void onStep() override { note("step"); }
    void onOverlap(Instance& o) override {
        gLog.push_back(name + ":overlap:" + static_cast<Probe&>(o).name);
        if (act) act(*this, "overlap");
    }
    void onEndStep() override {
        if (logEndStep) note("endstep");
    }
    bool logEndStep = false;
    void onDraw(rt::Canvas& c) const override {
        gLog.push_back(name + ":draw");
        drawSelf(c);
    }
};

struct World {
    rt::SpriteBank sprites;
    rt::SoundBank sounds;
    rt::HeadlessCanvas canvas{sprites};
    rt::HeadlessAudio audio{sounds};
    rt::Mt64Random random{1};
    rt::HeadlessPlatform platform;
    rt::Runtime runtime{{&canvas, &audio, &random, &platform}, sprites, sounds};

    World() { gLog.clear(); }
    void frame(std::optional<rt::Point> press = {}) {
        rt::FrameInput in;
        in.press = press;
        runtime.runFrame(in);
    }
};

Probe& boxed(rt::Runtime& r, const std::string& name, float x, float y, Kind k = kProbe) {
    auto& p = r.create<Probe>(name, k);
    p.x = x;
    p.y = y;
    p.box = {-10, -10, 20, 20};
    return p;
}

std::vector<std::string> only(const std::string& name) {
    std::vector<std::string> out;
    for (auto& l : gLog)
        if (l.rfind(name + ":", 0) == 0) out.push_back(l.substr(name.size() + 1));
    return out;
}

TEST(Runtime, FramesForRoundsToWholeFramesOfAtLeastOne) {
    struct Case {
        double seconds;
        int frames;
    };
    for (auto c : {Case{0.75, 45}, Case{0.5, 30}, Case{0.2, 12}, Case{0.05, 3}, Case{0.02, 1}, Case{0.001, 1}, Case{0, 1}})
        EXPECT_EQ(rt::framesFor(c.seconds), c.frames) << c.seconds;
}

TEST(Runtime, PassesRunInOrderAndNewcomersJoinFromTheNextPass) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& a = boxed(r, "a", 50, 50);
        a.takesPress = true;
        a.listenOverlap(kProbe);
        a.setTimer(0, 1);
        a.act = [](Probe& self, const char* pass) {
            std::string p = pass;
            // One newcomer per pass; each must skip the pass that made it.
            if (p == "timer0") boxed(self.runtime(), "t", 50, 50).takesPress = true;
            if (p == "press") boxed(self.runtime(), "p", 50, 50);
            if (p == "step") boxed(self.runtime(), "s", 50, 50);
            if (p == "overlap" && !self.runtime().exists(kOther)) boxed(self.runtime(), "o", 50, 50, kOther);
        };
    });
    w.runtime.start(0);
    w.frame(rt::Point{50, 50});
    EXPECT_EQ(only("a"), (std::vector<std::string>{"game", "start", "timer0", "press", "step", "overlap:t", "overlap:p",
                                                   "overlap:s", "draw"}));
    EXPECT_EQ(only("t"), (std::vector<std::string>{"press", "step", "draw"}));
    EXPECT_EQ(only("p"), (std::vector<std::string>{"step", "draw"}));
    EXPECT_EQ(only("s"), (std::vector<std::string>{"draw"}));
    EXPECT_EQ(only("o"), (std::vector<std::string>{"draw"}));
}

TEST(Runtime, EndOfStepComesAfterOverlapsAndTickAloneDrawsNothing) {
    World w;
    rt::SpriteDef def;
    def.name = "s";
    def.frames.resize(2);
    const rt::SpriteId sprite = w.sprites.add(def);
    w.runtime.addScreen(0, [&](rt::Runtime& r) {
        auto& a = boxed(r, "a", 50, 50);
        a.logEndStep = true;
        a.listenOverlap(kProbe);
        a.setSprite(sprite);
        a.animSpeed = 1;
        boxed(r, "b", 50, 50);
    });
    w.runtime.start(0);
    w.runtime.tick({});
    w.runtime.tick({});
    EXPECT_EQ(only("a"), (std::vector<std::string>{"game", "start", "step", "overlap:b", "endstep", "step",
                                                   "overlap:b", "endstep"}));
    EXPECT_TRUE(w.canvas.sprites.empty());
    // Drawing shows the open frame as its handlers left it, as often as asked,
    // and the frame's end (here the animation) comes only after it.
    w.runtime.draw();
    w.runtime.draw();
    EXPECT_EQ(w.canvas.sprites.at(0).frame, 1);
    w.runtime.finish();
    w.runtime.draw();
    EXPECT_EQ(w.canvas.sprites.at(0).frame, 0);
    EXPECT_EQ(w.runtime.frameIndex(), 2);
}

TEST(Runtime, DestroyedInstanceTakesPartInNoLaterPassAndIsNotDrawn) {
    World w;
    Probe* victim = nullptr;
    w.runtime.addScreen(0, [&](rt::Runtime& r) {
        auto& killer = boxed(r, "k", 10, 10);
        victim = &boxed(r, "v", 10, 10);
        victim->setTimer(0, 1);
        killer.act = [&](Probe&, const char* pass) {
            if (std::string(pass) == "step") victim->destroy();
        };
    });
    w.runtime.start(0);
    w.frame();
    // The victim's timer ran before the step pass; the victim's own step
    // comes after the killer's, so it is skipped, and so is its draw.
    EXPECT_EQ(only("v"), (std::vector<std::string>{"game", "start", "timer0"}));
    EXPECT_EQ(w.runtime.instanceCount(), 1u);
}

TEST(Runtime, DestroyedInstanceTakesNoPress) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& killer = boxed(r, "k", 100, 100);
        killer.takesPress = true;
        killer.setTimer(0, 1);
        // Both victims stand under the press; one is destroyed before the
        // press pass, one in it by an instance that comes first.
        boxed(r, "before", 100, 100).takesPress = true;
        boxed(r, "during", 100, 100).takesPress = true;
        killer.act = [](Probe& self, const char* pass) {
            const std::string p = pass;
            self.runtime().forEachInstance([&](Instance& in) {
                const std::string n = static_cast<Probe&>(in).name;
                if ((p == "timer0" && n == "before") || (p == "press" && n == "during")) in.destroy();
            });
        };
    });
    w.runtime.start(0);
    w.frame(rt::Point{100, 100});
    EXPECT_EQ(only("k"), (std::vector<std::string>{"game", "start", "timer0", "press", "step", "draw"}));
    EXPECT_EQ(only("before"), (std::vector<std::string>{"game", "start"}));
    EXPECT_EQ(only("during"), (std::vector<std::string>{"game", "start"}));
}

TEST(Runtime, PressReachesEveryInstanceUnderThePointThatTakesPresses) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        boxed(r, "under", 100, 100).takesPress = true;
        auto& over = boxed(r, "over", 100, 100);
        over.takesPress = true;
        over.layer = 10;  // drawn on top; still both get the press
        boxed(r, "deaf", 100, 100);
        boxed(r, "away", 200, 100).takesPress = true;
        auto& hidden = boxed(r, "hidden", 100, 100);
        hidden.takesPress = true;
        hidden.visible = false;  // hiding only stops drawing
    });
    w.runtime.start(0);
    gLog.clear();
    w.frame(rt::Point{105, 95});
    EXPECT_EQ(only("under"), (std::vector<std::string>{"press", "step", "draw"}));
    EXPECT_EQ(only("over"), (std::vector<std::string>{"press", "step", "draw"}));
    EXPECT_EQ(only("hidden"), (std::vector<std::string>{"press", "step", "draw"}));
    EXPECT_EQ(only("deaf"), (std::vector<std::string>{"step", "draw"}));
    EXPECT_EQ(only("away"), (std::vector<std::string>{"step", "draw"}));
    // The box is half-open: its right edge belongs to the neighbour.
    gLog.clear();
    w.frame(rt::Point{110, 100});
    EXPECT_TRUE(only("under").size() == 2u);
}

TEST(Runtime, OverlapRunsOncePerPairEveryFrameAndSkipsADestroyedPartner) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& cell = boxed(r, "cell", 300, 300);
        cell.listenOverlap(kTarget);
        boxed(r, "m1", 300, 300, kTarget);
        boxed(r, "m2", 302, 298, kTarget);
        boxed(r, "far", 365, 300, kTarget);    // the next point: must not overlap
        boxed(r, "other", 300, 300, kOther);   // a kind the cell does not listen to
        cell.act = [](Probe& self, const char* pass) {
            if (std::string(pass) != "overlap") return;
            // Handling the first partner destroys the second, which is
            // then skipped in this pass and gone in the next frame.
            self.runtime().forEach(kTarget, [](Instance& m) {
                if (static_cast<Probe&>(m).name == "m2") m.destroy();
            });
        };
    });
    w.runtime.start(0);
    w.frame();
    w.frame();
    auto log = only("cell");
    EXPECT_EQ(log, (std::vector<std::string>{"game", "start", "step", "overlap:m1", "draw", "step", "overlap:m1", "draw"}));
}

TEST(Runtime, HandlerMayDestroyItsPartnerAndLaterListenersSkipIt) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& first = boxed(r, "first", 10, 10);
        first.listenOverlap(kTarget);
        first.act = [](Probe& self, const char* pass) {
            if (std::string(pass) == "overlap") self.runtime().destroyAll(kTarget);
        };
        boxed(r, "second", 10, 10).listenOverlap(kTarget);
        boxed(r, "mark", 10, 10, kTarget);
    });
    w.runtime.start(0);
    w.frame();
    EXPECT_EQ(only("first"), (std::vector<std::string>{"game", "start", "step", "overlap:mark", "draw"}));
    EXPECT_EQ(only("second"), (std::vector<std::string>{"game", "start", "step", "draw"}));
}

TEST(Runtime, OverlapWorkFollowsThePairsNotTheSquareOfTheInstances) {
    // 80 listeners and 320 others on 80 points 65 and 50 apart, like the
    // board: every listener meets its four, and looks at little else.
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        for (int p = 0; p < 80; ++p) {
            const float x = 305.0f + 65.0f * static_cast<float>(p % 10), y = 142.0f + 50.0f * static_cast<float>(p / 10);
            auto& l = boxed(r, "l", x, y);
            l.listenOverlap(kTarget);
            for (int i = 0; i < 4; ++i) boxed(r, "t", x, y, kTarget);
        }
    });
    w.runtime.start(0);
    w.frame();
    EXPECT_EQ(w.runtime.overlapStats().handled, 320u);
    EXPECT_LT(w.runtime.overlapStats().tested, 320u * 8);  // all pairs would be 80 * 400
}

// The overlap lines of the log, in order.
std::vector<std::string> overlaps() {
    std::vector<std::string> out;
    for (auto& l : gLog)
        if (l.find(":overlap:") != std::string::npos) out.push_back(l);
    return out;
}

// The pairs found by point, kept from frame to frame: two listeners on two
// neighbouring points 65 apart, each with its targets. Whatever comes, goes,
// moves or listens anew, between frames or in the pass by an earlier
// handler, the pass handles exactly the pairs that meet, and once nothing
// changes any more it tests no pairs at all.
TEST(Runtime, PairsFoundByPointFollowWhatComesGoesAndMoves) {
    using Named = std::map<std::string, Probe*>;
    struct Case {
        const char* name;
        std::function<void(rt::Runtime&, Named&)> between;  // after the first frame
        std::function<void(Named&)> inPass;                 // by L's handler, in the second frame
        std::vector<std::string> want;                      // the second frame's overlaps, and every later one's
    };
    constexpr float kA = 100, kB = 165;
    const Case cases[] = {
        {"nothing changes", {}, {}, {"L:overlap:a1", "L:overlap:a2", "M:overlap:b1"}},
        {"a target made on A", [&](rt::Runtime& r, Named&) { boxed(r, "a3", kA, 100, kTarget); }, {},
         {"L:overlap:a1", "L:overlap:a2", "L:overlap:a3", "M:overlap:b1"}},
        {"a target destroyed", [](rt::Runtime&, Named& n) { n["a1"]->destroy(); }, {},
         {"L:overlap:a2", "M:overlap:b1"}},
        {"the last one destroyed", [](rt::Runtime&, Named& n) { n["b1"]->destroy(); }, {}, {"L:overlap:a1", "L:overlap:a2"}},
        {"a target moved from A to B", [&](rt::Runtime&, Named& n) { n["a2"]->x = kB; }, {},
         {"L:overlap:a1", "M:overlap:a2", "M:overlap:b1"}},
        {"a listener moved from A to B", [&](rt::Runtime&, Named& n) { n["L"]->x = kB; }, {},
         {"L:overlap:b1", "M:overlap:b1"}},
        {"a target's box emptied", [](rt::Runtime&, Named& n) { n["a1"]->box = {}; }, {},
         {"L:overlap:a2", "M:overlap:b1"}},
        {"a target's box grown over A", [](rt::Runtime&, Named& n) { n["b1"]->box = {-80, -10, 100, 20}; }, {},
         {"L:overlap:a1", "L:overlap:a2", "L:overlap:b1", "M:overlap:b1"}},
        {"a listener made on A",
         [&](rt::Runtime& r, Named&) { boxed(r, "N", kA, 100).listenOverlap(kTarget); }, {},
         {"L:overlap:a1", "L:overlap:a2", "M:overlap:b1", "N:overlap:a1", "N:overlap:a2"}},
        {"a listener listening to one more kind", [](rt::Runtime&, Named& n) { n["L"]->listenOverlap(kOther); }, {},
         {"L:overlap:a1", "L:overlap:o", "L:overlap:a2", "M:overlap:b1"}},
        {"a later listener moved from B to A in the pass", {}, [&](Named& n) { n["M"]->x = kA; },
         {"L:overlap:a1", "L:overlap:a2", "M:overlap:a1", "M:overlap:a2"}},
        {"a later target listening in the pass", {}, [](Named& n) { n["a1"]->listenOverlap(kTarget); },
         {"L:overlap:a1", "L:overlap:a2", "M:overlap:b1", "a1:overlap:a2"}},
        {"a later partner destroyed in the pass", {}, [](Named& n) { n["b1"]->destroy(); }, {"L:overlap:a1", "L:overlap:a2"}},
        {"a later listener without a box given one in the pass", [](rt::Runtime&, Named& n) { n["M"]->box = {}; },
         [](Named& n) { n["M"]->box = {-10, -10, 20, 20}; }, {"L:overlap:a1", "L:overlap:a2", "M:overlap:b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Named n;
        bool second = false;
        w.runtime.addScreen(0, [&](rt::Runtime& r) {
            for (auto [name, x, kind] : {std::tuple{"L", kA, kProbe}, {"M", kB, kProbe}, {"a1", kA, kTarget},
                                         {"o", kA, kOther}, {"a2", kA, kTarget}, {"b1", kB, kTarget}})
                n[name] = &boxed(r, name, x, 100, kind);
            n["L"]->listenOverlap(kTarget);
            n["M"]->listenOverlap(kTarget);
            n["L"]->act = [&](Probe&, const char* pass) {
                if (second && c.inPass && std::string(pass) == "overlap") {
                    second = false;
                    c.inPass(n);
                }
            };
        });
        w.runtime.start(0);
        w.frame();
        EXPECT_GT(w.runtime.overlapStats().tested, 0u);
        if (c.between) c.between(w.runtime, n);
        for (int f = 0; f < 3; ++f) {
            second = f == 0;
            gLog.clear();
            w.frame();
            // What the pass itself changed stays changed in the frames after.
            EXPECT_EQ(overlaps(), c.want) << "frame " << f + 2;
        }
        EXPECT_EQ(w.runtime.overlapStats().tested, 0u);
    }
}

// Asked outside the pass, it looks again: what the pass found may be gone
// by then, and its memory with it.
TEST(Runtime, AnyOverlappingOutsideThePassLooksAgain) {
    World w;
    Probe* o = nullptr;
    std::vector<std::string> answers;
    w.runtime.addScreen(0, [&](rt::Runtime& r) {
        Probe& asker = boxed(r, "asker", 100, 100);
        asker.listenOverlap(kTarget);
        boxed(r, "t", 100, 100, kTarget);
        o = &boxed(r, "o", 100, 100, kOther);
        asker.act = [&](Probe& self, const char* pass) {
            const std::string p = pass;
            if (p == "step" || p == "overlap")
                answers.push_back(p + (self.runtime().anyOverlapping(self, kOther) ? ":yes" : ":no"));
        };
    });
    w.runtime.start(0);
    w.frame();
    o->destroy();
    w.frame();
    w.frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"step:yes", "overlap:yes", "step:no", "overlap:no", "step:no",
                                                 "overlap:no"}));
}

// anyOverlapping in the overlap pass answers as the instances stand when
// it is asked, though it remembers what it found: one frame after another,
// the instance it found moves, comes back, is destroyed, is made in the pass
// by an earlier handler, is moved or destroyed there, or the asker is moved
// to a point with none or with another. One moved in the pass onto the
// asker's point, or with it, is not found there: the pass looks among the
// boxes as it began, as it always has.
TEST(Runtime, AnyOverlappingInThePassFollowsEveryChange) {
    World w;
    Probe *maker = nullptr, *asker = nullptr, *o = nullptr;
    std::function<void(Probe&)> inPass;  // the maker's, before the asker asks
    std::vector<bool> answers;
    w.runtime.addScreen(0, [&](rt::Runtime& r) {
        maker = &boxed(r, "maker", 100, 100);
        asker = &boxed(r, "asker", 100, 100);
        for (Probe* p : {maker, asker}) p->listenOverlap(kTarget);
        // Points A, B and C, 65 apart; the asker stands on A and handles a
        // target wherever it is moved.
        for (float x : {100.0f, 165.0f, 230.0f}) boxed(r, "t", x, 100, kTarget);
        o = &boxed(r, "o", 100, 100, kOther);
        boxed(r, "onB", 165, 100, kOther);
        maker->act = [&](Probe& self, const char* pass) {
            if (std::string(pass) == "overlap" && inPass) std::exchange(inPass, {})(self);
        };
        asker->act = [&](Probe& self, const char* pass) {
            if (std::string(pass) == "overlap") answers.push_back(self.runtime().anyOverlapping(self, kOther));
        };
    });
    w.runtime.start(0);
    struct Step {
        std::function<void()> between;
        std::function<void(Probe&)> inPass;
        bool want;
    };
    const Step steps[] = {
        {{}, {}, true},
        {{}, {}, true},
        {[&] { o->x = 165; }, {}, false},
        {[&] { o->x = 100; }, {}, true},
        {{}, {}, true},
        {[&] { o->destroy(); }, {}, false},
        {{}, {}, false},
        {{}, [&](Probe& m) { o = &boxed(m.runtime(), "o2", 100, 100, kOther); }, true},
        {{}, {}, true},
        {{}, {}, true},
        {{}, [&](Probe&) { o->x = 165; }, false},
        {{}, {}, false},
        {{}, [&](Probe&) { o->x = 100; }, false},
        {{}, {}, true},
        {{}, [&](Probe&) { asker->x = 230; }, false},
        {{}, {}, false},
        {[&] { asker->x = 100; }, {}, true},
        {{}, [&](Probe&) { asker->x = o->x = 230; }, false},
        {{}, {}, true},
        {[&] { asker->x = o->x = 100; }, {}, true},
        {{}, [&](Probe&) { asker->x = 165; }, true},
        {{}, {}, true},
        {[&] { asker->x = 100; }, {}, true},
        {{}, [&](Probe&) { o->destroy(); }, false},
    };
    std::vector<bool> want;
    for (const Step& step : steps) {
        if (step.between) step.between();
        inPass = step.inPass;
        w.frame();
        want.push_back(step.want);
    }
    EXPECT_EQ(answers, want);
}

TEST(Runtime, TimerFiresOnceAfterNFramesAndCanReArmItself) {
    World w;
    std::vector<std::int64_t> fired;
    w.runtime.addScreen(0, [&](rt::Runtime& r) {
        auto& t = r.create<Probe>("t");
        t.setTimer(0, 3);  // armed before frame 1: fires in frame 3
        t.act = [&](Probe& self, const char* pass) {
            if (std::string(pass) != "timer0") return;
            fired.push_back(self.runtime().frameIndex());
            if (fired.size() < 3) self.setTimer(0, 2);
            // A timer armed inside the timer pass for one frame fires in
            // the next frame, not in this one.
            self.setTimer(1, 1);
        };
    });
    w.runtime.start(0);
    for (int i = 0; i < 12; ++i) w.frame();
    EXPECT_EQ(fired, (std::vector<std::int64_t>{3, 5, 7}));
    int t1 = 0;
    for (auto& l : only("t")) t1 += l == "timer1";
    EXPECT_EQ(t1, 3);  // frames 4, 6 and 8
}

// A timer handler that destroys an instance, whether another one that
// comes later in the pass or itself, leaves no timer of it to fire.
TEST(Runtime, NoTimerFiresForAnInstanceDestroyedEarlierInThePass) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& killer = r.create<Probe>("killer");
        auto& victim = r.create<Probe>("victim");
        auto& self = r.create<Probe>("self");
        for (Probe* p : {&killer, &victim, &self}) {
            p->setTimer(0, 2);
            p->setTimer(1, 2);
        }
        killer.act = [&victim](Probe&, const char* pass) {
            if (std::string(pass) == "timer0") victim.destroy();
        };
        self.act = [](Probe& me, const char* pass) {
            if (std::string(pass) == "timer0") me.destroy();
        };
    });
    w.runtime.start(0);
    for (int i = 0; i < 3; ++i) w.frame();
    EXPECT_EQ(only("killer"), (std::vector<std::string>{"game", "start", "step", "draw", "timer0", "timer1", "step",
                                                        "draw", "step", "draw"}));
    EXPECT_EQ(only("victim"), (std::vector<std::string>{"game", "start", "step", "draw"}));
    EXPECT_EQ(only("self"), (std::vector<std::string>{"game", "start", "step", "draw", "timer0"}));
    EXPECT_EQ(w.runtime.instanceCount(), 1u);
}

// A listener destroyed in the overlap pass, by its own handler or by an
// earlier listener's, handles no more overlaps.
// Nor one that stops listening.
TEST(Runtime, AnOverlapListenerDestroyedInThePassHandlesNoMore) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& self = boxed(r, "self", 100, 100);
        auto& killer = boxed(r, "killer", 100, 100);
        auto& victim = boxed(r, "victim", 100, 100);
        auto& deaf = boxed(r, "deaf", 100, 100);
        for (Probe* p : {&self, &killer, &victim, &deaf}) p->listenOverlap(kTarget);  // in this order
        deaf.act = [](Probe& me, const char* pass) {
            if (std::string(pass) == "overlap") me.ignoreOverlaps();
        };
        boxed(r, "t1", 100, 100, kTarget);
        boxed(r, "t2", 100, 100, kTarget);
        self.act = [](Probe& me, const char* pass) {
            if (std::string(pass) == "overlap") me.destroy();
        };
        killer.act = [](Probe& me, const char* pass) {
            if (std::string(pass) != "overlap") return;
            me.runtime().forEachInstance([](Instance& in) {
                if (static_cast<Probe&>(in).name == "victim") in.destroy();
            });
        };
    });
    w.runtime.start(0);
    w.frame();
    w.frame();
    EXPECT_EQ(only("self"), (std::vector<std::string>{"game", "start", "step", "overlap:t1"}));
    EXPECT_EQ(only("killer"), (std::vector<std::string>{"game", "start", "step", "overlap:t1", "overlap:t2", "draw",
                                                        "step", "overlap:t1", "overlap:t2", "draw"}));
    EXPECT_EQ(only("victim"), (std::vector<std::string>{"game", "start", "step"}));
    EXPECT_EQ(only("deaf"), (std::vector<std::string>{"game", "start", "step", "overlap:t1", "draw", "step", "draw"}));
}

TEST(Runtime, ScreenSwitchHappensAtTheEndOfTheFrameAndEndsTheOldScreen) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        auto& a = r.create<Probe>("a");
        a.setTimer(0, 2);  // would fire in frame 2, but the screen ends first
        a.act = [](Probe& self, const char* pass) {
            if (std::string(pass) == "step" && self.runtime().frameIndex() == 1) self.runtime().gotoScreen(1);
        };
    });
    w.runtime.addScreen(1, [](rt::Runtime& r) { r.create<Probe>("b"); });
    w.runtime.start(0);
    w.frame();
    EXPECT_EQ(w.runtime.screen(), 1);
    w.frame();
    w.frame();
    // Game start runs once, on the first screen only; the frame that asked
    // for the switch draws nothing (its picture is the one before); the new
    // screen started before its first frame.
    EXPECT_EQ(only("a"), (std::vector<std::string>{"game", "start", "step"}));
    EXPECT_EQ(only("b"), (std::vector<std::string>{"start", "step", "draw", "step", "draw"}));
}

// The overlaps found end with their screen, also when the next has no
// instances at all.
TEST(Runtime, OverlapsEndWithTheirScreen) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        boxed(r, "L", 100, 100).listenOverlap(kTarget);
        boxed(r, "t", 100, 100, kTarget);
    });
    w.runtime.addScreen(1, [](rt::Runtime&) {});
    w.runtime.start(0);
    w.frame();
    w.runtime.gotoScreen(1);
    w.frame();  // the switch comes at its end
    w.frame();
    w.runtime.gotoScreen(0);
    w.frame();
    w.frame();
    EXPECT_EQ(overlaps(), (std::vector<std::string>{"L:overlap:t", "L:overlap:t", "L:overlap:t"}));
}

TEST(Runtime, SpritesRestartAtFrameZeroAndAnimateAfterDrawing) {
    World w;
    rt::SpriteDef def;
    def.name = "s";
    def.frames.resize(4);
    rt::SpriteId s = w.sprites.add(def);
    Probe* p = nullptr;
    w.runtime.addScreen(0, [&](rt::Runtime& r) {
        p = &r.create<Probe>("p");
        p->setSprite(s);
        p->animSpeed = 1;
    });
    w.runtime.start(0);
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i) {
        w.frame();
        drawn.push_back(w.canvas.sprites.at(0).frame);
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    p->setSprite(s);  // same sprite again: back to frame 0
    w.frame();
    EXPECT_EQ(w.canvas.sprites.at(0).frame, 0);
    p->visible = false;
    w.frame();
    EXPECT_TRUE(w.canvas.sprites.empty());
}

TEST(Runtime, KindQueriesAndVisibility) {
    World w;
    w.runtime.addScreen(0, [](rt::Runtime& r) {
        r.create<Probe>("x", kTarget);
        r.create<Probe>("y", kTarget);
        r.create<Probe>("z", kOther);
    });
    w.runtime.start(0);
    EXPECT_EQ(w.runtime.count(kTarget), 2);
    w.runtime.setKindVisible(kTarget, false);
    int hidden = 0;
    w.runtime.forEachInstance([&](Instance& in) { hidden += !in.visible; });
    EXPECT_EQ(hidden, 2);
    w.runtime.destroyAll(kTarget);
    EXPECT_FALSE(w.runtime.exists(kTarget));
    EXPECT_TRUE(w.runtime.exists(kOther));
    w.frame();
    EXPECT_EQ(w.runtime.instanceCount(), 1u);
}

TEST(Runtime, RandomIsUniformInRangeAndReproducible) {
    rt::Mt64Random a(42), b(42);
    std::vector<int> counts(81);
    for (int i = 0; i < 80000; ++i) {
        int v = a.uniform(1, 80);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 80);
        ++counts[static_cast<std::size_t>(v)];
        ASSERT_EQ(v, b.uniform(1, 80));
    }
    for (int v = 1; v <= 80; ++v) EXPECT_NEAR(counts[static_cast<std::size_t>(v)], 1000, 160) << v;
}

}  // namespace
