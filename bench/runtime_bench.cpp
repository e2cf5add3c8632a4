// Frame cost of the runtime alone: the growth with instances must come from
// the handlers, not from testing pairs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "runtime/headless/headless.hpp"
#include "runtime/runtime.hpp"
#include "shell/layout.hpp"

namespace {

// The board's points, as the game places them.
float pointX(int n) { return tamberlo::layout::game::boardX(n); }
float pointY(int n) { return tamberlo::layout::game::boardY(n); }

// ---- The runtime alone --------------------------------------------------------

struct Plain : rt::Instance {
    using rt::Instance::Instance;
    int steps = 0;
    void onStep() override { ++steps; }
};

struct Listener : rt::Instance {
    using rt::Instance::Instance;
    int seen = 0;
    void onOverlap(rt::Instance&) override { ++seen; }
};

// n instances: a fifth listen (one per point, like the cells), half stand in
// groups on the 80 points (like marks), the rest are plain.
void fillRuntime(rt::Runtime& r, int n) {
    const int listeners = n / 5, grouped = n / 2;
    for (int i = 0; i < n; ++i) {
        const int point = i % 80 + 1;
        const float x = pointX(point), y = pointY(point);
        if (i < listeners) {
            auto& l = r.create<Listener>(1);
            l.x = x;
            l.y = y;
            l.box = {-30, -22, 60, 44};
            l.listenOverlap(2);
        } else if (i < listeners + grouped) {
            auto& m = r.create<Plain>(2);
            m.x = x;
            m.y = y;
            m.box = {-20, -15, 40, 30};
        } else {
            auto& p = r.create<Plain>(3);
            p.x = static_cast<float>(i % 960);
            p.y = 580;
        }
    }
}

// A runtime on the headless back end, holding n instances.
struct Filled {
    rt::SpriteBank sprites;
    rt::SoundBank sounds;
    rt::HeadlessCanvas canvas{sprites};
    rt::HeadlessAudio audio{sounds};
    rt::Mt64Random random{1};
    rt::HeadlessPlatform platform;
    rt::Runtime r{{&canvas, &audio, &random, &platform}, sprites, sounds};
    explicit Filled(int n) {
        r.addScreen(0, [n](rt::Runtime& rr) { fillRuntime(rr, n); });
        r.start(0);
    }
};

void BM_RuntimeFrame(benchmark::State& state) {
    Filled f(static_cast<int>(state.range(0)));
    for (auto _ : state) f.r.runFrame({});
    state.counters["pairs_tested"] = static_cast<double>(f.r.overlapStats().tested);
    state.counters["handlers"] = static_cast<double>(f.r.overlapStats().handled);
}
BENCHMARK(BM_RuntimeFrame)->Arg(0)->Arg(400)->Arg(1600);

// 1600 instances against 400, taking turns: the cost of a frame must grow
// no faster than its instances.
void BM_RuntimeFrame1600Against400(benchmark::State& state) {
    Filled small(400), large(1600);
    using clock = std::chrono::steady_clock;
    clock::duration smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        small.r.runFrame({});
        const auto t1 = clock::now();
        large.r.runFrame({});
        const auto t2 = clock::now();
        smallTime += t1 - t0;
        largeTime += t2 - t1;
    }
    state.counters["1600/400"] = std::chrono::duration<double>(largeTime) / std::chrono::duration<double>(smallTime);
}
BENCHMARK(BM_RuntimeFrame1600Against400);

}  // namespace
