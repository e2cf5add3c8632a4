// Frame cost of the game: logic alone (headless recorder) and logic plus
// drawing on SDL's software renderer (dummy video driver), the busiest
// state against the empty game screen, whole games, and start-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/art.hpp"
#include "app/headless_game.hpp"
#include "app/screens.hpp"
#include "app/sdl_options.hpp"
#include "draw/draw.hpp"
#include "shell/layout.hpp"

namespace {

// One SDL back end for every benchmark that draws for real.
rt::SdlApp* sdl() {
    static rt::SdlApp* app = [] {
        static rt::SpriteBank sprites;
        static rt::SoundBank sounds;
        tamberlo::art::registerSprites(sprites);
        tamberlo::registerSounds(sounds);
        auto* a = new rt::SdlApp;
        std::string error;
        if (!a->init(tamberlo::sdlOptions("bench"), sprites, sounds, error)) {
            delete a;
            return static_cast<rt::SdlApp*>(nullptr);
        }
        return a;
    }();
    return app;
}

struct Game {
    rt::Mt64Random random{7};
    std::unique_ptr<tamberlo::HeadlessGame> g;
    bool render;

    explicit Game(bool drawForReal) : render(drawForReal && sdl() != nullptr) {
        g = std::make_unique<tamberlo::HeadlessGame>(std::make_unique<rt::FileIniStore>("/dev/null/none.ini"), random,
                                                     rt::PlatformKind::Other, render ? &sdl()->canvas() : nullptr);
        g->game.seed = [] { return 7; };
        g->runtime.start(tamberlo::GameStart);
        pressKind(tamberlo::KPlay);
        frame();
    }
    void frame(std::optional<rt::Point> p = {}) {
        rt::FrameInput in;
        in.press = p;
        g->runtime.runFrame(in);
        if (render) sdl()->present();
    }
    void pressKind(rt::KindId k) {
        rt::Instance* in = g->runtime.first(k);
        rt::Rect b = in->worldBox();
        frame(rt::Point{b.x + b.w / 2, b.y + b.h / 2});
    }
    void pressCell(int n) { frame(rt::Point{tamberlo::layout::game::boardX(n), tamberlo::layout::game::boardY(n)}); }
    // Twenty cards of ten spots, overlapping enough to raise many stars.
    void fillCards() {
        g->game.s.prefs.speedpick = 3;
        for (int k = 1; k <= 20; ++k) {
            pressKind(tamberlo::cardButtonKind(k));
            pressKind(tamberlo::KBetMax);
            for (int i = 0; i < 10; ++i) pressCell((k * 3 + i * 7) % 80 + 1);
            frame();
        }
        pressKind(tamberlo::KSwitch);
        frame();
    }
    // The busiest state: all-cards view, stars, twenty balls standing. The
    // draw timer is stopped there so that every measured frame is alike.
    void busiest() {
        fillCards();
        pressKind(tamberlo::KStartRoll);
        while (g->runtime.count(tamberlo::ballKind(20)) == 0) frame();
        g->runtime.first(tamberlo::KStartRoll)->clearTimer(tamberlo::StartRoll::kDraw);
        frame();
    }
};

void counters(benchmark::State& state, Game& g) {
    int marks = 0;
    for (int k = 1; k <= 20; ++k) marks += g.g->runtime.count(tamberlo::markKind(k));
    state.counters["marks"] = marks;
    state.counters["stars"] = g.g->runtime.count(tamberlo::KStarMarker);
    state.counters["instances"] = static_cast<double>(g.g->runtime.instanceCount());
    state.counters["pairs_tested"] = static_cast<double>(g.g->runtime.overlapStats().tested);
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

void BM_BusiestFrame(benchmark::State& state) {
    Game g(state.range(0) == 1);
    g.busiest();
    for (auto _ : state) g.frame();
    counters(state, g);
}
BENCHMARK(BM_BusiestFrame)->Arg(0)->Arg(1);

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
        while (g.g->game.s.flow.ispicking == 1) {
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
// renderer presenting one frame (both on the dummy video driver).
void BM_StartUpBareSdl(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        SDL_Init(SDL_INIT_VIDEO);
        SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960, 600, 0);
        SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(w);
        SDL_Quit();
    }
}
BENCHMARK(BM_StartUpBareSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartUpGame(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            // What main() does before its loop, then one frame presented.
            rt::SpriteBank sprites;
            tamberlo::art::registerSprites(sprites);
            rt::SoundBank sounds;
            tamberlo::registerSounds(sounds);
            rt::SdlApp app;
            std::string error;
            if (!app.init(tamberlo::sdlOptions("bench"), sprites, sounds, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            tamberlo::SdlGame game(app, sprites, sounds, "/dev/null/none.ini");
            game.runtime.runFrame({});
            app.present();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
}
BENCHMARK(BM_StartUpGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
