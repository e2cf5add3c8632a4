// Frame cost of the game: logic alone (headless recorder) and logic plus
// drawing on SDL's software renderer (dummy video driver), the busiest
// state against the empty game screen, the draw pass of a frame in which
// nothing changed against one drawn whole, whole games, and start-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/sdl_options.hpp"
#include "busy_game.hpp"

namespace {

// One SDL back end for every benchmark that draws for real.
rt::SdlApp* sdl() {
    static rt::SdlApp* app = [] {
        static const tamberlo::Tables t;
        auto* a = new rt::SdlApp;
        std::string error;
        if (!a->init(tamberlo::sdlOptions("bench"), t.sprites, t.sounds, error)) {
            delete a;
            return static_cast<rt::SdlApp*>(nullptr);
        }
        return a;
    }();
    return app;
}

// As the loop does: a frame that looks like the last is not shown.
void presentIfChanged() {
    if (sdl()->canvas().lastRedraw() != rt::SdlCanvas::Redraw::Nothing) sdl()->present();
}

struct Game : bench::BusyGame {
    bool render;
    explicit Game(bool drawForReal) : Game(drawForReal && sdl() != nullptr, 0) {}
    Game(bool real, int)
        : bench::BusyGame(real ? &sdl()->canvas() : nullptr, real ? std::function<void()>(presentIfChanged)
                                                                 : std::function<void()>()),
          render(real) {}
};

void counters(benchmark::State& state, Game& g) {
    int marks = 0;
    for (int k = 1; k <= 20; ++k) marks += g.g->session.runtime.count(tamberlo::markKind(k));
    state.counters["marks"] = marks;
    state.counters["stars"] = g.g->session.runtime.count(tamberlo::KStarMarker);
    state.counters["instances"] = static_cast<double>(g.g->session.runtime.instanceCount());
    state.counters["pairs_tested"] = static_cast<double>(g.g->session.runtime.overlapStats().tested);
}

// Arg 0: logic alone; 1: logic and software rendering.
void BM_EmptyGameScreen(benchmark::State& state) {
    Game g(state.range(0) == 1);
    for (auto _ : state) g.frame();
    counters(state, g);
}
BENCHMARK(BM_EmptyGameScreen)->Arg(0)->Arg(1);

void BM_TwentyFullCardsAllCardsView(benchmark::State& state) {
    Game g(state.range(0) == 1);
    g.fillCards();
    for (auto _ : state) g.frame();
    counters(state, g);
}
BENCHMARK(BM_TwentyFullCardsAllCardsView)->Arg(0)->Arg(1);

// A second canvas on the one SDL renderer, with a target of its own: two
// games that take turns each draw over their own last frame.
rt::SdlCanvas* secondCanvas() {
    static const tamberlo::Tables t;
    static const std::unique_ptr<rt::SdlCanvas> canvas = []() -> std::unique_ptr<rt::SdlCanvas> {
        if (sdl() == nullptr) return nullptr;
        const rt::SdlOptions o = tamberlo::sdlOptions("bench");
        auto c = std::make_unique<rt::SdlCanvas>(sdl()->renderer(), t.sprites, o.assetDir, 1.0f);
        std::string error;
        if (!c->openFonts(o.fontDir, o.fonts, error) || !c->createTarget(error)) return nullptr;
        return c;
    }();
    return canvas.get();
}

// A frame at rest in the all-cards view with twenty full cards, all on the
// same ten numbers (2100 overlapping pairs) against cards spread over the
// board, taking turns. Arg 0: logic alone; 1: logic and the SDL canvas,
// which redraws only what changed (nothing is shown: nothing changed).
void BM_AtRestSameNumbersAgainstSpread(benchmark::State& state) {
    const bool real = state.range(0) == 1 && secondCanvas() != nullptr;
    bench::BusyGame spread(real ? &sdl()->canvas() : nullptr), same(real ? secondCanvas() : nullptr);
    spread.fillCards();
    same.fillCards(true);
    using clock = std::chrono::steady_clock;
    clock::duration spreadTime{}, sameTime{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        spread.frame();
        const auto t1 = clock::now();
        same.frame();
        const auto t2 = clock::now();
        spreadTime += t1 - t0;
        sameTime += t2 - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["same/spread"] = std::chrono::duration<double>(sameTime) / std::chrono::duration<double>(spreadTime);
    state.counters["spread_us"] = std::chrono::duration<double, std::micro>(spreadTime).count() / n;
    state.counters["same_us"] = std::chrono::duration<double, std::micro>(sameTime).count() / n;
    state.counters["same_pairs"] = static_cast<double>(same.g->session.runtime.overlapStats().handled);
    state.counters["spread_pairs"] = static_cast<double>(spread.g->session.runtime.overlapStats().handled);
    state.counters["same_pairs_tested"] = static_cast<double>(same.g->session.runtime.overlapStats().tested);
}
BENCHMARK(BM_AtRestSameNumbersAgainstSpread)->Arg(0)->Arg(1);

void BM_BusiestFrame(benchmark::State& state) {
    Game g(state.range(0) == 1);
    g.busiest();
    for (auto _ : state) g.frame();
    counters(state, g);
}
BENCHMARK(BM_BusiestFrame)->Arg(0)->Arg(1);

// The game's draw pass alone in the busiest state, with its own draw
// handlers: when nothing changed, against a frame drawn whole, taking turns.
void BM_BusiestDrawPassUnchangedAgainstWhole(benchmark::State& state) {
    Game g(true);
    if (!g.render) {
        state.SkipWithError("no SDL back end");
        return;
    }
    g.busiest();
    rt::SdlCanvas& c = sdl()->canvas();
    using clock = std::chrono::steady_clock;
    clock::duration unchanged{}, whole{};
    for (auto _ : state) {
        auto t0 = clock::now();
        g.g->session.runtime.draw();
        auto t1 = clock::now();
        c.invalidate();
        g.g->session.runtime.draw();
        SDL_RenderFlush(sdl()->renderer());
        auto t2 = clock::now();
        unchanged += t1 - t0;
        whole += t2 - t1;
    }
    state.counters["unchanged/whole"] = std::chrono::duration<double>(unchanged).count() /
                                        std::chrono::duration<double>(whole).count();
    state.counters["unchanged_us"] =
        std::chrono::duration<double, std::micro>(unchanged).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BusiestDrawPassUnchangedAgainstWhole)->Unit(benchmark::kMillisecond);

// A whole game at speed 3 as fast as the machine allows: frames per second,
// and the slowest frame of the game.
void BM_WholeGameSpeed3(benchmark::State& state) {
    std::int64_t frames = 0;
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Game g(state.range(0) == 1);
        g.fillCards();
        state.ResumeTiming();
        g.pressKind(tamberlo::KStartRoll);
        while (g.g->session.game.s.flow.ispicking == 1) {
            auto t0 = std::chrono::steady_clock::now();
            g.frame();
            slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["slowest_us"] = slowest;
}
BENCHMARK(BM_WholeGameSpeed3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Start-up to the first presented frame, against a bare SDL window and
// renderer presenting one frame (both on the dummy video driver, or through
// X under scripts/measure-idle): with the renderer SDL picks by itself
// (OpenGL where there is a display, drawn by the CPU without a GPU), and
// with SDL's software renderer, which the game takes where there is no GPU.
void bareSdl(benchmark::State& state, bool software) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Init(SDL_INIT_VIDEO);
        SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960, 600, 0);
        SDL_Renderer* r = SDL_CreateRenderer(w, -1, software ? SDL_RENDERER_SOFTWARE : 0);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(w);
        SDL_Quit();
    }
}
void BM_StartUpBareSdl(benchmark::State& state) { bareSdl(state, false); }
BENCHMARK(BM_StartUpBareSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_StartUpBareSdlSoftware(benchmark::State& state) { bareSdl(state, true); }
BENCHMARK(BM_StartUpBareSdlSoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartUpGame(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            // What main() does before its loop, then one frame presented.
            const tamberlo::Tables t;
            rt::SdlApp app;
            std::string error;
            if (!app.init(tamberlo::sdlOptions("bench"), t.sprites, t.sounds, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            tamberlo::SdlGame game(app, t, "/dev/null/none.ini", {});
            game.session.runtime.runFrame({});
            app.present();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
}
BENCHMARK(BM_StartUpGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
