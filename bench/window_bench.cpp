// The game in a real window, through X (scripts/measure-idle runs this
// under Xvfb; on the dummy driver it is skipped): twenty cards of ten
// spots are set up with clicks, then one draw at speed 3 runs through the
// game's own loop, turn by turn, at 1× and 2×. Reported: the logic frames
// a second, the frames that had to be caught up (0 when the game holds 60
// a second), the frames shown a second, and the longest turn.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "app/sdl_options.hpp"
#include "busy_game.hpp"

namespace {

bool realDisplay() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    return getenv("DISPLAY") != nullptr && (driver == nullptr || std::strcmp(driver, "x11") == 0);
}

void BM_DrawInAWindow(benchmark::State& state) {
    if (!realDisplay()) {
        state.SkipWithError("needs an X display (scripts/measure-idle runs it under Xvfb)");
        return;
    }
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const tamberlo::Tables t;
        rt::SdlApp app;
        std::string error;
        if (!app.init(tamberlo::sdlOptions("Tamberlo bench"), t.sprites, t.sounds, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        SDL_SetWindowSize(app.window(), rt::kScreenW * scale, rt::kScreenH * scale);
        SDL_PumpEvents();
        app.followOutputSize(true);
        tamberlo::SdlGame game(app, t, "/dev/null/none.ini", {});
        rt::Runtime& r = game.session.runtime;

        // A click in logical pixels, then the turns that take it in.
        int w = 0, h = 0;
        SDL_GetWindowSize(app.window(), &w, &h);
        const double s = std::min(w / double(rt::kScreenW), h / double(rt::kScreenH));
        auto click = [&](float x, float y) {
            SDL_Event e{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.windowID = SDL_GetWindowID(app.window());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>((w - rt::kScreenW * s) / 2 + x * s);
            e.button.y = static_cast<int>((h - rt::kScreenH * s) / 2 + y * s);
            SDL_PushEvent(&e);
            for (int i = 0; i < 2; ++i) app.turn(r);
        };
        namespace L = tamberlo::layout;
        click(L::title::kPlay.x, L::title::kPlay.y);
        game.session.game.s.prefs.speedpick = 3;
        for (int k = 1; k <= 20; ++k) {
            click(L::game::cardButton(k).x, L::game::cardButton(k).y);
            click(L::game::kBetMax.x, L::game::kBetMax.y);
            for (int i = 0; i < 10; ++i) {
                const int n = bench::BusyGame::cardNumber(k, i);
                click(L::game::boardX(n), L::game::boardY(n));
            }
        }
        for (int i = 0; i < 60; ++i) app.turn(r);  // settled, every sprite made

        click(L::game::kStart.x, L::game::kStart.y);
        app.resetLoopStats();
        const std::uint64_t shownBefore = app.presents();
        const auto t0 = std::chrono::steady_clock::now();
        while (r.count(tamberlo::ballKind(20)) == 0 && r.frameIndex() < 100000) app.turn(r);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const rt::SdlApp::LoopStats& st = app.loopStats();
        state.SetIterationTime(seconds);
        state.counters["logic_fps"] = static_cast<double>(st.frames) / seconds;
        state.counters["caught_up"] = static_cast<double>(st.frames - st.turns);
        state.counters["shown_fps"] = static_cast<double>(app.presents() - shownBefore) / seconds;
        state.counters["busiest_ms"] = st.busiestMs;
        state.counters["awake"] = st.workMs / 1000.0 / seconds;
        state.counters["scale"] = app.scale();
    }
}
BENCHMARK(BM_DrawInAWindow)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
