// What a frame costs on the SDL back end (dummy video driver): a frame
// like the last touches nothing and shows nothing, a changed one redraws
// only where it changed and still equals a whole redraw pixel for pixel,
// the renderer is chosen by what OpenGL runs on, and the picture follows
// the window's pixel size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/art.hpp"
#include "app/screens.hpp"
#include "app/sdl_options.hpp"
#include "runtime/runtime.hpp"
#include "runtime/sdl/letterbox.hpp"
#include "runtime/sdl/sdl_app.hpp"
#include "runtime/sdl/sdl_frame_changes.hpp"
#include "support/harness.hpp"
#include "support/paths.hpp"
#include "support/sdl_fixture.hpp"

namespace {

using namespace rt;
using Redraw = SdlCanvas::Redraw;

SpriteLayer square(const std::string& fill) { return svgLayer("sdl_square.svg", {{"FILL", fill}}); }

// Hands every call to the canvas under test and to one that is made to
// draw every frame whole.
class Tee final : public Canvas {
public:
    Tee(SdlCanvas& partial, SdlCanvas& whole) : p_(partial), w_(whole) {}
    void beginFrame() override {
        p_.beginFrame();
        w_.invalidate();
        w_.beginFrame();
    }
    void sprite(SpriteId id, int frame, float x, float y, float alpha) override {
        p_.sprite(id, frame, x, y, alpha);
        w_.sprite(id, frame, x, y, alpha);
    }
    void fillRect(const Rect& r, Color c) override {
        p_.fillRect(r, c);
        w_.fillRect(r, c);
    }
    void line(float x1, float y1, float x2, float y2, Color c, float width) override {
        p_.line(x1, y1, x2, y2, c, width);
        w_.line(x1, y1, x2, y2, c, width);
    }
    void text(std::string_view s, float x, float y, int font, Color c, Align align) override {
        p_.text(s, x, y, font, c, align);
        w_.text(s, x, y, font, c, align);
    }
    void endFrame() override {
        p_.endFrame();
        w_.endFrame();
    }

private:
    SdlCanvas& p_;
    SdlCanvas& w_;
};

::testing::AssertionResult samePixels(const SdlCanvas& got, const SdlCanvas& want) {
    std::string err;
    SurfacePtr a = got.capture(err), b = want.capture(err);
    if (!a || !b) return ::testing::AssertionFailure() << err;
    if (a->w != b->w || a->h != b->h)
        return ::testing::AssertionFailure() << a->w << "x" << a->h << " against " << b->w << "x" << b->h;
    long differ = 0;
    int fx = -1, fy = -1;
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
        const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x)
            if (ra[x] != rb[x] && differ++ == 0) fx = x, fy = y;
    }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, the first at " << fx << "," << fy;
}

Uint32 pixelAt(const SdlCanvas& c, int x, int y) {
    std::string err;
    SurfacePtr s = c.capture(err);
    EXPECT_TRUE(s) << err;
    if (!s) return 0;
    return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
}

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

class SdlFrames : public testing_support::SdlFixture {
protected:
    SdlOptions options() const { return testing_support::sdlTestOptions(); }
    // A second canvas on the app's renderer, at the app's scale.
    std::unique_ptr<SdlCanvas> twin(const SdlOptions& o) {
        auto c = std::make_unique<SdlCanvas>(app.renderer(), bank, o.assetDir, app.scale());
        std::string err;
        EXPECT_TRUE(c->openFonts(o.fontDir, o.fonts, err) && c->createTarget(err)) << err;
        return c;
    }
};

using sdlFrames = SdlFrames;
using sdlRenderer = SdlFrames;
using sdlResize = SdlFrames;

// ---- Change tracking ----------------------------------------------------------

TEST_F(sdlFrames, AnUnchangedFrameTouchesNothingAndAChangeRedrawsOnlyWhereItWas) {
    const SpriteId red = bank.add(spriteDef("sRed", 40, 40, 0, 0, {{{square("#ff0000")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    auto frame = [&](float x2) {
        c.beginFrame();
        c.sprite(red, 0, 100, 100);
        c.sprite(red, 0, x2, 100);
        c.endFrame();
    };
    frame(300);
    EXPECT_EQ(c.lastRedraw(), Redraw::Whole);  // nothing on the target to build on yet

    // Paint the target behind the canvas's back: what it leaves alone stays.
    SDL_SetRenderTarget(app.renderer(), c.target());
    SDL_SetRenderDrawColor(app.renderer(), 255, 0, 255, 255);
    SDL_RenderClear(app.renderer());
    const Uint32 magenta = 0xFF00FF, black = 0, redPx = 0xFF0000;

    frame(300);
    EXPECT_EQ(c.lastRedraw(), Redraw::Nothing);
    EXPECT_EQ(pixelAt(c, 320, 120), magenta);
    EXPECT_EQ(pixelAt(c, 500, 500), magenta);

    frame(310);  // the old place and the new, nothing else
    EXPECT_EQ(c.lastRedraw(), Redraw::Partly);
    ASSERT_EQ(c.lastDamage().size(), 1u);
    EXPECT_TRUE(sameRect(c.lastDamage()[0], SDL_Rect{300, 100, 50, 40}));
    EXPECT_EQ(pixelAt(c, 305, 120), black);   // uncovered: the background again
    EXPECT_EQ(pixelAt(c, 345, 139), redPx);   // newly covered
    EXPECT_EQ(pixelAt(c, 299, 120), magenta);  // just outside
    EXPECT_EQ(pixelAt(c, 350, 120), magenta);
    EXPECT_EQ(pixelAt(c, 320, 99), magenta);
    EXPECT_EQ(pixelAt(c, 120, 120), magenta);  // the sprite that stood still

    c.invalidate();
    frame(310);
    EXPECT_EQ(c.lastRedraw(), Redraw::Whole);
    EXPECT_EQ(pixelAt(c, 120, 120), redPx);
    EXPECT_EQ(pixelAt(c, 500, 500), black);
}

// Many frames of random changes: sprites coming, going, moving, fading and
// changing places in the drawing order over each other, text, filled
// boxes, thick and hairline lines at any angle. After every frame the
// target equals a whole redraw of the same calls.
TEST_F(sdlFrames, RandomChangesRedrawnInPartEqualAWholeRedraw) {
    const SpriteId solid = bank.add(spriteDef("sSolid", 40, 40, 20, 20,
                                              {{{square("#d04020")}}, {{square("#2040d0")}}, {{square("#20d040")}}}));
    const SpriteId veil = bank.add(spriteDef("sVeil", 40, 40, 0, 0, {{{svgLayer("sdl_halfwhite.svg")}}}));
    const SdlOptions o = options();
    ASSERT_TRUE(start(o));
    std::unique_ptr<SdlCanvas> whole = twin(o);
    Tee tee(app.canvas(), *whole);

    struct Item {
        int kind;  // 0 solid, 1 veil, 2 text, 3 box, 4 line
        int frame;
        float x, y, x2, y2, alpha, width;
        std::string text;
    };
    std::mt19937 gen(12345);
    auto num = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    auto make = [&] {
        const float x = float(num(-30, 980)), y = float(num(-30, 620));
        Item it{num(0, 4), num(0, 2), x, y, x + float(num(-80, 80)), y + float(num(-80, 80)),
                num(0, 3) == 0 ? 0.5f : 1.0f, num(0, 1) ? 1.0f : 3.0f, "line " + std::to_string(num(0, 30))};
        return it;
    };
    std::vector<Item> items;
    for (int i = 0; i < 40; ++i) items.push_back(make());
    int partly = 0;
    for (int f = 0; f < 150; ++f) {
        const int changes = num(0, 4);
        for (int i = 0; i < changes && !items.empty(); ++i) {
            const std::size_t at = static_cast<std::size_t>(num(0, static_cast<int>(items.size()) - 1));
            switch (num(0, 5)) {
            case 0: items.insert(items.begin() + static_cast<long>(at), make()); break;
            case 1: items.erase(items.begin() + static_cast<long>(at)); break;
            case 2: items[at].x += float(num(-3, 3)); break;
            case 3: items[at].frame = num(0, 2); break;
            case 4: std::swap(items[at], items[static_cast<std::size_t>(num(0, static_cast<int>(items.size()) - 1))]); break;
            case 5: items[at].text = "line " + std::to_string(num(0, 30)); break;
            }
        }
        tee.beginFrame();
        for (const Item& it : items) {
            switch (it.kind) {
            case 0: tee.sprite(solid, it.frame, it.x, it.y, it.alpha); break;
            case 1: tee.sprite(veil, 0, it.x, it.y, it.alpha); break;
            case 2: tee.text(it.text + "#second", it.x, it.y, 0, {255, 255, 200, 255}, Align::Center); break;
            case 3: tee.fillRect({it.x, it.y, 37, 23}, {40, 200, 200, static_cast<std::uint8_t>(it.alpha * 255)}); break;
            case 4: tee.line(it.x, it.y, it.x2, it.y2, {250, 250, 250, 255}, it.width); break;
            }
        }
        tee.endFrame();
        partly += app.canvas().lastRedraw() == Redraw::Partly;
        ASSERT_TRUE(samePixels(app.canvas(), *whole)) << "frame " << f;
    }
    EXPECT_GT(partly, 75);  // most frames were redrawn in part
}

// The game itself: the ticker, a mark placed and taken back, balls
// arriving, screen switches and a resize.
TEST_F(sdlFrames, TheGameRedrawnInPartEqualsAWholeRedraw) {
    using namespace tamberlo;
    tamberlo::art::registerSprites(bank);
    tamberlo::registerSounds(sounds);
    const SdlOptions o = tamberlo::sdlOptions("frames");
    ASSERT_TRUE(start(o));
    std::unique_ptr<SdlCanvas> whole = twin(o);
    Tee tee(app.canvas(), *whole);
    SdlCanvas& part = app.canvas();

    testing_support::Harness::Options ho;
    ho.canvas = &tee;
    ho.script = testing_support::twentyBalls({5, 40, 12});
    testing_support::Harness h(ho);
    std::map<Redraw, int> seen;
    auto check = [&](const std::string& what) {
        ++seen[part.lastRedraw()];
        ASSERT_TRUE(samePixels(part, *whole)) << what << ", frame " << h.frame();
    };
    auto frames = [&](const std::string& what, int n) {
        for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); ++i) {
            h.frames(1);
            check(what);
        }
    };
    auto until = [&](const std::string& what, rt::KindId kind) {
        for (int i = 0; i < 200 && h.count(kind) == 0 && !::testing::Test::HasFatalFailure(); ++i) frames(what, 1);
        ASSERT_GT(h.count(kind), 0) << what;
    };

    frames("the ticker", 40);  // it comes in from the right after 20
    EXPECT_EQ(part.lastRedraw(), Redraw::Partly);
    EXPECT_LT(part.lastDamage().size(), 4u);

    h.press(KPlay);
    check("PLAY");
    frames("the game screen", 1);
    EXPECT_EQ(part.lastRedraw(), Redraw::Whole);  // a screen switch
    frames("the game screen", 10);

    h.press(cardButtonKind(1));
    check("card A");
    h.press(KBetOne);
    check("bet one");
    h.pressCell(12);
    check("a mark placed");
    frames("a mark placed", 3);
    EXPECT_EQ(h.state().cards[1].numberspicked, 1);
    h.pressCell(12);
    check("the mark taken back");
    frames("the mark taken back", 3);
    for (int n : {5, 17, 33}) {
        h.pressCell(n);
        check("marks");
    }
    h.press(KStartRoll);
    check("START");
    until("the first ball", ballKind(1));
    frames("the first ball", 3);

    // A bigger window: everything made again at the new scale.
    std::string err;
    ASSERT_TRUE(part.setScale(1.5f, err) && whole->setScale(1.5f, err)) << err;
    frames("resized", 1);
    EXPECT_EQ(part.lastRedraw(), Redraw::Whole);
    EXPECT_EQ(part.targetWidth(), 1440);
    until("the second ball, resized", ballKind(2));
    frames("the second ball, resized", 3);

    h.press(KHomeButton);
    check("HOME");
    frames("the title again", 5);
    EXPECT_GT(seen[Redraw::Partly], 50);
    EXPECT_GT(seen[Redraw::Nothing], 50);  // the game screen at rest
}

// A line the last frame drew at the same place is taken from it without a
// look-up; one that differs in its colour alone is another line.
TEST_F(sdlFrames, ALineWhoseColourAloneChangesIsRedrawnInItsNewColour) {
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    auto frame = [&](Color col) {
        c.beginFrame();
        c.fillRect({400, 300, 40, 20}, {0, 0, 0, 255});
        c.text("Bet 5", 100, 100, 0, col, Align::Left);
        c.endFrame();
    };
    // The inkiest pixel of the line, as it stands on the target.
    auto ink = [&] {
        std::string err;
        SurfacePtr s = c.capture(err);
        EXPECT_TRUE(s) << err;
        Uint32 best = 0;
        int most = -1;
        if (!s || c.textRects().empty()) return best;
        const Rect r = c.textRects()[0].rect;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + r.w); ++x) {
                const Uint32 p = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
                const int sum = int(p >> 16) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                if (sum > most) most = sum, best = p;
            }
        return best;
    };
    frame({255, 255, 255, 255});
    frame({255, 255, 255, 255});
    EXPECT_EQ(c.lastRedraw(), Redraw::Nothing);
    struct Step {
        Color color;
        Uint32 want;
    };
    for (const Step& st : {Step{{255, 0, 0, 255}, 0xFF0000}, Step{{0, 255, 0, 255}, 0x00FF00},
                           Step{{0, 0, 255, 255}, 0x0000FF}, Step{{255, 255, 255, 255}, 0xFFFFFF}}) {
        frame(st.color);
        EXPECT_EQ(c.lastRedraw(), Redraw::Partly);
        EXPECT_EQ(ink(), st.want) << std::hex << st.want;
    }
}

// The canvas draws a frame's text at the frame's end; a cache too small
// for one frame's lines keeps them until then, those it finds as well as
// those it makes, and the next frame does not take the last one's lines
// from calls whose lines have gone since.
TEST_F(sdlFrames, AFrameWithMoreLinesThanTheTextCacheHoldsDrawsThemAll) {
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    c.setTextCacheCapacity(2);
    auto frame = [&](int first, int last) {
        c.beginFrame();
        for (int i = first; i <= last; ++i)
            c.text("line " + std::to_string(i), 100, 50.0f + 30.0f * static_cast<float>(i - first), 0,
                   {255, 255, 255, 255}, Align::Left);
        c.endFrame();
        EXPECT_EQ(c.textCacheSize(), 2u);
        std::string err;
        SurfacePtr s = c.capture(err);
        ASSERT_TRUE(s) << err;
        ASSERT_EQ(c.textRects().size(), static_cast<std::size_t>(last - first + 1));
        for (const TextRect& t : c.textRects()) {
            int ink = 0;
            for (int y = int(t.rect.y); y < int(t.rect.y + t.rect.h); ++y)
                for (int x = int(t.rect.x); x < int(t.rect.x + t.rect.w); ++x)
                    ink += (static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF) != 0;
            EXPECT_GT(ink, 20) << t.text;
        }
    };
    frame(0, 5);
    frame(5, 9);  // "line 5" is still cached, and first
}

// A call takes the line the last frame drew at its place without a look-up
// only while that line is still cached. Frames drawn whole, with a cache of
// two lines: one frame of more lines than that, again and again, so that
// by each next frame the last one's lines have gone; and a frame whose
// first, new line pushes out the one the last frame drew at the next place.
// Each frame equals it drawn by a canvas whose cache keeps every line.
TEST_F(sdlFrames, LinesTheCacheLetGoAreMadeAgainNotTakenFromTheLastFrame) {
    using Lines = std::vector<std::string>;
    const Lines six{"line 0", "line 1", "line 2", "line 3", "line 4", "line 5"};
    const struct {
        const char* name;
        std::vector<Lines> frames;
    } cases[] = {{"more lines than it holds", {six, six, six}},
                 {"let go within a frame", {{"line 1", "line 0", "line 1"}, {"new", "line 0", "line 1"}}}};
    const SdlOptions o = options();
    ASSERT_TRUE(start(o));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<SdlCanvas> small = twin(o), roomy = twin(o);
        SdlCanvas& c = *small;
        c.setTextCacheCapacity(2);
        Tee tee(c, *roomy);
        for (std::size_t f = 0; f < k.frames.size(); ++f) {
            c.invalidate();  // each line's texture copied every time
            tee.beginFrame();
            for (std::size_t i = 0; i < k.frames[f].size(); ++i)
                tee.text(k.frames[f][i], 100, 50.0f + 30.0f * static_cast<float>(i), testing_support::kSmallFont,
                         {255, 255, 255, 255}, Align::Left);
            tee.endFrame();
            EXPECT_LE(c.textCacheSize(), 2u);
            EXPECT_TRUE(samePixels(c, *roomy)) << "frame " << f;
        }
    }
}

TEST_F(sdlFrames, OpaquePicturesAreCopiedWithoutBlending) {
    const SpriteId red = bank.add(spriteDef("sRed", 40, 40, 0, 0, {{{square("#ff0000")}}}));
    const SpriteId veil = bank.add(spriteDef("sVeil", 40, 40, 0, 0, {{{svgLayer("sdl_halfwhite.svg")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    auto mode = [&](SpriteId id) {
        SDL_BlendMode m = SDL_BLENDMODE_INVALID;
        SDL_GetTextureBlendMode(c.spriteTexture(id, 0), &m);
        return m;
    };
    c.beginFrame();
    c.sprite(red, 0, 100, 100);
    c.sprite(veil, 0, 100, 100);
    c.endFrame();
    EXPECT_EQ(mode(red), SDL_BLENDMODE_NONE);
    EXPECT_EQ(mode(veil), SDL_BLENDMODE_BLEND);
    EXPECT_NEAR(static_cast<int>(pixelAt(c, 110, 120) & 0xFF), 0x80, 2);  // the veil still blends over it

    c.beginFrame();
    c.sprite(red, 0, 100, 100, 0.5f);  // faded: blended after all
    c.endFrame();
    EXPECT_EQ(mode(red), SDL_BLENDMODE_BLEND);
    EXPECT_EQ(pixelAt(c, 130, 120) >> 16, 0x80u);
}

// The change tracking on its own, where a redraw in part and a whole one
// look alike: which rectangles it redraws, and when it gives up on them.
DrawCall box(int x, int y, int w, int h, std::uint64_t colour = 1) {
    DrawCall c;
    c.kind = DrawCall::Fill;
    c.box = {x, y, w, h};
    c.key = colour;
    return c;
}

DrawCall segment(float x1, float y1, float x2, float y2) {
    DrawCall c;
    c.kind = DrawCall::Line;
    c.line = {x1, y1, x2, y2, 1};
    c.box = {98, 98, 44, 44};  // as the canvas pads (100, 100)-(140, 140)
    c.key = 1;
    return c;
}

// n boxes of w×10 in a row, `step` apart; the first `recoloured` in another colour.
std::vector<DrawCall> row(int n, int recoloured = 0, int w = 10, int step = 20) {
    std::vector<DrawCall> v;
    for (int i = 0; i < n; ++i) v.push_back(box(step * i, 0, w, 10, i < recoloured ? 2 : 1));
    return v;
}

TEST(sdlFrameChanges, RedrawsOnlyTheCallsNotOnBothListsUnlessThatIsTooMuch) {
    std::vector<DrawCall> ten = row(10);
    std::vector<DrawCall> twoRecoloured = ten, putInAndTakenOut = ten;
    twoRecoloured[2].key = twoRecoloured[7].key = 2;
    putInAndTakenOut.erase(putInAndTakenOut.begin() + 7);
    putInAndTakenOut.insert(putInAndTakenOut.begin() + 3, box(500, 300, 5, 5));
    struct Case {
        const char* name;
        std::vector<DrawCall> last, now;
        FrameChanges::Redraw want;
        std::vector<SDL_Rect> damage;  // in any order
    };
    using R = FrameChanges::Redraw;
    const Case cases[] = {
        {"an equal frame", ten, ten, R::Nothing, {}},
        {"a box moved a little: one rectangle over both places", {box(100, 100, 40, 40)}, {box(110, 100, 40, 40)},
         R::Partly, {{100, 100, 50, 40}}},
        {"two recoloured, those between kept", ten, twoRecoloured, R::Partly, {{40, 0, 10, 10}, {140, 0, 10, 10}}},
        {"one put in, one taken out", ten, putInAndTakenOut, R::Partly, {{500, 300, 5, 5}, {140, 0, 10, 10}}},
        {"a line turned within its box", {segment(100, 100, 140, 140)}, {segment(100, 140, 140, 100)}, R::Partly,
         {{98, 98, 44, 44}}},
        {"moved off the target, and on it only in part", {box(-50, 10, 20, 20), box(950, 590, 20, 20)},
         {box(-40, 10, 20, 20), box(950, 580, 20, 20)}, R::Partly, {{950, 580, 10, 20}}},
        {"24 rectangles apart", row(30), row(30, 24), R::Partly,
         {{0, 0, 10, 10},   {20, 0, 10, 10},  {40, 0, 10, 10},  {60, 0, 10, 10},  {80, 0, 10, 10},  {100, 0, 10, 10},
          {120, 0, 10, 10}, {140, 0, 10, 10}, {160, 0, 10, 10}, {180, 0, 10, 10}, {200, 0, 10, 10}, {220, 0, 10, 10},
          {240, 0, 10, 10}, {260, 0, 10, 10}, {280, 0, 10, 10}, {300, 0, 10, 10}, {320, 0, 10, 10}, {340, 0, 10, 10},
          {360, 0, 10, 10}, {380, 0, 10, 10}, {400, 0, 10, 10}, {420, 0, 10, 10}, {440, 0, 10, 10}, {460, 0, 10, 10}}},
        {"25 apart: one around them all", row(30), row(30, 25), R::Partly, {{0, 0, 490, 10}}},
        // Overlapping boxes, so that the rectangles are one.
        {"96 edits", row(60, 0, 2, 1), row(60, 48, 2, 1), R::Partly, {{0, 0, 49, 10}}},
        {"98 edits: drawn whole", row(60, 0, 2, 1), row(60, 49, 2, 1), R::Whole, {{0, 0, 960, 600}}},
        {"half the target", {box(0, 0, 480, 600)}, {box(0, 0, 480, 600, 2)}, R::Partly, {{0, 0, 480, 600}}},
        {"more than half: drawn whole", {box(0, 0, 481, 600)}, {box(0, 0, 481, 600, 2)}, R::Whole, {{0, 0, 960, 600}}},
    };
    auto frame = [](FrameChanges& fc, const std::vector<DrawCall>& calls) {
        fc.begin();
        for (const DrawCall& c : calls) fc.add(c);
        const R r = fc.compare(kScreenW, kScreenH);
        fc.finish();
        return r;
    };
    auto key = [](const SDL_Rect& r) { return std::tuple(r.x, r.y, r.w, r.h); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameChanges fc;
        EXPECT_EQ(frame(fc, c.last), R::Whole);  // nothing to build on yet
        EXPECT_EQ(frame(fc, c.now), c.want);
        EXPECT_EQ(fc.lastRedraw(), c.want);
        std::vector<std::tuple<int, int, int, int>> got, want;
        for (const SDL_Rect& r : fc.damage()) got.push_back(key(r));
        for (const SDL_Rect& r : c.damage) want.push_back(key(r));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        fc.invalidate();
        EXPECT_EQ(frame(fc, c.now), R::Whole);
    }
}

// ---- The loop -------------------------------------------------------------------

// Stands still but for one step right at frame 20; asks for a repaint as
// an uncovered window would at frame 40; stalls at frame 50; stops the
// loop at frame 60. It notes what the app had shown and drawn by each
// frame.
struct Still : Instance {
    Still(Runtime& r, SpriteId s, SdlApp& a) : Instance(r, 0), app(a) {
        setSprite(s);
        x = 100;
        y = 100;
    }
    void onStep() override {
        const std::int64_t f = runtime().frameIndex();
        shown.push_back(app.presents());
        redraws.push_back(app.canvas().lastRedraw());
        if (f == 20) x = 140;
        if (f == 40) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_EXPOSED;
            SDL_PushEvent(&e);
        }
        if (f == 50) std::this_thread::sleep_for(std::chrono::milliseconds(80));  // a stall
        if (f == 60) std::raise(SIGTERM);
    }
    SdlApp& app;
    std::vector<std::uint64_t> shown;  // [frame - 1]
    std::vector<Redraw> redraws;
};

TEST_F(sdlFrames, TheLoopShowsOnlyFramesThatChangedAndAllOfItWhenUncovered) {
    const SpriteId red = bank.add(spriteDef("sRed", 40, 40, 0, 0, {{{square("#ff0000")}}}));
    ASSERT_TRUE(start());
    Mt64Random random(1);
    Runtime rt({&app.canvas(), &app.audio(), &random, &app.platform()}, bank, sounds);
    Still* still = nullptr;
    rt.addScreen(0, [&](Runtime& r) { still = &r.create<Still>(red, app); });
    rt.start(0);
    EXPECT_EQ(app.run(rt), 0);
    ASSERT_NE(still, nullptr);
    const auto& shown = still->shown;
    ASSERT_GE(shown.size(), 60u);
    auto at = [&](int frame) { return shown[static_cast<std::size_t>(frame - 1)]; };
    const std::uint64_t settled = at(10);
    EXPECT_GE(settled, 1u);
    EXPECT_EQ(at(20), settled);  // ten frames alike: nothing shown
    EXPECT_EQ(at(25), settled + 1);  // the step: shown once
    EXPECT_EQ(at(40), settled + 1);
    EXPECT_EQ(at(50), settled + 2);  // uncovered: shown again
    EXPECT_EQ(at(60), settled + 2);
    // After the stall the loop caught up: several frames in a turn, drawn once.
    const SdlApp::LoopStats& st = app.loopStats();
    EXPECT_EQ(app.canvas().frames(), st.turns);
    EXPECT_GE(st.frames, st.turns + 3);
    EXPECT_LE(app.presents(), st.turns);
    bool wholeAfterExpose = false;
    for (int f = 41; f <= 50; ++f) wholeAfterExpose = wholeAfterExpose || still->redraws[static_cast<std::size_t>(f - 1)] == Redraw::Whole;
    EXPECT_TRUE(wholeAfterExpose);
}

// A frame that asks for another screen draws nothing, and so shows
// nothing either: the picture before it stays on the window as it is.
struct Leaving : Instance {
    Leaving(Runtime& r, SpriteId s, float px, std::vector<std::uint64_t>& log, SdlApp& a)
        : Instance(r, 0), shown(log), app(a) {
        setSprite(s);
        x = px;
        y = 100;
    }
    void onStep() override {
        const std::int64_t f = runtime().frameIndex();
        shown.push_back(app.presents());
        if (f == 10) x = 140;                    // a change, shown
        if (f == 11) runtime().gotoScreen(1);    // leaves, drawing nothing
        if (f == 20) std::raise(SIGTERM);
    }
    std::vector<std::uint64_t>& shown;  // [frame - 1]
    SdlApp& app;
};

TEST_F(sdlFrames, TheFrameThatLeavesAScreenShowsNothingNew) {
    const SpriteId red = bank.add(spriteDef("sRed", 40, 40, 0, 0, {{{square("#ff0000")}}}));
    testing_support::TempDir dir;
    SdlOptions o = options();
    // The frame saved as a picture ends its turn: however late the loop
    // runs, the change is shown before the leaving frame, not caught up
    // with it in one picture.
    o.screenshotPath = dir.file("frame10.png");
    o.screenshotFrame = 10;
    ASSERT_TRUE(start(o));
    Mt64Random random(1);
    Runtime rt({&app.canvas(), &app.audio(), &random, &app.platform()}, bank, sounds);
    std::vector<std::uint64_t> shown;
    rt.addScreen(0, [&](Runtime& r) { r.create<Leaving>(red, 100.0f, shown, app); });
    // The screen it goes to looks as the last one did.
    rt.addScreen(1, [&](Runtime& r) { r.create<Leaving>(red, 140.0f, shown, app); });
    rt.start(0);
    EXPECT_EQ(app.run(rt), 0);
    ASSERT_GE(shown.size(), 20u);
    auto at = [&](int frame) { return shown[static_cast<std::size_t>(frame - 1)]; };
    EXPECT_EQ(at(11), at(10) + 1);  // the change
    EXPECT_EQ(at(20), at(11));      // the leaving frame and the new screen: nothing
}

// Stands where the test puts it.
struct Standing : Instance {
    Standing(Runtime& r, SpriteId s) : Instance(r, 0) {
        setSprite(s);
        x = 100;
        y = 100;
    }
};

// What the window holds: the renderer's default target, read back.
SurfacePtr windowPixels(SDL_Renderer* r) {
    SDL_SetRenderTarget(r, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SurfacePtr s = makeSurface(w, h);
    if (s && SDL_RenderReadPixels(r, nullptr, kCanvasFormat, s->pixels, s->pitch) != 0) s.reset();
    return s;
}

// After a present OpenGL's back buffer may hold anything, where the software
// renderer's window keeps its pixels: a renderer said not to keep them gets
// the whole target after a small change, the software renderer only what
// the frame redrew. Paint put on the window between two frames shows which
// pixels the second one copied.
class SdlWindowCopy : public SdlFrames, public ::testing::WithParamInterface<bool> {};

TEST_P(SdlWindowCopy, OnlyAWindowThatKeepsItsPixelsGetsJustTheChangedRectangles) {
    const bool keeps = GetParam();
    const SpriteId red = bank.add(spriteDef("sRed", 40, 40, 0, 0, {{{square("#ff0000")}}}));
    SdlOptions o = options();
    if (!keeps) o.keepsWindowPixels = [](SDL_Renderer*) { return false; };
    ASSERT_TRUE(start(o));
    Mt64Random random(1);
    Runtime rt({&app.canvas(), &app.audio(), &random, &app.platform()}, bank, sounds);
    Standing* standing = nullptr;
    rt.addScreen(0, [&](Runtime& r) { standing = &r.create<Standing>(red); });
    rt.start(0);
    auto shownOnce = [&] {
        const std::uint64_t was = app.presents();
        for (int i = 0; i < 60 && app.presents() == was; ++i) ASSERT_TRUE(app.turn(rt));
        ASSERT_EQ(app.presents(), was + 1);
    };
    ASSERT_NO_FATAL_FAILURE(shownOnce());
    ASSERT_NE(standing, nullptr);

    SDL_SetRenderTarget(app.renderer(), nullptr);
    SDL_SetRenderDrawColor(app.renderer(), 255, 0, 255, 255);
    SDL_RenderClear(app.renderer());
    const Uint32 magenta = 0xFF00FF;
    standing->x = 104;
    ASSERT_NO_FATAL_FAILURE(shownOnce());
    ASSERT_EQ(app.canvas().lastRedraw(), Redraw::Partly);

    const SurfacePtr window = windowPixels(app.renderer());
    std::string err;
    const SurfacePtr target = app.canvas().capture(err);
    ASSERT_TRUE(window && target) << err << SDL_GetError();
    ASSERT_EQ(window->w, target->w);
    ASSERT_EQ(window->h, target->h);
    long wrong = 0, painted = 0;
    for (int y = 0; y < target->h; ++y)
        for (int x = 0; x < target->w; ++x) {
            bool redrawn = false;
            for (const SDL_Rect& d : app.canvas().lastDamage()) redrawn = redrawn || overlap(d, SDL_Rect{x, y, 1, 1});
            const Uint32 shown = static_cast<const Uint32*>(window->pixels)[y * (window->pitch / 4) + x] & 0xFFFFFF;
            const Uint32 drawn = static_cast<const Uint32*>(target->pixels)[y * (target->pitch / 4) + x] & 0xFFFFFF;
            painted += shown == magenta;
            wrong += shown != (keeps && !redrawn ? magenta : drawn);
        }
    EXPECT_EQ(wrong, 0) << painted << " pixels still show the paint";
}

INSTANTIATE_TEST_SUITE_P(sdl, SdlWindowCopy, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "SoftwareRenderer" : "RendererThatForgets"; });

// ---- The renderer -----------------------------------------------------------------

TEST(sdlRendererName, SoftwareRasterisersAreToldFromGpus) {
    for (const char* cpu : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                            "Mesa X11 swrast", "LLVMPIPE"})
        EXPECT_TRUE(isSoftwareGl(cpu)) << cpu;
    for (const char* gpu : {"NVIDIA GeForce RTX 3060/PCIe/SSE2",
                            "AMD Radeon RX 6800 XT (navi21, LLVM 15.0.7, DRM 3.49, 6.1.0-13-amd64)",
                            "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Apple M1", ""})
        EXPECT_FALSE(isSoftwareGl(gpu)) << gpu;
}

using Choice = SdlApp::RendererChoice;

struct RendererCase {
    const char* name;
    bool gpu;                   // a render node is there
    const char* gl;             // what the renderer reports
    const char* renderDriver;   // the user's SDL_RENDER_DRIVER, or none
    const char* framebuffer;    // the user's SDL_FRAMEBUFFER_ACCELERATION, or none
    Choice choice;
    const char* framebufferAfter;  // the hint as the app leaves it
};

void PrintTo(const RendererCase& c, std::ostream* os) { *os << c.name; }

class SdlRendererChoice : public SdlFrames, public ::testing::WithParamInterface<RendererCase> {};

TEST_P(SdlRendererChoice, NoGpuOrSoftwareGlGivesTheSoftwareRendererUnlessTheUserChose) {
    const RendererCase& rc = GetParam();
    testing_support::EnvFor env{{"SDL_RENDER_DRIVER", rc.renderDriver}, {"SDL_FRAMEBUFFER_ACCELERATION", rc.framebuffer}};
    SdlOptions o = options();
    int asked = 0;
    o.gpuPresent = [&] { return rc.gpu; };
    o.glRendererName = [&](SDL_Renderer*) {
        ++asked;
        return std::string(rc.gl);
    };
    ASSERT_TRUE(start(o));
    EXPECT_EQ(app.rendererChoice(), rc.choice);
    // OpenGL is asked only where a GPU is there and the user left the choice to us.
    EXPECT_EQ(asked, rc.gpu && !rc.renderDriver ? 1 : 0);
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(app.renderer(), &info), 0);
    EXPECT_STREQ(info.name, "software");  // the dummy driver has nothing else
    const char* fb = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    EXPECT_STREQ(fb ? fb : "unset", rc.framebufferAfter);
    // And it draws.
    app.canvas().beginFrame();
    app.canvas().fillRect({0, 0, 10, 10}, {0, 0, 255, 255});
    app.canvas().endFrame();
    EXPECT_EQ(pixelAt(app.canvas(), 5, 5), 0x0000FFu);
}

constexpr const char* kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

INSTANTIATE_TEST_SUITE_P(
    sdl, SdlRendererChoice,
    ::testing::Values(RendererCase{"Llvmpipe", true, kLlvmpipe, nullptr, nullptr, Choice::CpuGl, "0"},
                      RendererCase{"Softpipe", true, "softpipe", nullptr, nullptr, Choice::CpuGl, "0"},
                      RendererCase{"Swrast", true, "swrast", nullptr, nullptr, Choice::CpuGl, "0"},
                      RendererCase{"Gpu", true, "NVIDIA GeForce RTX 3060/PCIe/SSE2", nullptr, nullptr, Choice::Gpu,
                                   "unset"},
                      RendererCase{"NotGl", true, "", nullptr, nullptr, Choice::Gpu, "unset"},
                      RendererCase{"UserRenderer", true, kLlvmpipe, "software", nullptr, Choice::Asked, "unset"},
                      RendererCase{"UserFramebuffer", true, kLlvmpipe, nullptr, "1", Choice::CpuGl, "1"},
                      RendererCase{"NoGpu", false, kLlvmpipe, nullptr, nullptr, Choice::NoGpu, "0"},
                      RendererCase{"NoGpuUserRenderer", false, kLlvmpipe, "software", nullptr, Choice::Asked, "0"},
                      RendererCase{"NoGpuUserFramebuffer", false, kLlvmpipe, nullptr, "1", Choice::NoGpu, "1"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(sdlRendererNode, AGpuIsARenderNodeNotJustACard) {
    testing_support::TempDir dir;
    struct Case {
        std::vector<const char*> files;
        bool gpu;
    };
    const Case cases[] = {{{}, false}, {{"card0"}, false}, {{"card0", "renderD128"}, true}, {{"renderD129"}, true}};
    for (const Case& c : cases) {
        const std::string d = dir.file(std::to_string(&c - cases));
        std::filesystem::create_directory(d);
        for (const char* f : c.files) std::ofstream(d + "/" + f).put('\n');
        EXPECT_EQ(hasRenderNode(d), c.gpu) << d;
    }
    EXPECT_FALSE(hasRenderNode(dir.file("not-there")));
}

// ---- The window's size ----------------------------------------------------------------

TEST_F(sdlResize, ALargerWindowGetsATargetAndSpritesMadeAtItsScale) {
    const SpriteId red = bank.add(spriteDef("sRed", 40, 40, 0, 0, {{{square("#ff0000")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    auto size = [](SDL_Texture* t) {
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        return std::pair{w, h};
    };
    EXPECT_EQ(size(c.spriteTexture(red, 0)), (std::pair{40, 40}));
    const float line = c.lineHeight(0);
    const Color white{255, 255, 255, 255};
    ASSERT_NE(c.textTexture("Bet 5", 0, white), nullptr);  // made at this scale
    auto frame = [&] {
        c.beginFrame();
        c.sprite(red, 0, 100, 100);
        c.endFrame();
    };
    frame();  // the next one has a frame to compare with, at the old scale

    SDL_SetWindowSize(app.window(), 1920, 1200);
    EXPECT_FALSE(app.followOutputSize());  // still being dragged, perhaps
    EXPECT_EQ(app.scale(), 1.0f);
    EXPECT_TRUE(app.followOutputSize(true));
    EXPECT_EQ(app.scale(), 2.0f);
    EXPECT_EQ(c.targetWidth(), 1920);
    EXPECT_EQ(c.targetHeight(), 1200);
    EXPECT_EQ(size(c.spriteTexture(red, 0)), (std::pair{80, 80}));
    EXPECT_NEAR(c.lineHeight(0), line, 1.0f);  // logical pixels, so about the same...
    SDL_Texture* t = c.textTexture("Bet 5", 0, white);
    EXPECT_GE(size(t).second, 2 * static_cast<int>(line) - 2);  // ...from glyphs twice as tall

    frame();
    EXPECT_EQ(c.lastRedraw(), Redraw::Whole);
    EXPECT_EQ(pixelAt(c, 200, 200), 0xFF0000u);
    EXPECT_EQ(pixelAt(c, 279, 279), 0xFF0000u);
    EXPECT_EQ(pixelAt(c, 280, 280), 0u);

    SDL_SetWindowSize(app.window(), 700, 500);  // smaller than the picture: never below 1
    EXPECT_TRUE(app.followOutputSize(true));
    EXPECT_EQ(app.scale(), 1.0f);
}

// Grows the window at frame 2 and stops the loop at frame 40, well after
// the size has rested.
struct Grower : Instance {
    Grower(Runtime& r, SdlApp& a) : Instance(r, 0), app(a) {}
    void onStep() override {
        if (runtime().frameIndex() == 2) SDL_SetWindowSize(app.window(), 1440, 900);
        if (runtime().frameIndex() == 5) scaleSoon = app.scale();
        if (runtime().frameIndex() == 40) std::raise(SIGTERM);
    }
    SdlApp& app;
    float scaleSoon = 0;
};

TEST_F(sdlResize, TheLoopFollowsAResizedWindowOnceItsSizeRests) {
    ASSERT_TRUE(start());
    Mt64Random random(1);
    Runtime rt({&app.canvas(), &app.audio(), &random, &app.platform()}, bank, sounds);
    Grower* g = nullptr;
    rt.addScreen(0, [&](Runtime& r) { g = &r.create<Grower>(app); });
    rt.start(0);
    EXPECT_EQ(app.run(rt), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->scaleSoon, 1.0f);
    EXPECT_EQ(app.scale(), 1.5f);
    EXPECT_EQ(app.canvas().targetWidth(), 1440);
}

// A picture whose corners can be told apart: blue, with a red square in
// the top-left corner and a green one in the bottom-right.
void drawCorners(SdlCanvas& c) {
    c.beginFrame();
    c.fillRect({0, 0, kScreenW, kScreenH}, {0, 0, 255, 255});
    c.fillRect({0, 0, 20, 20}, {255, 0, 0, 255});
    c.fillRect({kScreenW - 20, kScreenH - 20, 20, 20}, {0, 255, 0, 255});
    c.endFrame();
}

// Whether the window shows the whole picture, letterboxed in its output:
// both corners where the letterbox puts them, black bars around.
::testing::AssertionResult showsWholePicture(SdlApp& app) {
    SDL_Renderer* r = app.renderer();
    SDL_SetRenderTarget(r, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SurfacePtr s = makeSurface(w, h);
    if (!s || SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0)
        return ::testing::AssertionFailure() << "cannot read the window: " << SDL_GetError();
    auto at = [&](int x, int y) { return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF; };
    const Letterbox b = fitLetterbox(w, h);
    const int in = 3;  // inside the corner squares at any scale down to a half
    struct Probe {
        int x, y;
        Uint32 want;
        const char* what;
    };
    std::vector<Probe> probes = {{b.x + in, b.y + in, 0xFF0000, "top-left corner"},
                                 {b.x + b.w - 1 - in, b.y + b.h - 1 - in, 0x00FF00, "bottom-right corner"},
                                 {b.x + b.w / 2, b.y + b.h / 2, 0x0000FF, "centre"}};
    if (b.x > 0) probes.push_back({b.x - 1, h / 2, 0, "left bar"}), probes.push_back({b.x + b.w, h / 2, 0, "right bar"});
    if (b.y > 0) probes.push_back({w / 2, b.y - 1, 0, "top bar"}), probes.push_back({w / 2, b.y + b.h, 0, "bottom bar"});
    for (const Probe& p : probes)
        if (at(p.x, p.y) != p.want)
            return ::testing::AssertionFailure() << w << "x" << h << ": the " << p.what << " at " << p.x << "," << p.y
                                                 << " is " << std::hex << at(p.x, p.y) << ", not " << p.want;
    return ::testing::AssertionSuccess();
}

TEST_F(sdlResize, WhateverSizeTheWindowTakesItShowsTheWholePicture) {
    ASSERT_TRUE(start());
    const std::pair<int, int> sizes[] = {{1200, 600}, {960, 800}, {1920, 1200}, {700, 500}, {480, 300}, {1000, 1000}};
    for (auto [w, h] : sizes) {
        SDL_SetWindowSize(app.window(), w, h);
        app.followOutputSize(true);
        drawCorners(app.canvas());
        app.present();
        EXPECT_TRUE(showsWholePicture(app));
    }
    // Never smaller than half the picture.
    SDL_SetWindowSize(app.window(), 200, 120);
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window(), &w, &h);
    EXPECT_EQ(w, kScreenW / 2);
    EXPECT_EQ(h, kScreenH / 2);
}

// Full screen as SDL makes it where a window manager does it, and as a
// window over the display where none would (an X server alone).
TEST_F(sdlResize, FullScreenFillsTheDisplayWithOrWithoutAWindowManager) {
    for (const bool wm : {true, false}) {
        SCOPED_TRACE(wm ? "a window manager" : "no window manager");
        SdlApp full;
        SdlOptions o = options();
        o.fullscreen = true;
        o.wmFullscreens = [wm](SDL_Window*) { return wm; };
        std::string err;
        ASSERT_TRUE(full.init(o, bank, sounds, err)) << err;
        SDL_Rect d{};
        ASSERT_EQ(SDL_GetDisplayBounds(0, &d), 0);
        ASSERT_TRUE(d.w != kScreenW || d.h != kScreenH) << "the display is the picture's size: nothing to tell";
        const Uint32 flags = SDL_GetWindowFlags(full.window());
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, wm);
        EXPECT_NE(flags & SDL_WINDOW_SHOWN, 0u);
        int x = -1, y = -1, w = 0, h = 0;
        SDL_GetWindowPosition(full.window(), &x, &y);
        SDL_GetRendererOutputSize(full.renderer(), &w, &h);
        if (!wm) {
            EXPECT_EQ(std::pair(x, y), std::pair(d.x, d.y));
        }
        EXPECT_EQ(std::pair(w, h), std::pair(d.w, d.h));
        EXPECT_EQ(full.scale(), outputScale(d.w, d.h));
        int minW = 0, minH = 0;
        SDL_GetWindowMinimumSize(full.window(), &minW, &minH);
        EXPECT_EQ(std::pair(minW, minH), std::pair(kScreenW / 2, kScreenH / 2));
        drawCorners(full.canvas());
        full.present();
        EXPECT_TRUE(showsWholePicture(full));
    }
}

}  // namespace
