// Frame cost of the game's logic, on the headless back end.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/headless_game.hpp"
#include "shell/layout.hpp"

namespace {

// ---- The game -----------------------------------------------------------------

struct Game {
    std::unique_ptr<rt::FileIniStore> store = std::make_unique<rt::FileIniStore>("/dev/null/none.ini");
    rt::Mt64Random random{7};
    std::unique_ptr<tamberlo::HeadlessGame> g;

    Game() {
        g = std::make_unique<tamberlo::HeadlessGame>(std::move(store), random);
        g->game.seed = [] { return 7; };
        g->runtime.start(tamberlo::GameStart);
        pressKind(tamberlo::KPlay);
        frame();
    }
    void frame(std::optional<rt::Point> p = {}) {
        rt::FrameInput in;
        in.press = p;
        g->runtime.runFrame(in);
    }
    void pressKind(rt::KindId k) {
        rt::Instance* in = g->runtime.first(k);
        rt::Rect b = in->worldBox();
        frame(rt::Point{b.x + b.w / 2, b.y + b.h / 2});
    }
    void pressCell(int n) { frame(rt::Point{tamberlo::layout::game::boardX(n), tamberlo::layout::game::boardY(n)}); }
    // Twenty cards of ten spots, overlapping enough to raise many stars.
    void fillCards() {
        for (int k = 1; k <= 20; ++k) {
            pressKind(tamberlo::cardButtonKind(k));
            pressKind(tamberlo::KBetMax);
            for (int i = 0; i < 10; ++i) pressCell((k * 3 + i * 7) % 80 + 1);
            frame();
        }
        pressKind(tamberlo::KSwitch);
        frame();
    }
};

void BM_GameScreenEmpty(benchmark::State& state) {
    Game g;
    for (auto _ : state) g.frame();
}
BENCHMARK(BM_GameScreenEmpty);

void BM_GameScreenTwentyFullCards(benchmark::State& state) {
    Game g;
    g.fillCards();
    for (auto _ : state) g.frame();
    state.counters["marks"] = 0;
    int marks = 0;
    for (int k = 1; k <= 20; ++k) marks += g.g->runtime.count(tamberlo::markKind(k));
    state.counters["marks"] = marks;
    state.counters["stars"] = g.g->runtime.count(tamberlo::KStarMarker);
    state.counters["pairs_tested"] = static_cast<double>(g.g->runtime.overlapStats().tested);
}
BENCHMARK(BM_GameScreenTwentyFullCards);

// A whole game at speed 3, logic only: the busiest screen with balls too.
void BM_WholeGameSpeed3(benchmark::State& state) {
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Game g;
        g.g->game.s.prefs.speedpick = 3;
        g.fillCards();
        state.ResumeTiming();
        g.pressKind(tamberlo::KStartRoll);
        while (g.g->game.s.flow.ispicking == 1) {
            g.frame();
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeGameSpeed3)->Unit(benchmark::kMillisecond);

}  // namespace


