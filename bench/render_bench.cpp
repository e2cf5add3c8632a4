// The game's busiest frame (twenty cards of ten spots, the stars, twenty
// balls) through the game's canvas, against the very same draw list drawn
// naively (clear, then a plain SDL_RenderCopy of every sprite and line of
// text, blended), in one run on SDL's software renderer (dummy video
// driver), at 1× and 2×. Timed, taking turns in each iteration:
//   changed:   the frame in which the twentieth ball arrives, after the
//              one before it (and back again: every frame is a change)
//   unchanged: the same frame again
//   whole:     the same frame drawn whole
//   naive:     the plain copies
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/sdl_options.hpp"
#include "busy_game.hpp"

namespace {

using namespace rt;

// Records a frame's calls, to draw them again on any canvas.
class Recorder final : public Canvas {
public:
    struct Call {
        enum Kind { Sprite, Fill, Line, Text } kind = Sprite;
        SpriteId id = kNoSprite;
        int frame = 0;
        float x = 0, y = 0, alpha = 1, x2 = 0, y2 = 0, width = 1;
        Rect rect{};
        Color color{};
        std::string text{};
        int font = 0;
        Align align = Align::Left;
    };
    void beginFrame() override { calls.clear(); }
    void sprite(SpriteId id, int frame, float x, float y, float alpha) override {
        calls.push_back({.kind = Call::Sprite, .id = id, .frame = frame, .x = x, .y = y, .alpha = alpha});
    }
    void fillRect(const Rect& r, Color col) override { calls.push_back({.kind = Call::Fill, .rect = r, .color = col}); }
    void line(float x1, float y1, float x2, float y2, Color col, float width) override {
        calls.push_back({.kind = Call::Line, .x = x1, .y = y1, .x2 = x2, .y2 = y2, .width = width, .color = col});
    }
    void text(std::string_view s, float x, float y, int font, Color col, Align align) override {
        calls.push_back(
            {.kind = Call::Text, .x = x, .y = y, .color = col, .text = std::string(s), .font = font, .align = align});
    }
    void endFrame() override {}

    static void replay(const std::vector<Call>& calls, Canvas& to) {
        to.beginFrame();
        for (const Call& c : calls) {
            switch (c.kind) {
            case Call::Sprite: to.sprite(c.id, c.frame, c.x, c.y, c.alpha); break;
            case Call::Fill: to.fillRect(c.rect, c.color); break;
            case Call::Line: to.line(c.x, c.y, c.x2, c.y2, c.color, c.width); break;
            case Call::Text: to.text(c.text, c.x, c.y, c.font, c.color, c.align); break;
            }
        }
        to.endFrame();
    }

    std::vector<Call> calls;
};

// A draw list as plain copies: the textures a canvas made, where it put them.
struct Plain {
    struct Op {
        SDL_Texture* tex = nullptr;
        SDL_Rect dst{};
        Uint8 alpha = 255;
        bool fill = false;
        Color color;
    };
    std::vector<Op> ops;
    SDL_Texture* target = nullptr;

    void draw(SDL_Renderer* r) const {
        SDL_SetRenderTarget(r, target);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const Op& o : ops) {
            if (o.fill) {
                SDL_SetRenderDrawColor(r, o.color.r, o.color.g, o.color.b, o.color.a);
                SDL_RenderFillRect(r, &o.dst);
                continue;
            }
            SDL_SetTextureAlphaMod(o.tex, o.alpha);
            SDL_RenderCopy(r, o.tex, nullptr, &o.dst);
        }
        SDL_RenderFlush(r);
    }
};

struct Scene {
    tamberlo::Tables tables;
    SpriteBank& bank = tables.sprites;
    SdlApp app;
    std::vector<Recorder::Call> before, arrived;  // the frames before and with the 20th ball
    struct AtScale {
        std::unique_ptr<SdlCanvas> canvas, naive;
        Plain plain;
    };
    AtScale at[2];  // 1× and 2×
    bool ok = false;

    Scene() {
        // Always the same machine-independent path: no display, software pixels.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        const SdlOptions o = tamberlo::sdlOptions("render bench");
        std::string err;
        if (!app.init(o, bank, tables.sounds, err)) {
            std::fprintf(stderr, "render bench: %s\n", err.c_str());
            return;
        }

        Recorder rec;
        bench::BusyGame game(&rec);
        game.fillCards();
        game.pressKind(tamberlo::KStartRoll);
        while (game.balls() < 20) {
            before = rec.calls;
            game.frame();
        }
        arrived = rec.calls;

        for (int i = 0; i < 2; ++i) {
            const float scale = static_cast<float>(i + 1);
            for (auto* c : {&at[i].canvas, &at[i].naive}) {
                *c = std::make_unique<SdlCanvas>(app.renderer(), bank, o.assetDir, scale);
                if (!(*c)->openFonts(o.fontDir, o.fonts, err) || !(*c)->createTarget(err)) {
                    std::fprintf(stderr, "render bench: %s\n", err.c_str());
                    return;
                }
                (*c)->preload(1e9);
            }
            // Where the naive canvas put each line is where the plain copies go.
            SdlCanvas& n = *at[i].naive;
            Recorder::replay(arrived, n);
            at[i].plain.target = n.target();
            std::size_t line = 0;
            for (const Recorder::Call& c : arrived) {
                Plain::Op op;
                if (c.kind == Recorder::Call::Sprite) {
                    op.tex = n.spriteTexture(c.id, c.frame);
                    const SpriteDef& d = bank.get(c.id);
                    op.dst = {static_cast<int>(std::lround((c.x - d.ox) * scale)),
                              static_cast<int>(std::lround((c.y - d.oy) * scale)), 0, 0};
                    op.alpha = static_cast<Uint8>(std::lround(c.alpha * 255));
                } else if (c.kind == Recorder::Call::Fill) {
                    op.fill = true;
                    op.color = c.color;
                    op.dst = {static_cast<int>(std::lround(c.rect.x * scale)), static_cast<int>(std::lround(c.rect.y * scale)),
                              static_cast<int>(std::lround(c.rect.w * scale)), static_cast<int>(std::lround(c.rect.h * scale))};
                    at[i].plain.ops.push_back(op);
                    continue;
                } else if (c.kind == Recorder::Call::Text) {
                    for (std::size_t from = 0;; ) {
                        const std::size_t to = c.text.find('#', from);
                        const std::string ln = c.text.substr(from, to == std::string::npos ? std::string::npos : to - from);
                        if (!ln.empty() && line < n.textRects().size()) {
                            const Rect& r = n.textRects()[line++].rect;
                            Plain::Op t;
                            t.tex = n.textTexture(ln, c.font, c.color);
                            t.dst = {static_cast<int>(std::lround(r.x * scale)), static_cast<int>(std::lround(r.y * scale)), 0, 0};
                            SDL_QueryTexture(t.tex, nullptr, nullptr, &t.dst.w, &t.dst.h);
                            at[i].plain.ops.push_back(t);
                        }
                        if (to == std::string::npos) break;
                        from = to + 1;
                    }
                    continue;
                } else {
                    continue;  // the busiest frame draws no lines
                }
                if (op.tex == nullptr) continue;
                SDL_QueryTexture(op.tex, nullptr, nullptr, &op.dst.w, &op.dst.h);
                // Naive: every picture blended, as SDL makes it.
                SDL_SetTextureBlendMode(op.tex, SDL_BLENDMODE_BLEND);
                at[i].plain.ops.push_back(op);
            }
            // Rasterised and cached: the timed frames make nothing.
            Recorder::replay(before, *at[i].canvas);
            Recorder::replay(arrived, *at[i].canvas);
        }
        ok = true;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_BusiestFrameAgainstPlainCopies(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no scene");
        return;
    }
    Scene::AtScale& a = s.at[state.range(0) - 1];
    SdlCanvas& c = *a.canvas;
    SDL_Renderer* r = s.app.renderer();
    using clock = std::chrono::steady_clock;
    clock::duration changed{}, unchanged{}, whole{}, plain{};
    std::size_t damaged = 0;
    bool second = false;
    for (auto _ : state) {
        const auto& list = second ? s.before : s.arrived;
        second = !second;
        auto t0 = clock::now();
        Recorder::replay(list, c);
        SDL_RenderFlush(r);
        auto t1 = clock::now();
        for (const SDL_Rect& d : c.lastDamage()) damaged += static_cast<std::size_t>(d.w) * static_cast<std::size_t>(d.h);
        Recorder::replay(list, c);
        SDL_RenderFlush(r);
        auto t2 = clock::now();
        c.invalidate();
        Recorder::replay(list, c);
        SDL_RenderFlush(r);
        auto t3 = clock::now();
        a.plain.draw(r);
        auto t4 = clock::now();
        changed += t1 - t0;
        unchanged += t2 - t1;
        whole += t3 - t2;
        plain += t4 - t3;
    }
    const double n = static_cast<double>(state.iterations());
    auto ms = [n](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["changed_ms"] = ms(changed);
    state.counters["unchanged_ms"] = ms(unchanged);
    state.counters["whole_ms"] = ms(whole);
    state.counters["plain_ms"] = ms(plain);
    state.counters["changed/plain"] = ms(changed) / ms(plain);
    state.counters["whole/plain"] = ms(whole) / ms(plain);
    state.counters["unchanged/whole"] = ms(unchanged) / ms(whole);
    state.counters["damaged_share"] =
        static_cast<double>(damaged) / n / (static_cast<double>(c.targetWidth()) * c.targetHeight());
}
BENCHMARK(BM_BusiestFrameAgainstPlainCopies)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

// Weak, so that a bench file with a main of its own takes precedence.
__attribute__((weak)) BENCHMARK_MAIN();
