// Frame cost of the runtime alone: the growth with instances must come from
// the handlers, not from testing pairs.
#include <benchmark/benchmark.h>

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

void BM_RuntimeFrame(benchmark::State& state) {
    rt::SpriteBank sprites;
    rt::SoundBank sounds;
    rt::HeadlessCanvas canvas(sprites);
    rt::HeadlessAudio audio(sounds);
    rt::Mt64Random random(1);
    rt::HeadlessPlatform platform;
    rt::Runtime r({&canvas, &audio, &random, &platform}, sprites, sounds);
    const int n = static_cast<int>(state.range(0));
    r.addScreen(0, [n](rt::Runtime& rr) { fillRuntime(rr, n); });
    r.start(0);
    for (auto _ : state) r.runFrame({});
    state.counters["pairs_tested"] = static_cast<double>(r.overlapStats().tested);
    state.counters["handlers"] = static_cast<double>(r.overlapStats().handled);
}
BENCHMARK(BM_RuntimeFrame)->Arg(0)->Arg(400)->Arg(1600);

}  // namespace
