// Drawing a busy frame through SdlCanvas against copying the very same
// textures with bare SDL_RenderCopy calls, on the software renderer. The
// canvas should cost at most 1.3 times the bare copies.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/sdl/sdl_app.hpp"
#include "shell/style.hpp"

namespace {

using namespace rt;

const char* kTile = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <defs><radialGradient id="g" cx="0.4" cy="0.35" r="0.7">
    <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="FILL"/></radialGradient></defs>
  <rect x="2" y="2" width="44" height="44" rx="8" fill="url(#g)" stroke="#000000" stroke-opacity="0.3" stroke-width="2"/>
</svg>)svg";

const char* kRing = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
  <circle cx="20" cy="20" r="16" fill="none" stroke="FILL" stroke-width="5"/>
</svg>)svg";

struct SpriteDraw {
    SpriteId id;
    int frame;
    float x, y;
};
struct TextDraw {
    std::string s;
    float x, y;
    int font;
    Color c;
    Align align;
};
struct Copy {
    SDL_Texture* tex;
    SDL_Rect dst;
};

std::string hex(Color c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c.r, c.g, c.b);
    return b;
}

SpriteLayer svg(const char* file, Color fill) {
    SpriteLayer l;
    l.svg = file;
    l.replace = {{"FILL", hex(fill)}};
    return l;
}

struct Scene {
    SpriteBank bank;
    SoundBank sounds;
    std::string dir;
    SdlApp app;
    std::vector<SpriteDraw> sprites;
    std::vector<TextDraw> texts;
    std::vector<Copy> copies;
    bool ok = false;

    Scene() {
        // Always the same machine-independent path: no display, software pixels.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        char tmpl[] = "/tmp/tamberlo-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        std::ofstream(dir + "/tile.svg") << kTile;
        std::ofstream(dir + "/ring.svg") << kRing;

        namespace st = tamberlo::style;
        SpriteDef cell{"sCell", 48, 48, 0, 0, {{{svg("tile.svg", st::kIvory)}}, {{svg("tile.svg", st::kGold)}}}};
        const SpriteId cellId = bank.add(cell);
        SpriteDef mark{"sMark", 40, 40, 20, 20, {}};
        for (int k = 1; k <= 20; ++k) mark.frames.push_back({{svg("ring.svg", st::kCardColors[static_cast<std::size_t>(k)])}});
        const SpriteId markId = bank.add(mark);
        SpriteDef ball{"sBall", 40, 40, 20, 20, {{{svg("tile.svg", {231, 60, 50, 255})}}}};
        const SpriteId ballId = bank.add(ball);
        SpriteDef button{"sButton", 96, 36, 48, 18, {}};
        for (const char* caption : {"START", "ERASE", "QUICK", "BET +", "BET -"}) {
            SpriteLayer t;
            t.text = caption;
            t.font = st::kButton;
            t.color = st::kInk;
            t.tx = 48;
            t.ty = 18;
            button.frames.push_back({{svg("tile.svg", st::kSoft), t}});
        }
        const SpriteId buttonId = bank.add(button);

        // The busiest state: a full board, twenty cards' marks, twenty balls,
        // the controls, and the HUD.
        for (int n = 0; n < 80; ++n) {
            const float x = 300.0f + static_cast<float>(n % 10) * 50.0f, y = 80.0f + static_cast<float>(n / 10) * 50.0f;
            sprites.push_back({cellId, n % 4 == 0, x, y});
            texts.push_back({std::to_string(n + 1), x + 24, y + 12, st::kCell, n % 4 == 0 ? st::kIvory : st::kInk, Align::Center});
        }
        for (int m = 0; m < 200; ++m)
            sprites.push_back({markId, m % 20, 324.0f + static_cast<float>(m % 10) * 50.0f, 104.0f + static_cast<float>((m / 10) % 8) * 50.0f});
        for (int b = 0; b < 20; ++b)
            sprites.push_back({ballId, 0, 324.0f + static_cast<float>((b * 7) % 10) * 50.0f, 104.0f + static_cast<float>((b * 3) % 8) * 50.0f});
        for (int b = 0; b < 100; ++b)
            sprites.push_back({buttonId, b % 5, 60.0f + static_cast<float>(b % 2) * 100.0f, 40.0f + static_cast<float>(b / 2) * 11.0f});
        for (int t = 0; t < 70; ++t) {
            std::string line = "Card " + std::string(1, static_cast<char>('A' + t % 20)) + "  spots " +
                               std::to_string(t % 10 + 1) + "  bet " + std::to_string(t % 7 + 1) + "  won " + std::to_string(t * 13);
            texts.push_back({line, 20, 10.0f + static_cast<float>(t) * 8.0f, t % 2 ? st::kSummary : st::kSmallBold, st::kSoft, Align::Left});
        }

        SdlOptions o;
        o.title = "tamberlo bench";
        o.assetDir = dir;
        o.fontDir = TAMBERLO_FONT_DIR;
        for (const auto& f : st::kFonts) o.fonts.push_back({f.file, f.size});
        std::string err;
        if (!app.init(o, bank, sounds, err)) {
            std::fprintf(stderr, "render bench: %s\n", err.c_str());
            return;
        }
        SdlCanvas& c = app.canvas();
        c.preload(60000);
        frameThroughCanvas();  // fills the text cache and records where the lines went

        // The same textures at the same places, for the bare copies.
        for (const SpriteDraw& d : sprites) {
            SDL_Texture* tex = c.spriteTexture(d.id, d.frame);
            int w = 0, h = 0;
            SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
            const SpriteDef& def = bank.get(d.id);
            copies.push_back({tex, {static_cast<int>(d.x - def.ox), static_cast<int>(d.y - def.oy), w, h}});
        }
        const auto& rects = app.textRects();
        for (std::size_t i = 0; i < texts.size() && i < rects.size(); ++i) {
            SDL_Texture* tex = c.textTexture(texts[i].s, texts[i].font, texts[i].c);
            int w = 0, h = 0;
            SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
            copies.push_back({tex, {static_cast<int>(rects[i].rect.x), static_cast<int>(rects[i].rect.y), w, h}});
        }
        ok = rects.size() == texts.size();
    }

    ~Scene() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void frameThroughCanvas() {
        SdlCanvas& c = app.canvas();
        c.beginFrame();
        for (const SpriteDraw& d : sprites) c.sprite(d.id, d.frame, d.x, d.y);
        for (const TextDraw& t : texts) c.text(t.s, t.x, t.y, t.font, t.c, t.align);
        c.endFrame();
        SDL_RenderFlush(app.renderer());  // the software renderer draws here
    }

    void framePlain() {
        SDL_Renderer* r = app.renderer();
        SDL_SetRenderTarget(r, app.canvas().target());
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const Copy& k : copies) SDL_RenderCopy(r, k.tex, nullptr, &k.dst);
        SDL_RenderFlush(r);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_FrameThroughCanvas(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) s.frameThroughCanvas();
}
BENCHMARK(BM_FrameThroughCanvas)->Unit(benchmark::kMillisecond);

void BM_FramePlainCopies(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) s.framePlain();
}
BENCHMARK(BM_FramePlainCopies)->Unit(benchmark::kMillisecond);

// Both, taking turns in one run, so that a busy machine hits them alike.
void BM_CanvasOverPlain(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no scene");
        return;
    }
    using clock = std::chrono::steady_clock;
    clock::duration canvas{}, plain{};
    for (auto _ : state) {
        auto t0 = clock::now();
        s.frameThroughCanvas();
        auto t1 = clock::now();
        s.framePlain();
        auto t2 = clock::now();
        canvas += t1 - t0;
        plain += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["canvas_ms"] = std::chrono::duration<double, std::milli>(canvas).count() / n;
    state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(canvas).count() / std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_CanvasOverPlain)->Unit(benchmark::kMillisecond);

}  // namespace

// Weak, so that a bench file with a main of its own takes precedence.
__attribute__((weak)) BENCHMARK_MAIN();
