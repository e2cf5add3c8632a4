// The SDL back end under the dummy video and audio drivers: what it draws,
// what it caches, how presses and sounds come through, and how it ends.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime/sdl/letterbox.hpp"
#include "runtime/sdl/sdl_app.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"
#include "support/unusable.hpp"
#include "support/sdl_fixture.hpp"

namespace {

using namespace rt;
namespace fs = std::filesystem;

using testing_support::EnvFor;
const std::string kData = testing_support::kSdlData;
const std::string kFonts = TAMBERLO_FONT_DIR;
// kBig has to stay DejaVuSans-Bold at size 20: the layout tests open that file themselves and
// compare its widths and line skip with what the canvas reports for kBig.
constexpr int kSmall = testing_support::kSmallFont, kBig = testing_support::kBigFont;


// The fill is part of what identifies a layer. Two squares of one fill count as the same picture
// for the texture cache, and two of different fills do not, although both come from one file.
SpriteLayer square(const std::string& fill) { return svgLayer("sdl_square.svg", {{"FILL", fill}}); }

// Reads the surface as 32-bit pixels, so a surface of another depth has to be converted first, as
// loadPng does. The pitch is in bytes and may include padding, hence the division by 4: with a
// pitch of 3840, pixel (5, 2) is element 2 * 960 + 5 = 1925. Nothing checks x and y, so the caller
// keeps them inside the surface.
Color pixel(SDL_Surface* s, int x, int y) {
    Uint32 v = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

::testing::AssertionResult near(Color got, Color want, int tol = 2) {
    // The differences are taken as int, so that a darker pixel gives a small distance and not a
    // wrapped byte. The tolerance absorbs the rounding of a blend, where half of 255 may come out
    // as 127 or 128. Alpha is not compared.
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                         << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b)
                                         << ")";
}

// Nearly black counts as black, so the faintest antialiasing at the edge of a shape or a glyph is
// not taken for ink.
bool isBlack(Color c) { return c.r < 8 && c.g < 8 && c.b < 8; }

// Stereo PCM of a quiet square-ish tone.
std::vector<std::int16_t> tone(double seconds) {
    // The cast cuts the length to whole stereo frames before the doubling, so the buffer holds a
    // left and a right sample for each frame whatever the length in seconds.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(seconds * SdlAudio::kRate) * 2);
    // i runs over the samples of both channels, so the sign flips every 200 samples, or 100 stereo
    // frames. As 200 is even, the left and right samples of a frame get the same value.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i / 200) % 2 ? 3000 : -3000;
    return pcm;
}

// Adds frame and picture reading to the shared fixture, which brings the app, the sprite bank and
// the sounds. Tests that draw sprites add them to the bank first, then call start(), and draw
// between beginFrame() and endFrame() before they capture anything.
class SdlBackend : public testing_support::SdlFixture {
protected:
    // A fresh set by value, so a test can change a path or a font folder in its own copy before it
    // starts an app with it.
    SdlOptions options() const { return testing_support::sdlTestOptions(); }

    // A function that returns a value cannot use ASSERT, so a failed capture is recorded here and
    // a null surface still comes back. Callers assert on the result before they read pixels from
    // it.
    SurfacePtr frame() {
        std::string err;
        SurfacePtr s = app.canvas().capture(err);
        EXPECT_TRUE(s) << err;
        return s;
    }

    SurfacePtr loadPng(const std::string& path) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        EXPECT_NE(raw, nullptr) << IMG_GetError();
        // A PNG may load as 24-bit or in another channel order, and pixel() reads four bytes at a
        // time, so the picture is converted before use. A file that did not load goes through as
        // null, which SDL_FreeSurface accepts, and the caller's ASSERT_TRUE then stops the test.
        SDL_Surface* argb = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        SDL_FreeSurface(raw);
        return {argb, &SDL_FreeSurface};
    }

    testing_support::TempDir tmp;
};

// Suites carry "sdl" in their names, so that `ctest -R sdl` finds them.
using sdlSprite = SdlBackend;
using sdlShape = SdlBackend;
using sdlText = SdlBackend;
using sdlInput = SdlBackend;
using sdlStartup = SdlBackend;

// ---- Sprites ----------------------------------------------------------------

// Red square (its fill put in by replacement), half-transparent white over
// its left half, then a green block of text centred on (30, 20).
SpriteDef layeredSprite() {
    // One frame of three layers, drawn in list order, so the text ends on top. With the origin at
    // (20, 20) in a 40 by 40 sprite, drawing at (100, 200) puts the top-left corner at (80, 180).
    return spriteDef("sLayered", 40, 40, 20, 20,
                     {{{square("#ff0000"), svgLayer("sdl_halfwhite.svg"),
                        textLayer("\xE2\x96\x88", kSmall, {0, 255, 0, 255}, 30, 20)}}});
}

// Follows a sprite the whole way: layers composed into a texture, drawn at the origin, saved as
// PNG and read back. What is checked is thus the file a user would get and not just the canvas.
TEST_F(sdlSprite, LayeredSpriteIsDrawnAtItsOriginInTheSavedFrame) {
    const SpriteId id = bank.add(layeredSprite());
    const SpriteId veil = bank.add(spriteDef("sVeil", 40, 40, 0, 0, {{{svgLayer("sdl_halfwhite.svg")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    c.beginFrame();
    c.sprite(id, 0, 100, 200);        // covers [80, 120) x [180, 220)
    c.sprite(id, 0, 300, 200, 0.5f);  // the same, half faded
    c.sprite(veil, 0, 500, 200);      // a translucent layer alone keeps its colour
    c.endFrame();

    const std::string png = tmp.file("frame.png");
    std::string err;
    ASSERT_TRUE(app.saveFrame(png, err)) << err;
    // The picture must stand under its final name alone, with no partial file left beside it.
    EXPECT_FALSE(fs::exists(png + ".part"));
    SurfacePtr s = loadPng(png);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->w, kScreenW);
    ASSERT_EQ(s->h, kScreenH);

    const Color red{255, 0, 0, 255}, pink{255, 128, 128, 255}, green{0, 255, 0, 255};
    EXPECT_TRUE(near(pixel(s.get(), 80, 180), pink));    // top-left corner: white over red
    EXPECT_TRUE(near(pixel(s.get(), 85, 200), pink));
    EXPECT_TRUE(near(pixel(s.get(), 102, 183), red));    // right half, clear of the text
    EXPECT_TRUE(near(pixel(s.get(), 119, 219), red));    // bottom-right corner
    EXPECT_TRUE(near(pixel(s.get(), 110, 200), green));  // the text layer, on top
    // One pixel beyond each edge: 79 and 120 across, 179 and 220 down. A sprite placed or sized
    // wrongly by a single pixel would colour at least one of them.
    for (auto [x, y] : {std::pair{79, 200}, {120, 200}, {100, 179}, {100, 220}})
        EXPECT_TRUE(isBlack(pixel(s.get(), x, y))) << x << "," << y;
    // The faded copy starts at x = 280, so 302 is column 22 of the sprite: the right half, plain
    // red and clear of the text. Half of 255 over black gives 128.
    EXPECT_TRUE(near(pixel(s.get(), 302, 183), {128, 0, 0, 255}));  // alpha 0.5 over black
    // Column 5 of the veil lies in its half-transparent left half. White at half strength over
    // black is about 128; were the alpha applied twice, once in composing and once in drawing, it
    // would be near 64.
    EXPECT_TRUE(near(pixel(s.get(), 505, 220), {128, 128, 128, 255}));
}

TEST_F(sdlSprite, AtDoubleScaleEverythingIsMadeAndPlacedInDevicePixels) {
    const SpriteId id = bank.add(layeredSprite());
    ASSERT_TRUE(start());
    // A second canvas on the same renderer and bank, differing from the app's in its scale. It has
    // fonts and a target of its own, so both have to be opened before its first frame.
    SdlCanvas big(app.renderer(), bank, kData, 2.0f);
    std::string err;
    ASSERT_TRUE(big.openFonts(kFonts, options().fonts, err)) << err;
    ASSERT_TRUE(big.createTarget(err)) << err;
    big.beginFrame();
    big.sprite(id, 0, 100, 200);  // logical [80, 120) x [180, 220)
    big.text("Bet 5", 480, 300, kSmall, {255, 255, 255, 255}, Align::Right);
    big.endFrame();
    SurfacePtr s = big.capture(err);
    ASSERT_TRUE(s) << err;
    ASSERT_EQ(s->w, 2 * kScreenW);
    // Each logical position is doubled: the corner (80, 180) becomes (160, 360), and the last
    // covered pixel is 2 * 120 - 1 = 239 across and 2 * 220 - 1 = 439 down. 159 and 240 are the
    // first pixels outside.
    EXPECT_TRUE(near(pixel(s.get(), 160, 360), {255, 128, 128, 255}));
    EXPECT_TRUE(near(pixel(s.get(), 239, 439), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(s.get(), 220, 400), {0, 255, 0, 255}));
    EXPECT_TRUE(isBlack(pixel(s.get(), 159, 400)));
    EXPECT_TRUE(isBlack(pixel(s.get(), 240, 400)));

    // The text is made at twice the size and reported in logical pixels,
    // so it measures about what it does at 1x.
    SdlCanvas& one = app.canvas();
    one.beginFrame();
    one.text("Bet 5", 480, 300, kSmall, {255, 255, 255, 255}, Align::Right);
    one.endFrame();
    ASSERT_EQ(big.textRects().size(), 1u);
    const Rect r = big.textRects()[0].rect, r1 = one.textRects()[0].rect;
    // Right alignment puts the right edge on the given x, and the rectangle is in logical pixels,
    // so the edge is at 480 here too and not at 960.
    EXPECT_FLOAT_EQ(r.x + r.w, 480);
    EXPECT_FLOAT_EQ(r.y, 300);
    // Glyph widths are rounded to whole pixels at each size, so the line made at 2x and halved may
    // differ slightly from the one made at 1x.
    EXPECT_NEAR(r.w, r1.w, 2.0f);
    EXPECT_NEAR(big.lineHeight(kSmall), one.lineHeight(kSmall), 1.0f);
    int inkRight = 0;
    // The text starts at logical y = 300, so device rows 600 to 639 cross its line. The sprite
    // ends at row 439 and adds nothing to the ink found here.
    for (int py = 600; py < 640; ++py)
        for (int px = 0; px < s->w; ++px)
            if (!isBlack(pixel(s.get(), px, py))) inkRight = std::max(inkRight, px);
    EXPECT_GT(inkRight, 900);  // device pixels: the line ends near 960, not 480
    EXPECT_LT(inkRight, 960);
}

// A texture is shared by look and size, whichever sprite or frame asks. The origin is not part of
// that: a has its origin at (0, 0) and b at (5, 5), and they still share, since the origin matters
// at the draw alone.
TEST_F(sdlSprite, IdenticalFramesShareOneTextureAndOthersDoNot) {
    const SpriteId a = bank.add(spriteDef("sA", 40, 40, 0, 0, {{{square("#ff0000")}}, {{square("#0000ff")}}, {{square("#ff0000")}}}));
    const SpriteId b = bank.add(spriteDef("sB", 40, 40, 5, 5, {{{square("#ff0000")}}}));
    const SpriteId small = bank.add(spriteDef("sSmall", 30, 30, 0, 0, {{{square("#ff0000")}}}));
    const SpriteId veil = bank.add(spriteDef("sVeil", 40, 40, 0, 0, {{{svgLayer("sdl_halfwhite.svg")}}}));
    // The same file as the squares but with no replacement. The veil has none either, so these two
    // sprites differ in nothing but the file name, which must be enough to keep their textures
    // apart.
    const SpriteId bare = bank.add(spriteDef("sBare", 40, 40, 0, 0, {{{svgLayer("sdl_square.svg")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    SDL_Texture* red = c.spriteTexture(a, 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(c.spriteTexture(a, 2), red);
    EXPECT_EQ(c.spriteTexture(b, 0), red);  // another sprite, same look and size
    EXPECT_NE(c.spriteTexture(a, 1), red);
    EXPECT_NE(c.spriteTexture(small, 0), red);  // same layers, other size
    EXPECT_NE(c.spriteTexture(veil, 0), c.spriteTexture(bare, 0));  // other files
    // The sprite has frames 0 to 2, so 3 is one past the end and is answered with null.
    EXPECT_EQ(c.spriteTexture(a, 3), nullptr);
}

TEST_F(sdlSprite, PreloadMakesEverySpriteAheadOfItsFirstDrawButScreenSizedOnes) {
    for (int i = 0; i < 5; ++i) bank.add(spriteDef("s" + std::to_string(i), 40, 40, 0, 0, {{{square("#00ff00")}}}));
    const SpriteId back = bank.add(spriteDef("sBack", kScreenW, kScreenH, 0, 0, {{{square("#0000ff")}}}));
    // 480 * 598 is 287040 pixels, just under half of the screen's 576000, so this sprite lies
    // close below the limit and is still made ahead.
    const SpriteId half = bank.add(spriteDef("sHalf", kScreenW / 2, kScreenH - 2, 0, 0, {{{square("#ff0000")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    EXPECT_FALSE(c.allPreloaded());
    // The argument limits how long the call may go on. With 0 the work is not finished, and with
    // 60000 there is ample room for these few sprites.
    c.preload(0);
    EXPECT_FALSE(c.allPreloaded());
    c.preload(60000);
    // True although sBack has not been made: what waits for its first draw does not count as
    // outstanding, or start-up would wait for it without end.
    EXPECT_TRUE(c.allPreloaded());
    EXPECT_TRUE(c.spriteMade(0, 0));
    EXPECT_TRUE(c.spriteMade(half, 0));  // under half the screen
    // A screen's background waits for its first draw, and is right then.
    EXPECT_FALSE(c.spriteMade(back, 0));
    c.beginFrame();
    c.sprite(back, 0, 0, 0);
    c.endFrame();
    EXPECT_TRUE(c.spriteMade(back, 0));
    SurfacePtr s = frame();
    ASSERT_TRUE(s);
    EXPECT_TRUE(near(pixel(s.get(), 500, 500), {0, 0, 255, 255}));
}

// A document with what tells strips apart from the whole: gradients over
// the viewport and over a box, edges that fall on whole rows and between
// them, shapes across every strip. (No long slanted edge: along one,
// nanosvg's stepping drifts by a fraction of a pixel from where the edge
// starts, so that strips draw it a little more truly than the whole.)
std::string stripsDocument(const std::string& viewBox, const std::string& extra = "") {
    // The percentages in gradient b refer to the box of the shape it fills, which is the same in
    // every strip, so they do not stand in the way of strips. Percentages of the viewport come in
    // through `extra`, placed last in the document, and those do.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"600\" viewBox=\"" + viewBox +
           "\">\n"
           "<defs><radialGradient id=\"u\" gradientUnits=\"userSpaceOnUse\" cx=\"480\" cy=\"270\" r=\"620\">"
           "<stop offset=\"0\" stop-color=\"#1f6e66\"/><stop offset=\"1\" stop-color=\"#061c1b\"/></radialGradient>"
           "<linearGradient id=\"b\" x1=\"0%\" y1=\"0%\" x2=\"0%\" y2=\"100%\"><stop offset=\"0\" stop-color=\"#f00\"/>"
           "<stop offset=\"100%\" stop-color=\"#00f\"/></linearGradient></defs>\n"
           "<rect x=\"-200\" y=\"-200\" width=\"1400\" height=\"1000\" fill=\"url(#u)\"/>\n"
           "<rect x=\"100\" y=\"40\" width=\"80\" height=\"520\" fill=\"url(#b)\"/>\n"
           "<circle cx=\"480\" cy=\"300\" r=\"260\" fill=\"#f2c45c\" fill-opacity=\"0.4\"/>\n"
           "<rect x=\"0\" y=\"112\" width=\"960\" height=\"1\" fill=\"#f2c45c\" fill-opacity=\"0.55\"/>\n"
           "<rect x=\"0\" y=\"224.3\" width=\"960\" height=\"1.2\" fill=\"#ffffff\" fill-opacity=\"0.5\"/>\n"
           "<rect x=\"700.3\" y=\"80\" width=\"120\" height=\"400\" rx=\"14\" fill=\"#fff\" fill-opacity=\"0.3\"/>\n" +
           extra + "</svg>\n";
}

// Pixels differing by more than three steps of a channel; where the first one is.
std::string outOfStep(SDL_Surface* a, SDL_Surface* b, long& differ) {
    differ = 0;
    if (a->w != b->w || a->h != b->h) return "sizes differ";
    std::string first;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const Color p = pixel(a, x, y), q = pixel(b, x, y);
            // Alpha is compared too, unlike in near(). Rows are scanned from the top and the
            // counter is raised after the test, so the position kept is that of the topmost
            // differing pixel, the leftmost one in its row.
            if (std::abs(p.r - q.r) > 3 || std::abs(p.g - q.g) > 3 || std::abs(p.b - q.b) > 3 || std::abs(p.a - q.a) > 3)
                if (differ++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    return first;
}

// Makes each document twice, asking for one strip and then for eight, and compares the two. The
// count written back tells how many strips were really used, which shows whether the document was
// judged fit to be split.
TEST(sdlSvg, AScreenSizedPictureMadeInStripsEqualsItMadeWhole) {
    const std::string doc = stripsDocument("0 0 960 600");
    struct Case {
        const char* name;
        std::string svg;
        int w, h;
        bool strips;     // whether the document allows them
        bool wholeRows;  // whether rows fall on whole units of the viewBox, for strips to meet on
    };
    // Whether strips meet on whole units depends on the height. At 900 rows for 600 units, every
    // third row falls on a whole unit, and at 1080 rows every ninth. At 742 rows the ratio is 371
    // to 300, so inside the picture only row 371 does.
    const Case cases[] = {
        {"1x", doc, 960, 600, true, true},
        {"1.5x", doc, 1440, 900, true, true},
        {"1.8x", doc, 1728, 1080, true, true},
        {"a viewBox away from the origin", stripsDocument("-40 25 960 600"), 1440, 900, true, true},
        {"an odd scale", doc, 1187, 742, true, false},
        {"a length in percent of the viewport",
         stripsDocument("0 0 960 600", "<rect x=\"0\" y=\"0\" width=\"50%\" height=\"30%\" fill=\"#0f0\"/>"), 1440, 900,
         false, true},
        {"a gradient in percent of the viewport",
         stripsDocument("0 0 960 600", "<linearGradient id=\"v\" gradientUnits=\"userSpaceOnUse\" y2=\"50%\"/>"), 1440, 900,
         false, true},
        {"no viewBox",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"600\"><circle cx=\"480\" cy=\"300\" r=\"250\" "
         "fill=\"#f00\"/></svg>",
         1440, 900, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int wholeIn = 0, stripsIn = 0;
        SurfacePtr whole = rasteriseSvg(c.svg, c.w, c.h, 1, &wholeIn);
        SurfacePtr strips = rasteriseSvg(c.svg, c.w, c.h, 8, &stripsIn);
        ASSERT_TRUE(whole && strips) << SDL_GetError();
        EXPECT_EQ(wholeIn, 1);
        // Asking for eight strips is a request: a document that has to be seen whole falls back to
        // one, and its two pictures must then match with no differing pixel at all.
        EXPECT_EQ(stripsIn, c.strips ? 8 : 1);
        long differ = 0;
        const std::string first = outOfStep(whole.get(), strips.get(), differ);
        // An edge across the row where two strips meet may be antialiased a
        // little otherwise, on a few pixels, more where that row is not on a
        // whole unit; a strip out of place by a row would differ along every
        // edge and hairline.
        const long area = static_cast<long>(c.w) * c.h;
        // For 1440 by 900 this allows 1296000 / 100000 = 12 pixels. For the odd scale, 1187 by
        // 742, it allows 880754 / 2000 = 440.
        EXPECT_LE(differ, !c.strips ? 0L : c.wholeRows ? area / 100000 : area / 2000) << "the first at " << first;
    }
    // A small sprite is not worth splitting. A full-screen one gets a strip for each hardware
    // thread, with no more than eight demanded here. hardware_concurrency() may return 0 when it
    // does not know, and the check then asks for nothing.
    EXPECT_EQ(svgStrips(40, 40), 1);
    EXPECT_GE(svgStrips(1440, 900), std::min(8, static_cast<int>(std::thread::hardware_concurrency())));
}

// The message belongs to the file, not to the texture or the draw: two draws of one sprite, a
// sprite of another size and a later preload all run into the same missing file, and its name must
// appear once.
TEST_F(sdlSprite, MissingSvgSaysSoOnceAndDrawsNothing) {
    const SpriteId id = bank.add(spriteDef("sGone", 40, 40, 0, 0, {{{svgLayer("sdl_not_there.svg")}}}));
    // Another size: a texture of its own, tried on its own, from the same file.
    const SpriteId other = bank.add(spriteDef("sGoneToo", 20, 20, 0, 0, {{{svgLayer("sdl_not_there.svg")}}}));
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    ::testing::internal::CaptureStderr();
    c.beginFrame();
    c.sprite(id, 0, 10, 10);
    c.sprite(id, 0, 10, 10);
    c.sprite(other, 0, 60, 10);
    c.endFrame();
    c.preload(1000);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The failed sprite stays without a texture, and drawing it above was allowed all the same.
    EXPECT_EQ(c.spriteTexture(id, 0), nullptr);
    std::size_t mentions = 0;
    for (auto at = said.find("sdl_not_there.svg"); at != std::string::npos; at = said.find("sdl_not_there.svg", at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << said;
    SurfacePtr s = frame();
    ASSERT_TRUE(s);
    EXPECT_TRUE(isBlack(pixel(s.get(), 20, 20)));
}

// ---- Shapes -------------------------------------------------------------------

TEST_F(sdlShape, RectanglesBlendAndLinesHaveTheirWidth) {
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    c.beginFrame();
    // Alpha 128 over black leaves 128 of the 255 blue, which is the value expected below.
    c.fillRect({400, 300, 50, 50}, {0, 0, 255, 128});
    // The width is spread evenly about the line's y: 4 pixels about 100 cover rows 98 to 101. The
    // first and last of these are checked, and the dark rows are taken a little further out, at 95
    // and 104, to leave room for soft edges.
    c.line(500, 100, 600, 100, {255, 255, 255, 255}, 4);
    c.line(500, 150, 600, 150, {255, 255, 255, 255}, 1);
    c.endFrame();
    SurfacePtr s = frame();
    ASSERT_TRUE(s);
    EXPECT_TRUE(near(pixel(s.get(), 425, 325), {0, 0, 128, 255}));
    EXPECT_TRUE(isBlack(pixel(s.get(), 399, 325)));
    EXPECT_TRUE(isBlack(pixel(s.get(), 450, 325)));  // half-open, like Rect
    EXPECT_TRUE(near(pixel(s.get(), 550, 98), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(s.get(), 550, 101), {255, 255, 255, 255}));
    EXPECT_TRUE(isBlack(pixel(s.get(), 550, 95)));
    EXPECT_TRUE(isBlack(pixel(s.get(), 550, 104)));
    EXPECT_TRUE(near(pixel(s.get(), 550, 150), {255, 255, 255, 255}));
    EXPECT_TRUE(isBlack(pixel(s.get(), 550, 152)));
}

// ---- Text ---------------------------------------------------------------------

TEST_F(sdlText, TextCacheRendersEachLineOnceAndForgetsTheLeastRecent) {
    ASSERT_TRUE(start());
    SdlCanvas& c = app.canvas();
    const Color ivory{246, 238, 214, 255}, gold{242, 196, 92, 255};
    SDL_Texture* bet = c.textTexture("Bet 5", kSmall, ivory);
    ASSERT_NE(bet, nullptr);
    EXPECT_EQ(c.textTexture("Bet 5", kSmall, ivory), bet);
    EXPECT_NE(c.textTexture("Bet 5", kSmall, gold), bet);
    EXPECT_NE(c.textTexture("Bet 5", kBig, ivory), bet);
    const std::size_t made = c.textRenders();
    for (int f = 0; f < 3; ++f) {
        c.beginFrame();
        // The # breaks the string into lines and each line is cached by itself. "Bet 5" is found
        // from the call above, so six line draws over three frames cost a single rendering.
        c.text("Bet 5#Win 10", 10, 10, kSmall, ivory, Align::Left);
        c.endFrame();
    }
    EXPECT_EQ(c.textRenders(), made + 1);  // only "Win 10" is new
    EXPECT_EQ(c.textTexture("Bet 5", kSmall, ivory), bet);

    // Lowering the capacity takes effect at once. Four lines are held by now: "Bet 5" in ivory, in
    // gold and in the big font, and "Win 10". Two of them go without waiting for the next
    // insertion.
    c.setTextCacheCapacity(2);
    EXPECT_EQ(c.textCacheSize(), 2u);
    const std::size_t base = c.textRenders();
    // Three renderings for four calls: "one" and "two" are new, the second "one" is found and
    // becomes the most recent, and "three" is new. With room for two, the least recent is then
    // "two".
    c.textTexture("one", kSmall, ivory);
    c.textTexture("two", kSmall, ivory);
    c.textTexture("one", kSmall, ivory);    // now the most recent
    c.textTexture("three", kSmall, ivory);  // pushes out "two"
    EXPECT_EQ(c.textRenders(), base + 3);
    EXPECT_EQ(c.textCacheSize(), 2u);
    // Still held, so the count stays at base + 3. Asking for "two" afterwards has to render it
    // again and brings the count to base + 4.
    c.textTexture("one", kSmall, ivory);
    EXPECT_EQ(c.textRenders(), base + 3);
    c.textTexture("two", kSmall, ivory);
    EXPECT_EQ(c.textRenders(), base + 4);
}

struct TextCase {
    const char* name;
    const char* text;
    Align align;
    std::vector<std::pair<std::string, int>> lines;  // text and line number
};

// GoogleTest finds this by the type's namespace and prints the text when a case fails. Without it
// the parameter would be shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class SdlTextLayout : public SdlBackend, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SdlTextLayout, RectanglesFollowAlignmentAndLinesAndHoldTheInk) {
    const TextCase& tc = GetParam();
    ASSERT_TRUE(start());
    // A second opening of the font, independent of the canvas, so that the expected sizes come
    // from SDL_ttf directly and not from the code under test.
    TTF_Font* ref = TTF_OpenFont((fs::path(kFonts) / "DejaVuSans-Bold.ttf").c_str(), 20);
    ASSERT_NE(ref, nullptr);
    const float skip = static_cast<float>(TTF_FontLineSkip(ref));
    const float x = 480, y = 100;
    SdlCanvas& c = app.canvas();
    c.beginFrame();
    c.text(tc.text, x, y, kBig, {255, 255, 255, 255}, tc.align);
    c.endFrame();
    EXPECT_FLOAT_EQ(c.lineHeight(kBig), skip);

    const auto& rects = app.textRects();
    ASSERT_EQ(rects.size(), tc.lines.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i].rect;
        SCOPED_TRACE(rects[i].text);
        EXPECT_EQ(rects[i].text, tc.lines[i].first);
        EXPECT_EQ(rects[i].font, kBig);
        int w = 0, h = 0;
        TTF_SizeUTF8(ref, tc.lines[i].first.c_str(), &w, &h);
        EXPECT_FLOAT_EQ(r.w, static_cast<float>(w));
        EXPECT_FLOAT_EQ(r.h, skip);
        // Line numbers count the empty lines too, so "Bottom" stands two line skips below y = 100
        // and not one.
        EXPECT_FLOAT_EQ(r.y, y + skip * static_cast<float>(tc.lines[i].second));
        const float anchor = tc.align == Align::Left ? r.x : tc.align == Align::Center ? r.x + r.w / 2 : r.x + r.w;
        // Centring a line of odd width puts its start on half a pixel, which may be rounded to a
        // whole one, so half a pixel is allowed. Left and right edges have to be exact.
        EXPECT_NEAR(anchor, x, tc.align == Align::Center ? 0.5f : 0.0f);
    }
    TTF_CloseFont(ref);

    // Every rectangle holds ink, and there is no ink outside them.
    SurfacePtr s = frame();
    ASSERT_TRUE(s);
    std::vector<int> inkIn(rects.size(), 0);
    int stray = 0;
    for (int py = 0; py < s->h; ++py)
        for (int px = 0; px < s->w; ++px) {
            if (isBlack(pixel(s.get(), px, py))) continue;
            bool inside = false;
            // A pixel is judged by its centre, px + 0.5, so one that starts exactly on a
            // rectangle's right or bottom edge counts as outside.
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (rects[i].rect.contains(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f)) {
                    ++inkIn[i];
                    inside = true;
                }
            stray += inside ? 0 : 1;
        }
    EXPECT_EQ(stray, 0);
    for (std::size_t i = 0; i < rects.size(); ++i) EXPECT_GT(inkIn[i], 0) << rects[i].text;
}

// The lower-case prefix is what `ctest -R sdl` matches here, as the class name begins with a
// capital. The name of each case becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(sdl, SdlTextLayout,
                         ::testing::Values(TextCase{"Left", "Wide line#i", Align::Left, {{"Wide line", 0}, {"i", 1}}},
                                           TextCase{"Centre", "Wide line#i", Align::Center, {{"Wide line", 0}, {"i", 1}}},
                                           TextCase{"Right", "Wide line#i", Align::Right, {{"Wide line", 0}, {"i", 1}}},
                                           TextCase{"EmptyLines", "Top##Bottom#", Align::Left, {{"Top", 0}, {"Bottom", 2}}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Letterbox and input ------------------------------------------------------

TEST(sdlLetterbox, PressesMapThroughTheBarsToWholeLogicalPixels) {
    struct Case {
        int winW, winH;
        float x, y;
        std::optional<Point> want;
    };
    // The picture keeps its 960 by 600 shape and is centred. In 1200 by 600 it fits at 1x and
    // leaves (1200 - 960) / 2 = 120 on each side; in 960 by 800 it leaves (800 - 600) / 2 = 100
    // above and below. At 2x, 961 / 2 = 480.5 is cut to 480, so both device pixels of a logical
    // one give the same point.
    const Case cases[] = {
        {960, 600, 0, 0, Point{0, 0}},
        {960, 600, 959, 599, Point{959, 599}},
        {1920, 1200, 1919, 1199, Point{959, 599}},
        {1920, 1200, 961, 601, Point{480, 300}},
        {1200, 600, 119, 300, std::nullopt},  // bars of 120 left and right
        {1200, 600, 120, 0, Point{0, 0}},
        {1200, 600, 1079, 599, Point{959, 599}},
        {1200, 600, 1080, 300, std::nullopt},
        {960, 800, 400, 99, std::nullopt},  // bars of 100 above and below
        {960, 800, 0, 100, Point{0, 0}},
        {960, 800, 959, 699, Point{959, 599}},
        {960, 800, 400, 700, std::nullopt},
        {960, 600, -1, 10, std::nullopt},
        {960, 600, 960, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winW << "x" << c.winH << " at " << c.x << "," << c.y);
        auto got = windowToLogical(c.x, c.y, c.winW, c.winH);
        // Has to be an ASSERT: were the answer there but not expected, the lines below would read
        // c.want without a value.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->x, c.want->x);
            EXPECT_EQ(got->y, c.want->y);
        }
    }
    const Letterbox wide = fitLetterbox(1200, 600);
    EXPECT_EQ(wide.x, 120);
    EXPECT_EQ(wide.w, 960);
    EXPECT_EQ(wide.h, 600);
}

// The scale leaves some of the screen free: 1.75 would need 1050 of the 1080 rows, and 1.5 is
// expected. The least expected is 1.0, even on a screen of 800, which is narrower than the
// picture. Quarter steps are exact in binary, so the doubles can be compared with ==.
TEST(sdlLetterbox, WindowScaleIsTheLargestQuarterStepThatFits) {
    const std::tuple<int, int, double> cases[] = {
        {1920, 1080, 1.5}, {1366, 768, 1.0}, {3840, 2160, 3.0}, {2560, 1440, 2.0}, {800, 600, 1.0}, {1024, 768, 1.0}};
    for (auto [w, h, want] : cases) EXPECT_EQ(chooseWindowScale(w, h), want) << w << "x" << h;
}

// A `which` of 0 stands for a real mouse. SDL_TOUCH_MOUSEID marks the mouse event that SDL itself
// makes from a touch.
SDL_Event mouseDown(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A repeat other than 0 is what the system sends while a key is held down, as opposed to the first
// stroke.
SDL_Event key(SDL_Keycode k, Uint8 repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

TEST_F(sdlInput, OnePressPerFrameInOrderAndTheRestIgnored) {
    ASSERT_TRUE(start());
    SdlInput& in = app.input();
    in.next();  // the window's own start-up events
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    // Three of these six count as presses: (10, 20), the touch at (480, 300) and (959, 599). The
    // finger at half the window's width and height is the same touch as the mouse event that
    // follows it, so taking both would press twice. The right button and the repeated Backspace
    // are dropped.
    std::vector<SDL_Event> events = {mouseDown(10, 20),
                                     mouseDown(30, 40, SDL_BUTTON_RIGHT),
                                     finger,
                                     mouseDown(480, 300, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),  // the finger again
                                     mouseDown(959, 599),
                                     key(SDLK_BACKSPACE, 1)};
    for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);

    // All events are waiting by now, but a frame gets one press. The other two are kept for the
    // frames that follow and must not be lost or merged.
    FrameInput f1 = in.next();
    ASSERT_TRUE(f1.press);
    EXPECT_EQ(f1.press->x, 10);
    EXPECT_EQ(f1.press->y, 20);
    EXPECT_FALSE(f1.backspace);

    // Pushed while two presses still wait, and yet it arrives with the next one at (480, 300) and
    // not after the last. Presses queue up; a key is reported in the frame that reads it.
    SDL_Event bs = key(SDLK_BACKSPACE, 0);
    SDL_PushEvent(&bs);
    FrameInput f2 = in.next();
    ASSERT_TRUE(f2.press);
    EXPECT_EQ(f2.press->x, 480);
    EXPECT_EQ(f2.press->y, 300);
    EXPECT_TRUE(f2.backspace);

    FrameInput f3 = in.next();
    ASSERT_TRUE(f3.press);
    EXPECT_EQ(f3.press->x, 959);
    EXPECT_EQ(f3.press->y, 599);
    EXPECT_FALSE(f3.backspace);

    FrameInput f4 = in.next();
    EXPECT_FALSE(f4.press);
    EXPECT_FALSE(f4.quit);

    // Closing the window arrives as a window event and must come out as the same quit flag that
    // the loop ends on.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_TRUE(in.next().quit);
}

// ---- The loop -----------------------------------------------------------------

// Walks right by 10 pixels a frame and sends itself a signal in frame 6.
struct Walker : Instance {
    Walker(rt::Runtime& r, SpriteId s, int sig) : Instance(r, 0), signal(sig) { setSprite(s); }
    void onStep() override {
        // The position follows from the frame number and not from adding up steps, so each frame
        // has a known place: frame 3 is at 100 + 30 = 130.
        x = 100.0f + 10.0f * static_cast<float>(runtime().frameIndex());
        y = 300;
        // raise() runs the handler before it returns. The back end's handler therefore has to be
        // in place by the time the loop runs; with the default action the signal would end the
        // whole test program.
        if (runtime().frameIndex() == 6) std::raise(signal);
    }
    int signal;
};

class SdlLoop : public SdlBackend, public ::testing::WithParamInterface<int> {};

// Runs the whole loop with a real signal: the picture asked for at frame 3 must be on disk
// although the program is told to quit three frames later, and a quit by signal counts as a normal
// end with status 0.
TEST_P(SdlLoop, SignalEndsTheLoopWithZeroAfterSavingTheAskedFrame) {
    const SpriteId id = bank.add(spriteDef("sDot", 4, 4, 0, 0, {{{square("#ffffff")}}}));
    SdlOptions o = options();
    o.screenshotPath = tmp.file("shot.png");
    o.screenshotFrame = 3;
    ASSERT_TRUE(start(o));
    Mt64Random random(1);
    // The runtime is given pointers to the app's parts and to `random`, so these are declared
    // before it and outlive it.
    Runtime rt({&app.canvas(), &app.audio(), &random, &app.platform()}, bank, sounds);
    const int sig = GetParam();
    rt.addScreen(0, [&](Runtime& r) { r.create<Walker>(id, sig); });
    rt.start(0);

    EXPECT_EQ(app.run(rt), 0);
    EXPECT_EQ(rt.frameIndex(), 7);  // the signal is read as quit by the next frame
    ASSERT_TRUE(fs::exists(o.screenshotPath));
    EXPECT_FALSE(fs::exists(o.screenshotPath + ".part"));
    SurfacePtr s = loadPng(o.screenshotPath);
    ASSERT_TRUE(s);
    EXPECT_TRUE(near(pixel(s.get(), 131, 301), {255, 255, 255, 255}));  // frame 3 stood at x = 130
    // The dot is 4 pixels wide, so at frame 3 it covers 130 to 133. In frame 4 it would reach 140
    // to 143, and a dark pixel at 141 shows that the picture is not a frame late.
    EXPECT_TRUE(isBlack(pixel(s.get(), 141, 301)));
}

INSTANTIATE_TEST_SUITE_P(sdl, SdlLoop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& p) { return std::string(p.param == SIGINT ? "Sigint" : "Sigterm"); });

// ---- Start-up errors ------------------------------------------------------------

TEST_F(sdlStartup, MissingFontNamesTheFileAndThePackage) {
    SdlOptions o = options();
    // An empty folder stands in for a machine without the fonts. init() is called directly because
    // the test needs the error text, which must name the exact path looked for and fit on one
    // line.
    o.fontDir = tmp.path();
    std::string err;
    EXPECT_FALSE(app.init(o, bank, sounds, err));
    EXPECT_NE(err.find(tmp.file("DejaVuSans.ttf")), std::string::npos) << err;
    EXPECT_NE(err.find("fonts-dejavu-core"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos);
}

// Each font is a file open as long as the app, and no longer.
TEST_F(sdlStartup, TheFontsAreClosedWithTheApp) {
    // Listing the folder itself takes a descriptor, which is counted too. It is counted in every
    // call alike, so it cancels out when two results are compared.
    const auto descriptors = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    const int before = descriptors();
    {
        SdlApp other;
        std::string err;
        ASSERT_TRUE(other.init(options(), bank, sounds, err)) << err;
        // At least one more for each font. SDL may hold descriptors of its own while it runs, so
        // an exact count is asked for only after the app has ended.
        EXPECT_GE(descriptors(), before + static_cast<int>(options().fonts.size()));
    }
    EXPECT_EQ(descriptors(), before);
}

// With no driver asked for, a Wayland server that can be reached, by
// WAYLAND_DISPLAY or in the XDG_RUNTIME_DIR its socket is in, is tried:
// skipped, a desktop of Wayland alone would have no video. This server
// hangs up on every caller, so the start fails, but after the try.
TEST_F(sdlStartup, AWaylandThatCanBeReachedIsTried) {
    bool built = false;
    // SDL can be built without the Wayland driver, and there would then be no try to observe.
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) built = built || SDL_strcasecmp(SDL_GetVideoDriver(i), "wayland") == 0;
    if (!built) GTEST_SKIP() << "this SDL has no Wayland driver";
    const std::string socket = tmp.file("wayland-0");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than the field: copy() adds no terminating zero, and it is the
    // zeroed addr that supplies one after the last character.
    ASSERT_LT(socket.size(), sizeof addr.sun_path);
    socket.copy(addr.sun_path, socket.size());
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 8), 0);
    std::atomic<int> callers{0};
    std::atomic<bool> done{false};
    std::thread hangUp([&] {
        // Polls for 20 ms at a time so that `done` is looked at regularly. A plain accept() would
        // block once the last caller had gone, and the join below would not return.
        while (!done) {
            pollfd p{server, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            const int caller = ::accept(server, nullptr, nullptr);
            if (caller < 0) continue;
            ++callers;
            ::close(caller);
        }
    });
    struct Case {
        const char* name;
        const char* display;
        const char* runtimeDir;
    };
    for (const Case& c : {Case{"by WAYLAND_DISPLAY", socket.c_str(), nullptr}, Case{"in XDG_RUNTIME_DIR", nullptr, tmp.path().c_str()}}) {
        SCOPED_TRACE(c.name);
        // Both cases use the same server and counter, so each compares with the count it began
        // with.
        const int before = callers;
        int code = -1;
        // In a child: SDL's Wayland that failed to start is no leak of ours.
        const std::string err = testing_support::fromChild(
            [&] {
                const testing_support::Stderr quiet(tmp.file("libraries-say"));
                // A null value takes the variable out of the environment. No driver is named and X
                // is out of reach, and each case gives the Wayland socket in one way only, so a
                // call to the server shows that this way was followed.
                const EnvFor env{{"SDL_VIDEODRIVER", nullptr},
                                 {"DISPLAY", nullptr},
                                 {"WAYLAND_DISPLAY", c.display},
                                 {"XDG_RUNTIME_DIR", c.runtimeDir}};
                SdlApp other;
                std::string why;
                return other.init(options(), bank, sounds, why) ? std::string("started") : why;
            },
            code);
        EXPECT_GT(callers.load(), before) << err;
    }
    // The flag has to be set before the join, or the thread would go on polling. The socket is
    // closed after the join because the thread uses it until then.
    done = true;
    hangUp.join();
    ::close(server);
}

// The quitting signals are the back end's while it runs, and as they stood
// once it ends: a program that goes on (a test run) stops on Ctrl+C again.
TEST_F(sdlStartup, TheQuittingSignalsAreGivenBackWhenTheAppEnds) {
    // Passing null for the new action makes sigaction() report the handler without changing it, so
    // looking does not disturb what is being tested.
    const auto handlers = [] {
        std::vector<void (*)(int)> now;
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction sa {};
            ::sigaction(sig, nullptr, &sa);
            now.push_back(sa.sa_handler);
        }
        return now;
    };
    const auto before = handlers();
    {
        // The scope is the point of the test: the handlers are in place after init() and must be
        // put back by the time the app has been destroyed.
        SdlApp other;
        std::string err;
        ASSERT_TRUE(other.init(options(), bank, sounds, err)) << err;
        const auto running = handlers();
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NE(running[i], before[i]) << i;
    }
    EXPECT_EQ(handlers(), before);
}

TEST_F(sdlStartup, NoVideoIsAOneLineErrorThatSaysWhatToDo) {
    // An unknown driver, and no display at all (SDL would fall back to
    // drawing nowhere).
    const char* drivers[] = {"no-such-driver", nullptr};
    for (const char* driver : drivers) {
        SCOPED_TRACE(driver ? driver : "no driver asked for");
        EnvFor env{{"SDL_VIDEODRIVER", driver}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
        SdlApp other;
        std::string err;
        // With no driver named, a machine may still offer a real display, and the start then
        // succeeds. That is accepted as long as SDL did not settle on a driver that shows nothing,
        // and the rest is skipped.
        if (other.init(options(), bank, sounds, err)) {
            const std::string got = SDL_GetCurrentVideoDriver();
            EXPECT_TRUE(got != "dummy" && got != "offscreen") << got;
            GTEST_SKIP() << "this machine has a display: " << got;
        }
        // rfind with position 0 matches at the start alone, so the message must begin with these
        // words and not just contain them.
        EXPECT_EQ(err.rfind("no usable video", 0), 0u) << err;
        EXPECT_NE(err.find("SDL_VIDEODRIVER=dummy"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos);
    }
}

// ---- Sound --------------------------------------------------------------------

TEST(sdlAudio, LoopsAreTrackedWithoutADevice) {
    // Game code asks isPlaying() whether or not there is sound, so the answers have to make sense
    // without a device: a loop goes on until it is stopped, while a single effect is over once its
    // frame ends.
    SdlAudio a;  // never opened: silent
    ASSERT_TRUE(a.silent());
    // The last argument says where the sound is made: false on the calling thread before provide()
    // returns, true on a worker, to be taken up later.
    a.provide(0, [] { return tone(0.1); }, false);
    a.provide(1, [] { return tone(0.1); }, true);
    a.loop(1);
    EXPECT_TRUE(a.isPlaying(1));
    for (int i = 0; i < 3; ++i) a.endFrame();
    EXPECT_TRUE(a.isPlaying(1));
    a.play(0);
    a.endFrame();
    EXPECT_FALSE(a.isPlaying(0));
    a.stop(1);
    EXPECT_FALSE(a.isPlaying(1));
    EXPECT_FALSE(a.isPlaying(7));  // never heard of
    a.stop(7);
}

class sdlAudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The last 0 keeps a driver that is already set in the environment. This has to come
        // before open(), which is where the driver is chosen.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string why;
        if (!audio.open(why)) GTEST_SKIP() << why;
    }
    SdlAudio audio;
};

TEST_F(sdlAudioDevice, PlaysOfOneFrameShareOneSomewhatLouderVoice) {
    // Two seconds long, so that the first voice is still sounding when the next frame adds its
    // own. made with false, the sound is ready at once.
    audio.provide(0, [] { return tone(2.0); }, false);
    ASSERT_TRUE(audio.ready(0));
    // Twenty plays in one frame would be far too loud as twenty voices. They are collected until
    // endFrame(), which starts one voice at a volume raised for twenty, yet isPlaying() is true
    // from the first play on.
    for (int i = 0; i < 20; ++i) audio.play(0);
    EXPECT_TRUE(audio.isPlaying(0));
    audio.endFrame();
    std::vector<int> v = audio.voiceVolumes(0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], SdlAudio::coalescedVolume(20));

    audio.play(0);  // the next frame: a voice of its own
    audio.endFrame();
    v = audio.voiceVolumes(0);
    // The order in which the voices are reported is not relied on. Sorted, the plain effect volume
    // comes first, because sharing a voice does not lower the volume.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{SdlAudio::kEffectVolume, SdlAudio::coalescedVolume(20)}));

    audio.stop(0);
    EXPECT_TRUE(audio.voiceVolumes(0).empty());
    EXPECT_FALSE(audio.isPlaying(0));
}

// A sound that cannot be made (no memory for it), at once or on a worker,
// is left out: one line for all of them, and the rest play.
TEST_F(sdlAudioDevice, SoundsThatCannotBeMadeAreLeftOutToldOnceForAll) {
    testing_support::TempDir dir;
    {
        testing_support::Stderr capture(dir.file("stderr"));
        // The return type is written out because the body only throws, and the compiler would
        // otherwise deduce void, which does not fit what provide() takes.
        auto fails = []() -> std::vector<std::int16_t> { throw std::bad_alloc(); };
        // The worker's first, then two made at once.
        audio.provide(1, fails, true);
        audio.provide(3, [] { return tone(0.5); }, true);
        // endFrame() is where the calling thread takes up what a worker has finished, failures
        // included, so it has to be called while waiting. 200 rounds of 10 ms limit the wait to
        // about two seconds.
        for (int i = 0; i < 200 && testing_support::slurp(dir.file("stderr")).empty(); ++i) {
            audio.endFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Handed over after the worker's failure has been told, so that "sound 1 first" holds
        // whatever the timing. These two must add no line of their own.
        audio.provide(0, fails, false);
        audio.provide(2, fails, false);
        for (int i = 0; i < 200 && !audio.ready(3); ++i) {
            audio.endFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Playing a sound that was left out is allowed, does nothing and writes nothing more.
        for (int i = 0; i < 3; ++i) audio.play(i);
        audio.endFrame();
    }
    EXPECT_EQ(testing_support::slurp(dir.file("stderr")),
              "tamberlo: some sounds cannot be made (std::bad_alloc), sound 1 first; the game plays on without them\n");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(audio.ready(i)) << i;
    EXPECT_TRUE(audio.ready(3));
    audio.play(3);
    audio.endFrame();
    EXPECT_TRUE(audio.isPlaying(3));
}

// SDL with no memory for the chunk that plays a made sound: it is left out
// and told all the same.
std::atomic<bool> gNoChunks{false};
// SDL takes plain function pointers with no room for user data, so the real malloc and the switch
// have to be globals.
SDL_malloc_func gMalloc;
// Fails for requests of exactly the size of a Mix_Chunk and passes all others on, so the sound
// data itself can still be allocated. The switch is atomic because SDL may allocate from its audio
// thread as well.
void* noChunks(std::size_t n) { return gNoChunks && n == sizeof(Mix_Chunk) ? nullptr : gMalloc(n); }

TEST_F(sdlAudioDevice, ASoundSdlHasNoMemoryForIsLeftOutAndTold) {
    SDL_calloc_func c;
    SDL_realloc_func r;
    SDL_free_func f;
    // The four functions in use are kept and three of them handed straight back, so malloc alone
    // is replaced. Memory still comes from the real malloc and can be freed after the functions
    // are restored.
    SDL_GetMemoryFunctions(&gMalloc, &c, &r, &f);
    ASSERT_EQ(SDL_SetMemoryFunctions(noChunks, c, r, f), 0);
    testing_support::TempDir dir;
    {
        testing_support::Stderr capture(dir.file("stderr"));
        // Both sounds are made inside provide(), on this thread, so the switch covers the first
        // and is off again for the second. That one must be made although the one before it was
        // left out.
        gNoChunks = true;
        audio.provide(0, [] { return tone(0.1); }, false);
        gNoChunks = false;
        audio.provide(1, [] { return tone(0.1); }, false);
    }
    SDL_SetMemoryFunctions(gMalloc, c, r, f);
    EXPECT_EQ(testing_support::slurp(dir.file("stderr")),
              "tamberlo: some sounds cannot be made (Out of memory), sound 0 first; the game plays on without them\n");
    EXPECT_FALSE(audio.ready(0));
    EXPECT_TRUE(audio.ready(1));
}

// Where no thread can be had, a sound meant for a worker is made at once.
TEST_F(sdlAudioDevice, WithoutAThreadASoundIsMadeOnTheCallingThread) {
    std::string why;
    // A trial run that does nothing: where the test may not change to an unprivileged user, it is
    // skipped, and a failure further down is then about the sound.
    if (testing_support::asUnprivileged([] { return 0; }, why) != 0) GTEST_SKIP() << why;
    const int made = testing_support::asUnprivileged(
        [&] {
            // None of this user's processes may make another, nor a thread.
            const rlimit none{0, 0};
            // Linux does not hold a privileged user to this limit, which is why the code runs as
            // an unprivileged one. The numbers returned tell the steps apart: 2 for the limit, 3
            // for a sound that is not ready, 4 for one that does not play.
            if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 2;
            // Asks for a worker, yet the sound must be ready on the next line with no endFrame()
            // between, which is possible only if it was made right here.
            audio.provide(0, [] { return tone(0.1); }, true);
            if (!audio.ready(0)) return 3;
            audio.play(0);
            audio.endFrame();
            return audio.isPlaying(0) ? 0 : 4;
        },
        why);
    EXPECT_EQ(made, 0) << why;
}

// Sounds handed over before the device is open are made once it is, and
// not at all when it cannot be opened.
TEST(sdlAudio, SoundsWaitForTheDeviceAndAreNotMadeWithoutOne) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        EnvFor env{{"SDL_AUDIODRIVER", driver}};
        SdlAudio a;
        int made = 0;
        // The comma counts the call and then returns the tone, so `made` tells how often the sound
        // was really made. Before open() it has to stay 0.
        a.provide(0, [&] { return ++made, tone(0.05); }, false);
        EXPECT_EQ(made, 0);
        std::string why;
        const bool opened = a.open(why);
        EXPECT_EQ(opened, std::string(driver) == "dummy") << why;
        EXPECT_EQ(made, opened ? 1 : 0);
        EXPECT_EQ(a.ready(0), opened);
        a.provide(1, [&] { return ++made, tone(0.05); }, false);  // after the open: at once, or never
        // With a device this is the second sound made. Without one neither is, so no time goes
        // into samples that nobody can hear.
        EXPECT_EQ(made, opened ? 2 : 0);
    }
}

// Finding a device can take a tenth of a second: the first frame does not
// wait for it.
TEST_F(sdlStartup, TheSoundDeviceIsOpenedOnceTheFirstFrameIsShown) {
    ASSERT_TRUE(start());
    Mt64Random random(1);
    Runtime rt({&app.canvas(), &app.audio(), &random, &app.platform()}, bank, sounds);
    rt.addScreen(0, [](Runtime&) {});
    rt.start(0);
    EXPECT_TRUE(app.audio().silent());
    EXPECT_EQ(app.presents(), 0u);
    // One turn shows the first frame and opens the device after it. Before the turn there is no
    // frame and no sound, and afterwards both are there.
    ASSERT_TRUE(app.turn(rt));
    EXPECT_EQ(app.presents(), 1u);
    EXPECT_FALSE(app.audio().silent());
}

TEST(sdlAudio, CoalescingRaisesModestlyAndNeverPastFull) {
    EXPECT_EQ(SdlAudio::coalescedVolume(1), SdlAudio::kEffectVolume);
    EXPECT_GT(SdlAudio::coalescedVolume(2), SdlAudio::kEffectVolume);
    int before = SdlAudio::coalescedVolume(1);
    for (int n = 2; n <= 64; ++n) {
        const int v = SdlAudio::coalescedVolume(n);
        EXPECT_GE(v, before);
        // 128 is SDL_mixer's full volume. The volume may stop rising as more plays share a voice,
        // but it must not fall or go beyond this.
        EXPECT_LE(v, 128);
        before = v;
    }
}

TEST_F(sdlAudioDevice, BackgroundLoopStartsWhenMadeAndKeepsGoing) {
    audio.provide(1, [] {
        // Holds the worker back for long enough that the checks below see the sound while it is
        // still being made.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return tone(0.1);
    }, true);
    EXPECT_FALSE(audio.ready(1));  // provide() did not wait for it
    // Asked for before there is anything to play: the wish is remembered and isPlaying() already
    // says yes, although there is no voice yet. The voice starts from an endFrame() after the
    // worker is done, with no second call to loop().
    audio.loop(1);
    EXPECT_TRUE(audio.isPlaying(1));
    EXPECT_TRUE(audio.voiceVolumes(1).empty());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!audio.ready(1) && std::chrono::steady_clock::now() < give_up) {
        audio.endFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(audio.ready(1));
    EXPECT_EQ(audio.voiceVolumes(1).size(), 1u);
    EXPECT_LT(SdlAudio::kLoopVolume, SdlAudio::kEffectVolume);
    // Three times the sound's length later it is still sounding, faded in
    // to the loop volume.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The tone lasts 0.1 s and the wait is 0.3 s, so a sound played once would have ended. Exactly
    // one voice also shows that the endFrame() calls above did not start the loop again.
    EXPECT_EQ(audio.voiceVolumes(1), std::vector<int>{SdlAudio::kLoopVolume});
    EXPECT_TRUE(audio.isPlaying(1));
    audio.stop(1);
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_TRUE(audio.voiceVolumes(1).empty());
}

// ---- Platform -------------------------------------------------------------------

TEST(sdlPlatform, FollowsSdlsPlatformName) {
    // The two mobile names have kinds of their own and every other name tested gives Other, which
    // is also what the machine running this test is expected to report.
    EXPECT_EQ(platformKindFor("Android"), PlatformKind::Android);
    EXPECT_EQ(platformKindFor("iOS"), PlatformKind::IOS);
    EXPECT_EQ(platformKindFor("Linux"), PlatformKind::Other);
    EXPECT_EQ(platformKindFor("Windows"), PlatformKind::Other);
    EXPECT_EQ(SdlPlatform().kind(), PlatformKind::Other);
}

}  // namespace
