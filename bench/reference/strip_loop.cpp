// The reference for the game's idle cost in a real window: a plain SDL
// program on the software renderer, with framebuffer acceleration off,
// that redraws only a 960×24 strip and presents, 60 times a second.
//
//     tamberlo_strip_loop [WIDTH HEIGHT]   (default 960 600)
//
// It runs until SIGINT or SIGTERM, or until its window is closed.
#include <SDL.h>

#include <csignal>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t gStop = 0;
extern "C" void onStop(int) { gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
    int w = 960, h = 600;
    if (argc >= 3) {
        w = std::atoi(argv[1]);
        h = std::atoi(argv[2]);
    }
    if (w < 960 || h < 24) return 2;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("strip loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (r == nullptr) return 1;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);

    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double period = freq / 60.0;
    double next = static_cast<double>(SDL_GetPerformanceCounter());
    for (int frame = 0; !gStop; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) gStop = 1;
        // The strip, with a mark that moves a pixel a frame, like a ticker.
        const SDL_Rect strip{(w - 960) / 2, 0, 960, 24};
        SDL_SetRenderDrawColor(r, 8, 40, 36, 255);
        SDL_RenderFillRect(r, &strip);
        const SDL_Rect mark{strip.x + 960 - 1 - frame % 960, 4, 200, 16};
        SDL_SetRenderDrawColor(r, 242, 196, 92, 255);
        SDL_RenderSetClipRect(r, &strip);
        SDL_RenderFillRect(r, &mark);
        SDL_RenderSetClipRect(r, nullptr);
        SDL_RenderPresent(r);

        next += period;
        const double left = (next - static_cast<double>(SDL_GetPerformanceCounter())) * 1000.0 / freq;
        if (left >= 1.0) SDL_Delay(static_cast<Uint32>(left));
        if (left < -100.0) next = static_cast<double>(SDL_GetPerformanceCounter());
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
