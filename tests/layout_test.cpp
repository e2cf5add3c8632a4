// Drawn with the real fonts (SDL back end, dummy video): in every scene no
// text overlaps another text, a control, the border of a plate or the rule
// between the board's halves, and none is cut off by the screen's edge (the
// scrolling ticker aside).
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/art.hpp"
#include "app/sdl_options.hpp"
#include "app/session.hpp"
#include "shell/layout.hpp"
#include "shell/style.hpp"
#include "support/scenes.hpp"

namespace {

using namespace testing_support;
using tamberlo::layout::Plate;

// At least `gap` pixels of clear space between the two boxes.
bool apart(const rt::Rect& a, const rt::Rect& b, float gap) {
    return a.x + a.w + gap <= b.x || b.x + b.w + gap <= a.x || a.y + a.h + gap <= b.y || b.y + b.h + gap <= a.y;
}

// The visible pixels of a line (those a quarter covered) in `font`, relative
// to the line's top left corner, in logical pixels.
rt::Rect inkBox(TTF_Font* font, const std::string& text, float scale) {
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255});
    if (raw == nullptr) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3] >= 64) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    SDL_FreeSurface(s);
    if (x1 < 0) return {};
    auto px = [scale](int v) { return static_cast<float>(v) / scale; };
    return {px(x0), px(y0), px(x1 + 1 - x0), px(y1 + 1 - y0)};
}

// The box of a text line's visible pixels, in logical pixels: the line
// rendered again in the canvas's font at the canvas's scale. A line box
// holds room for accents and descenders that most lines never use.
class Ink {
public:
    explicit Ink(float scale) : scale_(scale) {
        for (const auto& f : tamberlo::art::fonts()) {
            const std::string path = std::string(TAMBERLO_FONT_DIR) + "/" + f.file;
            fonts_.push_back(TTF_OpenFont(path.c_str(), std::max(1, static_cast<int>(std::lround(static_cast<float>(f.size) * scale)))));
        }
    }
    ~Ink() {
        for (TTF_Font* f : fonts_)
            if (f != nullptr) TTF_CloseFont(f);
    }
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;

    rt::Rect of(const rt::TextRect& t) {
        auto key = std::make_pair(t.font, t.text);
        auto it = boxes_.find(key);
        if (it == boxes_.end()) it = boxes_.emplace(key, measure(t.font, t.text)).first;
        const rt::Rect& b = it->second;
        return {t.rect.x + b.x, t.rect.y + b.y, b.w, b.h};
    }

private:
    rt::Rect measure(int font, const std::string& text) {
        TTF_Font* f = fonts_.at(static_cast<std::size_t>(font));
        if (f == nullptr) {
            ADD_FAILURE() << "no font " << font;
            return {};
        }
        return inkBox(f, text, scale_);
    }

    float scale_;
    std::vector<TTF_Font*> fonts_;
    std::map<std::pair<int, std::string>, rt::Rect> boxes_;
};

// The box lies within the plate's border, a pixel clear of it, corners included.
bool inside(const rt::Rect& b, const Plate& p) {
    const float in = 1.5f;  // half the border's width and a pixel
    const float x0 = p.x + in, y0 = p.y + in, x1 = p.x + p.w - in, y1 = p.y + p.h - in, r = std::max(0.0f, p.r - in);
    for (float cx : {b.x, b.x + b.w})
        for (float cy : {b.y, b.y + b.h}) {
            if (cx < x0 || cx > x1 || cy < y0 || cy > y1) return false;
            const float ax = std::clamp(cx, x0 + r, x1 - r), ay = std::clamp(cy, y0 + r, y1 - r);
            if (std::hypot(cx - ax, cy - ay) > r) return false;
        }
    return true;
}

bool outside(const rt::Rect& b, const Plate& p) { return apart(b, {p.x - 0.5f, p.y - 0.5f, p.w + 1, p.h + 1}, 1); }

// What a screen's backdrop draws that texts must keep clear of.
struct Backdrop {
    std::vector<std::pair<std::string, Plate>> plates;
    std::vector<rt::Rect> rules;
};

Backdrop backdropOf(Harness& h) {
    namespace L = tamberlo::layout;
    Backdrop b;
    switch (h.runtime().screen()) {
    case tamberlo::ClassicRoom: {
        int i = 0;
        for (const Plate& p : L::game::kPlates) b.plates.emplace_back("plate " + std::to_string(i++), p);
        if (const rt::Instance* box = h.find(tamberlo::KPayoutBox); box != nullptr && box->visible) {
            Plate p = L::game::kPayoutBoxPlate;
            p.x += box->x;
            p.y += box->y;
            b.plates.emplace_back("PayoutBox", p);
        }
        namespace G = L::game;
        const float y = G::kDividerY;
        for (float end : {G::kPrompt.x - G::kDividerHalfGap, G::kPrompt.x + G::kDividerHalfGap})
            b.rules.push_back({end - G::kDiamondHalfW, y - G::kDiamondHalfH, 2 * G::kDiamondHalfW, 2 * G::kDiamondHalfH});
        const float in[2] = {G::kPrompt.x - G::kDividerHalfGap, G::kPrompt.x + G::kDividerHalfGap};
        b.rules.push_back({G::kDividerLeft, y - 0.5f, in[0] - G::kDividerLeft, 1});
        b.rules.push_back({in[1], y - 0.5f, G::kDividerRight - in[1], 1});
        break;
    }
    case tamberlo::PaysRoom:
        b.plates.emplace_back("plate", L::pays::kPlate);
        break;
    case tamberlo::HelpRoom:
        b.plates.emplace_back("plate", L::help::kPlate);
        break;
    default:
        break;
    }
    return b;
}

bool overlaps(const rt::Rect& a, const rt::Rect& b) {
    // A pixel of slack: neighbouring lines of one column may touch.
    return a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
}

// Things a text must stay off: controls, cells and the crown.
bool isObstacle(rt::KindId k) {
    using namespace tamberlo;
    if (k == KDecor || k == KPayoutBox || k == KStarMarker || isMarkKind(k) || isBallKind(k)) return false;
    return k != KController && k != KControllerGame && k != KControllerPayTables && k != KControllerHelp;
}

class Layout : public ::testing::TestWithParam<Scene> {
protected:
    static void SetUpTestSuite() {
        rt::SdlOptions opt = tamberlo::sdlOptions("layout");
        app_ = new rt::SdlApp;
        std::string error;
        ASSERT_TRUE(app_->init(opt, tables_.sprites, tables_.sounds, error)) << error;
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    // The scene played on the SDL canvas, and one frame drawn.
    static std::unique_ptr<Harness> play(const Scene& scene) {
        Harness::Options o;
        o.iniBefore = scene.ini;
        o.canvas = &app_->canvas();
        auto h = std::make_unique<Harness>(o);
        scene.play(*h);
        h->frames(1);
        return h;
    }
    // From a line's top to its baseline, in logical pixels, in the canvas's font.
    static float ascent(int font) {
        const rt::FontDef f = tamberlo::art::fonts().at(static_cast<std::size_t>(font));
        const std::string path = std::string(TAMBERLO_FONT_DIR) + "/" + f.file;
        const float scale = app_->scale();
        TTF_Font* ttf = TTF_OpenFont(path.c_str(), std::max(1, static_cast<int>(std::lround(static_cast<float>(f.size) * scale))));
        EXPECT_NE(ttf, nullptr) << path << ": " << TTF_GetError();
        if (ttf == nullptr) return 0;
        const float a = static_cast<float>(TTF_FontAscent(ttf)) / scale;
        TTF_CloseFont(ttf);
        return a;
    }
    static const tamberlo::Tables tables_;
    static rt::SdlApp* app_;
};

const tamberlo::Tables Layout::tables_;
rt::SdlApp* Layout::app_ = nullptr;

TEST_P(Layout, NoTextOverlapsAnotherOrAControlOrLeavesTheScreen) {
    ASSERT_NE(app_, nullptr);
    const auto played = play(GetParam());
    Harness& h = *played;
    const auto& texts = app_->textRects();
    ASSERT_FALSE(texts.empty());
    Ink ink(app_->scale());
    const Backdrop backdrop = backdropOf(h);

    std::vector<std::pair<std::string, rt::Rect>> obstacles;
    h.runtime().forEachInstance([&](rt::Instance& in) {
        if (!in.visible || in.sprite() == rt::kNoSprite || !isObstacle(in.kind())) return;
        const rt::SpriteDef& d = h.spriteBank().get(in.sprite());
        obstacles.emplace_back(tamberlo::kindName(in.kind()), rt::Rect{in.x - d.ox, in.y - d.oy, float(d.w), float(d.h)});
    });

    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& a = texts[i];
        const bool ticker = a.text.rfind("Total Credit $", 0) == 0;
        if (!ticker) {
            EXPECT_GE(a.rect.x, 0) << a.text;
            EXPECT_GE(a.rect.y, 0) << a.text;
            EXPECT_LE(a.rect.x + a.rect.w, rt::kScreenW) << a.text;
            EXPECT_LE(a.rect.y + a.rect.h, rt::kScreenH) << a.text;
        }
        // Line boxes may overlap (table rows are closer than the type's line
        // height); the glyphs keep a pixel apart.
        const rt::Rect seen = ink.of(a);
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_TRUE(apart(seen, ink.of(texts[j]), 1)) << '"' << a.text << "\" and \"" << texts[j].text << '"';
        for (const auto& [name, r] : obstacles)
            EXPECT_FALSE(overlaps(a.rect, r)) << '"' << a.text << "\" over " << name;
        if (ticker) continue;
        for (const auto& [name, p] : backdrop.plates)
            EXPECT_TRUE(inside(seen, p) || outside(seen, p)) << '"' << a.text << "\" across the border of " << name;
        for (const rt::Rect& r : backdrop.rules) EXPECT_TRUE(apart(seen, r, 1)) << '"' << a.text << "\" on the divider";
    }
}

// The bet line, the bankroll and the win readout along the foot of the game
// screen stand on one baseline.
class Foot : public Layout {};

TEST_P(Foot, ReadoutsShareOneBaseline) {
    ASSERT_NE(app_, nullptr);
    const auto played = play(GetParam());
    Harness& h = *played;
    ASSERT_EQ(h.runtime().screen(), tamberlo::ClassicRoom);
    std::vector<std::pair<std::string, float>> baselines;
    for (const auto& t : app_->textRects()) {
        for (const char* foot : {"BET ", "CREDIT  ", "CASH  $", "WIN  "})
            if (t.text.rfind(foot, 0) == 0) baselines.emplace_back(t.text, t.rect.y + ascent(t.font));
    }
    ASSERT_GE(baselines.size(), 2u);
    for (const auto& [text, y] : baselines) EXPECT_NEAR(y, baselines[0].second, 0.5f) << '"' << text << "\" and \"" << baselines[0].first << '"';
}

std::string sceneName(const ::testing::TestParamInfo<Scene>& p) {
    std::string n = p.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Scenes, Layout, ::testing::ValuesIn(scenes()), sceneName);

std::vector<Scene> gameScenes() {
    std::vector<Scene> out;
    for (const Scene& s : scenes())
        if (s.name.rfind("game", 0) == 0) out.push_back(s);
    return out;
}

INSTANTIATE_TEST_SUITE_P(GameScenes, Foot, ::testing::ValuesIn(gameScenes()), sceneName);

// The strike rules of the pay table start at the divider of the HITS column,
// not inside it; row 1's is a stub there, rows 2 to 10 end at the middle of
// the last column that cannot occur.
TEST(PayTable, StrikeRulesStartAtTheHitsDivider) {
    namespace P = tamberlo::layout::pays;
    Harness h;
    h.press(tamberlo::KPayoutBoard);
    h.frames(1);
    const auto& lines = h.canvas().lines;
    ASSERT_EQ(lines.size(), 10u);
    // The divider is a line of 1 px centred on the grid's left edge.
    const float divider = P::kGridLeft + 0.5f;
    for (int row = 1; row <= 10; ++row) {
        SCOPED_TRACE(row);
        const auto& l = lines[static_cast<std::size_t>(row - 1)];
        EXPECT_EQ(l.y1, P::rowMid(row));
        EXPECT_EQ(l.y2, P::rowMid(row));
        const float from = std::min(l.x1, l.x2), to = std::max(l.x1, l.x2);
        EXPECT_GE(from, divider);
        EXPECT_LE(from, divider + 1);
        if (row == 1)
            EXPECT_LE(to, P::kGridLeft + P::kColumnWidth / 4);
        else
            EXPECT_EQ(to, P::columnX(row - 1));
    }
}

// The summary's rows stand a fixed pitch apart; their type is the largest
// whose glyphs (letters A to T and numbers, tails of J and Q included) keep
// a pixel of clear space from the next row's.
TEST(SummaryType, IsTheLargestWhoseRowsKeepAPixelApart) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    namespace style = tamberlo::style;
    std::vector<std::string> shown{"10", "100000"};
    for (char c = 'A'; c <= 'T'; ++c) shown.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) shown.emplace_back(1, c);
    for (int font : {style::kSummary, style::kSummaryBold}) {
        const auto& spec = style::kFonts[static_cast<std::size_t>(font)];
        SCOPED_TRACE(spec.file);
        auto clearance = [&](int size) {
            const std::string path = std::string(TAMBERLO_FONT_DIR) + "/" + spec.file;
            TTF_Font* f = TTF_OpenFont(path.c_str(), size);
            EXPECT_NE(f, nullptr) << path;
            if (f == nullptr) return 0.0f;
            float top = 1e9f, bottom = -1e9f;
            for (const auto& t : shown) {
                const rt::Rect r = inkBox(f, t, 1);
                top = std::min(top, r.y);
                bottom = std::max(bottom, r.y + r.h);
            }
            TTF_CloseFont(f);
            return tamberlo::layout::game::kSummaryRowPitch - (bottom - top);
        };
        EXPECT_GE(clearance(spec.size), 1.0f);
        EXPECT_LT(clearance(spec.size + 1), 1.0f) << "a larger size fits";
    }
    TTF_Quit();
}

}  // namespace
