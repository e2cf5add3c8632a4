// The sprite table against what the screens ask for, and every picture and
// caption it names, rasterised and measured the way the SDL back end does.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/art.hpp"
#include "app/sdl_options.hpp"
#include "app/session.hpp"
#include "draw/kinds.hpp"
#include "shell/layout.hpp"
#include "shell/style.hpp"
#include "support/harness.hpp"

namespace {

constexpr int kScale = 2;

std::string letter(int k) { return std::string(1, tamberlo::cardLetter(k)); }

const rt::SpriteBank& bank() {
    static const rt::SpriteBank b = [] {
        rt::SpriteBank s;
        tamberlo::art::registerSprites(s);
        return s;
    }();
    return b;
}

const rt::SpriteDef& sprite(const std::string& name) {
    rt::SpriteId id = bank().find(name);
    if (id == rt::kNoSprite) throw std::runtime_error("no sprite " + name);
    return bank().get(id);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string applied(std::string t, const rt::SpriteLayer& l) {
    for (const auto& [from, to] : l.replace)
        for (std::size_t p = t.find(from); p != std::string::npos; p = t.find(from, p + to.size()))
            t.replace(p, from.size(), to);
    return t;
}

bool sameLayers(const rt::SpriteFrame& a, const rt::SpriteFrame& b) {
    if (a.layers.size() != b.layers.size()) return false;
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        const auto &x = a.layers[i], &y = b.layers[i];
        if (std::tie(x.svg, x.replace, x.text, x.font, x.tx, x.ty) != std::tie(y.svg, y.replace, y.text, y.font, y.tx, y.ty) ||
            !(x.color == y.color))
            return false;
    }
    return true;
}

std::vector<std::string> texts(const rt::SpriteFrame& f) {
    std::vector<std::string> out;
    for (const auto& l : f.layers)
        if (l.svg.empty()) out.push_back(l.text);
    return out;
}

TEST(Art, EverySpriteIsRegisteredOnceWithItsOriginAtItsCentreOrCorner) {
    std::set<std::string> names;
    for (const auto& d : bank().all()) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(names.insert(d.name).second) << "registered twice: one def would hide the other";
        EXPECT_GT(d.w, 0);
        EXPECT_GT(d.h, 0);
        const bool centred = d.ox == static_cast<float>(d.w) / 2 && d.oy == static_cast<float>(d.h) / 2;
        EXPECT_TRUE(centred || (d.ox == 0 && d.oy == 0)) << d.ox << ", " << d.oy;
        ASSERT_FALSE(d.frames.empty());
        for (const auto& f : d.frames) EXPECT_FALSE(f.layers.empty());
    }
}

// The sprite of every instance on each screen stays on the screen, the
// backdrops fill it, a cell fits the board's pitch and what stands on a
// cell fits the cell.
TEST(Art, SpritesFitWhereTheScreensPlaceThem) {
    testing_support::Harness h;
    auto onScreen = [&](const char* screen) {
        SCOPED_TRACE(screen);
        int seen = 0;
        h.runtime().forEachInstance([&](rt::Instance& in) {
            if (in.sprite() == rt::kNoSprite) return;
            const rt::SpriteDef& d = bank().get(in.sprite());
            SCOPED_TRACE(d.name);
            ++seen;
            EXPECT_GE(in.x - d.ox, 0.0f);
            EXPECT_GE(in.y - d.oy, 0.0f);
            EXPECT_LE(in.x - d.ox + static_cast<float>(d.w), static_cast<float>(rt::kScreenW));
            EXPECT_LE(in.y - d.oy + static_cast<float>(d.h), static_cast<float>(rt::kScreenH));
            if (in.layer == tamberlo::layout::kBackLayer) {
                EXPECT_EQ(d.w, rt::kScreenW);
                EXPECT_EQ(d.h, rt::kScreenH);
            }
        });
        EXPECT_GT(seen, 1);
    };
    onScreen("title");
    h.press(tamberlo::KPayoutBoard);
    onScreen("pays");
    h.backspace();
    h.press(tamberlo::KInfo);
    onScreen("help");
    h.backspace();
    h.enterGame();
    onScreen("game");

    namespace G = tamberlo::layout::game;
    const float pitchX = G::boardX(2) - G::boardX(1), pitchY = G::boardY(11) - G::boardY(1);
    for (int n = 1; n <= tamberlo::kNumbers; ++n) {
        const rt::SpriteDef& cell = sprite("sNormal" + std::to_string(n));
        EXPECT_LE(static_cast<float>(cell.w), pitchX) << n;
        EXPECT_LE(static_cast<float>(cell.h), pitchY) << n;
        std::vector<std::string> onCell{"sBall" + std::to_string(n), "sStarMarker"};
        for (int k = 1; k <= tamberlo::kCards; ++k) onCell.push_back(tamberlo::markSprite(k));
        for (const auto& name : onCell) {
            EXPECT_LE(sprite(name).w, cell.w) << name;
            EXPECT_LE(sprite(name).h, cell.h) << name;
        }
    }
}

// Each frame the game shows for a state is there.
TEST(Art, SpritesHaveAFrameForEveryStateTheGameShows) {
    auto frames = [](const std::string& name) { return bank().frameCount(bank().find(name)); };
    for (int n = 1; n <= tamberlo::kNumbers; ++n) EXPECT_EQ(frames("sNormal" + std::to_string(n)), 2) << n;  // drawn
    for (int k = 1; k <= tamberlo::kCards; ++k) EXPECT_EQ(frames(tamberlo::markSprite(k)), 2) << k;           // lit
    EXPECT_EQ(frames("sStarMarker"), 2);
    for (const char* refusing : {"sBetOne", "sBetMax", "sQuickPick", "sErase"}) EXPECT_EQ(frames(refusing), 2);
    EXPECT_EQ(frames("sDe1"), static_cast<int>(tamberlo::kDenominations.size()));
    EXPECT_EQ(frames("sSpeedPick"), 3);
    EXPECT_EQ(frames("sMusic"), 2);  // on, off
    EXPECT_GT(frames("sStart"), 1);  // it animates while a press would be accepted
}

TEST(Art, EveryPictureExistsFitsItsSpriteAndRasterises) {
    const std::filesystem::path assets = TAMBERLO_ASSET_DIR;
    const std::regex box(R"re(viewBox="0 0 (\d+) (\d+)")re");
    const std::regex gradient(R"re(<(linear|radial)Gradient\b[^>]*>)re");
    const std::regex bareCoord(R"re(\b(x1|y1|x2|y2|cx|cy|r|fx|fy)="[-0-9.]+")re");
    std::set<std::tuple<std::string, int, int>> done;
    std::set<std::string> checkedFiles;
    for (const auto& d : bank().all()) {
        for (const auto& f : d.frames) {
            for (const auto& l : f.layers) {
                if (l.svg.empty()) continue;
                SCOPED_TRACE(d.name + " " + l.svg);
                std::string raw = readFile(assets / l.svg);
                ASSERT_FALSE(raw.empty()) << "missing or empty";

                std::smatch m;
                ASSERT_TRUE(std::regex_search(raw, m, box));
                EXPECT_EQ(std::stoi(m[1]), d.w);
                EXPECT_EQ(std::stoi(m[2]), d.h);
                if (checkedFiles.insert(l.svg).second) {
                    // This nanosvg reads bare fractions as pixels, which
                    // silently flattens a bounding-box gradient.
                    for (std::sregex_iterator g(raw.begin(), raw.end(), gradient), e; g != e; ++g) {
                        std::string tag = g->str();
                        if (tag.find("userSpaceOnUse") == std::string::npos) {
                            EXPECT_FALSE(std::regex_search(tag, bareCoord)) << tag;
                        }
                    }
                }

                for (const auto& r : l.replace) EXPECT_NE(raw.find(r.first), std::string::npos) << r.first;
                std::string t = applied(raw, l);
                EXPECT_EQ(t.find("{{"), std::string::npos) << "placeholder left";

                if (!done.insert({t, d.w, d.h}).second) continue;
                // The scales a window starts at on a plain and on a dense display.
                for (int scale : {1, 2}) {
                    SCOPED_TRACE(std::to_string(scale) + "x");
                    SDL_RWops* rw = SDL_RWFromConstMem(t.data(), static_cast<int>(t.size()));
                    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(
                        IMG_LoadSizedSVG_RW(rw, d.w * scale, d.h * scale), SDL_FreeSurface);
                    SDL_RWclose(rw);
                    ASSERT_TRUE(s) << IMG_GetError();
                    EXPECT_EQ(s->w, d.w * scale);
                    EXPECT_EQ(s->h, d.h * scale);
                    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
                        SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
                    ASSERT_TRUE(rgba);
                    bool inked = false;
                    for (int y = 0; y < rgba->h && !inked; ++y) {
                        auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
                        for (int x = 0; x < rgba->w && !inked; ++x) inked = row[x * 4 + 3] != 0;
                    }
                    EXPECT_TRUE(inked) << "rasterises to nothing";
                }
            }
        }
    }
}

class ArtText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_F(ArtText, FontsAreTheStyleFontsAndEveryCaptionFitsItsSprite) {
    auto fonts = tamberlo::art::fonts();
    ASSERT_EQ(fonts.size(), static_cast<std::size_t>(tamberlo::style::kFontCount));
    std::vector<std::unique_ptr<TTF_Font, void (*)(TTF_Font*)>> open;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i].file, tamberlo::style::kFonts[i].file);
        EXPECT_EQ(fonts[i].size, tamberlo::style::kFonts[i].size);
        std::string path = std::string(TAMBERLO_FONT_DIR) + "/" + fonts[i].file;
        open.emplace_back(TTF_OpenFont(path.c_str(), fonts[i].size * kScale), TTF_CloseFont);
        ASSERT_TRUE(open.back()) << path;
    }
    for (const auto& d : bank().all()) {
        for (std::size_t f = 0; f < d.frames.size(); ++f) {
            for (const auto& l : d.frames[f].layers) {
                if (!l.svg.empty()) continue;
                SCOPED_TRACE(d.name + " frame " + std::to_string(f) + " '" + l.text + "'");
                ASSERT_FALSE(l.text.empty());
                ASSERT_GE(l.font, 0);
                ASSERT_LT(l.font, tamberlo::style::kFontCount);
                int w = 0, h = 0;
                ASSERT_EQ(TTF_SizeUTF8(open[static_cast<std::size_t>(l.font)].get(), l.text.c_str(), &w, &h), 0);
                float hw = static_cast<float>(w) / (2.0f * kScale), hh = static_cast<float>(h) / (2.0f * kScale);
                EXPECT_GE(l.tx - hw, 0.0f);
                EXPECT_LE(l.tx + hw, static_cast<float>(d.w));
                EXPECT_GE(l.ty - hh, 0.0f);
                EXPECT_LE(l.ty + hh, static_cast<float>(d.h));
            }
        }
    }
}

TEST(Art, CaptionsNameWhatTheyStandFor) {
    for (int n = 1; n <= 80; ++n) {
        std::string s = std::to_string(n);
        for (const auto& f : sprite("sNormal" + s).frames) EXPECT_EQ(texts(f), std::vector<std::string>{s});
        EXPECT_EQ(texts(sprite("sBall" + s).frames[0]), std::vector<std::string>{s});
    }
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(texts(sprite("sCardButton" + letter(k)).frames[0]), std::vector<std::string>{letter(k)});
        EXPECT_EQ(texts(sprite("sCard" + letter(k)).frames[0]), std::vector<std::string>{"CARD " + letter(k)});
    }
    const auto& de = sprite("sDe1").frames;
    EXPECT_NE(texts(de[0])[0].find("1\u00a2"), std::string::npos);
    EXPECT_NE(texts(de[6])[0].find("$1"), std::string::npos);
}

TEST(Art, FramesChangeOnlyWhereTheyShouldAndRepeatsShareLayers) {
    std::vector<std::string> twoLooks{"sStarMarker", "sBetOne", "sBetMax", "sQuickPick", "sErase", "sMusic"};
    for (int n = 1; n <= 80; ++n) twoLooks.push_back("sNormal" + std::to_string(n));
    for (const auto& d : bank().all())
        if (d.name.size() > 6 && d.name.ends_with("Marker")) twoLooks.push_back(d.name);
    for (const auto& n : twoLooks) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(sameLayers(sprite(n).frames[0], sprite(n).frames[1]));
    }

    std::vector<std::string> labels{"sAllWord"};
    for (int k = 1; k <= 20; ++k) labels.push_back("sCard" + letter(k));
    for (const auto& n : labels) {
        SCOPED_TRACE(n);
        const auto& fr = sprite(n).frames;
        for (int f = 0; f < 12; ++f) {
            EXPECT_FALSE(sameLayers(fr[static_cast<std::size_t>(f)], fr[12])) << f;
            if (f > 0) {
                EXPECT_FALSE(sameLayers(fr[static_cast<std::size_t>(f)], fr[static_cast<std::size_t>(f - 1)])) << f;
            }
        }
        for (int f = 13; f < 48; ++f) EXPECT_TRUE(sameLayers(fr[static_cast<std::size_t>(f)], fr[12])) << f;
    }
    const auto& start = sprite("sStart").frames;
    for (std::size_t f = 1; f < start.size(); ++f) EXPECT_FALSE(sameLayers(start[f], start[f - 1])) << f;
}

// ---- Colours where the player reads them --------------------------------------

// CIE L*a*b* under D65, for the CIE76 colour difference.
std::array<double, 3> lab(rt::Color c) {
    auto lin = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double deltaE(rt::Color a, rt::Color b) {
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

rt::Color cardColor(int k) { return tamberlo::style::kCardColors[static_cast<std::size_t>(k)]; }

// What the SDL back end composes (dummy video, scale 1), read back pixel by
// pixel, and the glyphs of a text laid on it: the contrast of a text is
// taken against what really stands under each of its glyph pixels.
class ArtPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        bank_ = new rt::SpriteBank;
        tamberlo::art::registerSprites(*bank_);
        // A card button without its letter, and a mark on a cell as the board stacks them.
        for (int k = 1; k <= 20; ++k) {
            rt::SpriteDef face = bank_->get(bank_->find("sCardButton" + letter(k)));
            std::erase_if(face.frames[0].layers, [](const rt::SpriteLayer& l) { return l.svg.empty(); });
            face.name = "face " + letter(k);
            bank_->add(face);
            // Copies: adding to the bank moves what it holds.
            const rt::SpriteDef mark = markSprite(*bank_, k);
            const rt::SpriteDef cell = bank_->get(bank_->find("sNormal80"));
            for (int c = 0; c < 2; ++c)
                for (int m = 0; m < 2; ++m) {
                    rt::SpriteDef d = cell;
                    d.name = "mark " + letter(k) + std::to_string(c) + std::to_string(m);
                    d.frames = {{{cell.frames[static_cast<std::size_t>(c)].layers[0],
                                  mark.frames[static_cast<std::size_t>(m)].layers[0]}}};
                    bank_->add(d);
                }
        }
        // A drawn cell without its number.
        rt::SpriteDef drawnCell = bank_->get(bank_->find("sNormal80"));
        drawnCell.name = "drawn cell";
        drawnCell.frames = {{{drawnCell.frames[1].layers[0]}}};
        bank_->add(drawnCell);
        // What stands on a button's face, without the face; a label without
        // its words. One sprite for each frame.
        const std::size_t registered = bank_->all().size();
        for (std::size_t i = 0; i < registered; ++i) {
            const rt::SpriteDef d = bank_->all()[i];
            for (std::size_t f = 0; f < d.frames.size(); ++f) {
                rt::SpriteDef part = d;
                auto& layers = part.frames[f].layers;
                if (isButton(d)) {
                    part.name = "content " + d.name + " " + std::to_string(f);
                    layers.erase(layers.begin());
                } else if (isLabel(d)) {
                    part.name = "plate " + d.name + " " + std::to_string(f);
                    std::erase_if(layers, [](const rt::SpriteLayer& l) { return l.svg.empty(); });
                } else {
                    continue;
                }
                part.frames = {part.frames[f]};
                bank_->add(part);
            }
        }
        app_ = new rt::SdlApp;
        std::string error;
        ASSERT_TRUE(app_->init(tamberlo::sdlOptions("art"), *bank_, sounds_, error)) << error;
        ASSERT_EQ(app_->scale(), 1.0f);
        for (const auto& f : tamberlo::art::fonts()) {
            const std::string path = std::string(TAMBERLO_FONT_DIR) + "/" + f.file;
            fonts_.push_back(TTF_OpenFont(path.c_str(), f.size));
            ASSERT_NE(fonts_.back(), nullptr) << path;
        }
    }
    static void TearDownTestSuite() {
        for (TTF_Font* f : fonts_) TTF_CloseFont(f);
        fonts_.clear();
        delete app_;
        app_ = nullptr;
        delete bank_;
        bank_ = nullptr;
    }

    // Sprites drawn on the common button face.
    static bool isButton(const rt::SpriteDef& d) {
        return d.frames[0].layers[0].svg.rfind("sprites/button_", 0) == 0;
    }
    static bool isLabel(const rt::SpriteDef& d) {
        return d.name == "sAllWord" || (d.name.size() == 6 && d.name.rfind("sCard", 0) == 0);
    }

    static const rt::SpriteDef& markSprite(const rt::SpriteBank& b, int k) {
        static const char* const first[] = {"sPurpleMarker", "sGreenMarker", "sOrangeMarker", "sPinkMarker"};
        return b.get(b.find(k <= 4 ? std::string(first[k - 1]) : "s" + letter(k) + "Marker"));
    }

    // The sprite drawn with its top left corner at (0, 0), on black.
    static rt::SurfacePtr picture(const std::string& name) {
        const rt::SpriteDef& d = bank_->get(bank_->find(name));
        return drawn({{name, d.ox, d.oy}});
    }
    struct At {
        std::string sprite;
        float x, y;  // where its origin stands
    };
    // Sprites (frame 0) drawn in turn on black, as the screen's canvas composes them.
    static rt::SurfacePtr drawn(const std::vector<At>& list) {
        rt::SdlCanvas& c = app_->canvas();
        c.beginFrame();
        for (const At& a : list) c.sprite(bank_->find(a.sprite), 0, a.x, a.y);
        c.endFrame();
        std::string error;
        rt::SurfacePtr s = c.capture(error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    static rt::Color pixel(const rt::SurfacePtr& s, int x, int y) {
        const Uint32 v = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
        rt::Color c;
        SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }

    // A line of text in white on nothing: its coverage is the alpha.
    static std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> glyphsOf(const std::string& text, int font) {
        SDL_Surface* g = TTF_RenderUTF8_Blended(fonts_[static_cast<std::size_t>(font)], text.c_str(), {255, 255, 255, 255});
        if (g == nullptr) ADD_FAILURE() << TTF_GetError();
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> out(
            g == nullptr ? nullptr : SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
        SDL_FreeSurface(g);
        return out;
    }

    struct Measure {
        double least = 1e9, mean = 0;
        int pixels = 0;
    };
    // The contrast of a line of text in colour `ink`, its top left corner at
    // (left, top), against each pixel under its glyphs (those at least half
    // covered).
    static Measure contrastUnder(const rt::SurfacePtr& under, const std::string& text, int font, rt::Color ink,
                                 int left, int top) {
        Measure m;
        const auto glyphs = glyphsOf(text, font);
        if (!glyphs) return m;
        double sum = 0;
        for (int y = 0; y < glyphs->h; ++y)
            for (int x = 0; x < glyphs->w; ++x) {
                const auto* px = static_cast<const Uint8*>(glyphs->pixels) + y * glyphs->pitch + x * 4;
                if (px[3] < 128) continue;
                const int ux = left + x, uy = top + y;
                if (ux < 0 || uy < 0 || ux >= under->w || uy >= under->h) continue;
                const double r = tamberlo::style::contrast(ink, pixel(under, ux, uy));
                m.least = std::min(m.least, r);
                sum += r;
                ++m.pixels;
            }
        if (m.pixels > 0) m.mean = sum / m.pixels;
        return m;
    }
    // How many pixels that a line's glyphs cover whole show another colour
    // than its ink.
    static int coveredOtherwise(const rt::SurfacePtr& shown, const std::string& text, int font, rt::Color ink, int left,
                                int top) {
        const auto glyphs = glyphsOf(text, font);
        if (!glyphs) return -1;
        int off = 0;
        for (int y = 0; y < glyphs->h; ++y)
            for (int x = 0; x < glyphs->w; ++x) {
                if (static_cast<const Uint8*>(glyphs->pixels)[y * glyphs->pitch + x * 4 + 3] != 255) continue;
                const rt::Color c = pixel(shown, left + x, top + y);
                if (std::abs(c.r - ink.r) > 2 || std::abs(c.g - ink.g) > 2 || std::abs(c.b - ink.b) > 2) ++off;
            }
        return off;
    }
    static int textWidth(const std::string& text, int font) {
        int w = 0, h = 0;
        TTF_SizeUTF8(fonts_[static_cast<std::size_t>(font)], text.c_str(), &w, &h);
        return w;
    }
    static int textHeight(int font) { return TTF_FontHeight(fonts_[static_cast<std::size_t>(font)]); }

    static rt::SpriteBank* bank_;
    static rt::SoundBank sounds_;
    static rt::SdlApp* app_;
    static std::vector<TTF_Font*> fonts_;
};

rt::SpriteBank* ArtPixels::bank_ = nullptr;
rt::SoundBank ArtPixels::sounds_;
rt::SdlApp* ArtPixels::app_ = nullptr;
std::vector<TTF_Font*> ArtPixels::fonts_;

// Where the letter or the number is placed in its sprite: its text layer.
struct Placed {
    const rt::SpriteLayer* layer;
    int left, top;
};

// Bold type of 20 px is large text to WCAG 2, which asks 3:1 of it; the
// lightest and darkest spots of a gradient count, not its average.
constexpr double kLargeText = 3.0;

TEST_F(ArtPixels, CardColoursStayApartAndReadBehindTheirLettersAndUnderTheNumbers) {
    for (int i = 1; i <= 20; ++i)
        for (int j = i + 1; j <= 20; ++j) EXPECT_GE(deltaE(cardColor(i), cardColor(j)), 20.0) << letter(i) << letter(j);

    auto placed = [](const rt::SpriteDef& d, int frame) {
        const rt::SpriteLayer& l = d.frames[static_cast<std::size_t>(frame)].layers.back();
        EXPECT_TRUE(l.svg.empty()) << d.name;
        return Placed{&l, static_cast<int>(std::lround(l.tx - textWidth(l.text, l.font) / 2.0)),
                      static_cast<int>(std::lround(l.ty - textHeight(l.font) / 2.0))};
    };
    const rt::SpriteDef& cell = bank_->get(bank_->find("sNormal80"));
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(letter(k));
        const Placed p = placed(bank_->get(bank_->find("sCardButton" + letter(k))), 0);
        const Measure m = contrastUnder(picture("face " + letter(k)), p.layer->text, p.layer->font, p.layer->color, p.left, p.top);
        ASSERT_GT(m.pixels, 40);
        EXPECT_GE(m.least, kLargeText) << "the letter on its button";
        for (int c = 0; c < 2; ++c)
            for (int lit = 0; lit < 2; ++lit) {
                const Placed n = placed(cell, c);
                const Measure u = contrastUnder(picture("mark " + letter(k) + std::to_string(c) + std::to_string(lit)),
                                                n.layer->text, n.layer->font, n.layer->color, n.left, n.top);
                ASSERT_GT(u.pixels, 40);
                EXPECT_GE(u.least, tamberlo::style::kReadable)
                    << "a cell's number with the mark, cell frame " << c << ", mark frame " << lit;
            }
    }
}

// The all-cards summary against the left plate as the backdrop draws it:
// every glyph pixel of every row 4.5:1 (WCAG AA for text of this size), the
// card letters in their own colours wherever those reach it.
TEST_F(ArtPixels, SummaryStandsOutFromThePlateUnderItAndKeepsTheCardColours) {
    namespace style = tamberlo::style;
    testing_support::Harness h;
    h.enterGame();
    for (int k = 1; k <= 20; ++k) {
        auto& c = h.state().cards[static_cast<std::size_t>(k)];
        if (k % 2 == 1) c.bet = 10;  // rows with a bet and rows without
        c.numberspicked = 10;
        c.hit = 8;
        c.paid = 100000;
    }
    h.frames(1);
    const rt::SurfacePtr back = picture("sGameBack");
    int rows = 0, kept = 0;
    for (const auto& t : h.texts()) {
        if (t.font != style::kSummary && t.font != style::kSummaryBold) continue;
        ++rows;
        SCOPED_TRACE(t.text + " at " + std::to_string(t.y));
        ASSERT_EQ(t.align, rt::Align::Center);
        const int left = static_cast<int>(std::lround(t.x)) - textWidth(t.text, t.font) / 2;
        const int top = static_cast<int>(std::lround(t.y));
        const Measure m = contrastUnder(back, t.text, t.font, t.color, left, top);
        ASSERT_GT(m.pixels, 10);
        EXPECT_GE(m.least, style::kReadable);
        if (t.x != tamberlo::layout::game::kSummaryColumns[0]) continue;
        // A letter: its card's colour, or that colour lightened toward white.
        ASSERT_EQ(t.text.size(), 1u);
        const rt::Color own = cardColor(t.text[0] - 'A' + 1);
        if (contrastUnder(back, t.text, t.font, own, left, top).least >= style::kReadable) {
            EXPECT_EQ(t.color, own);
            ++kept;
            continue;
        }
        const double mixed = (t.color.r + t.color.g + t.color.b - own.r - own.g - own.b) /
                             (765.0 - own.r - own.g - own.b);
        EXPECT_GT(mixed, 0);
        EXPECT_EQ(t.color, style::mix(own, {255, 255, 255, 255}, mixed)) << mixed;
    }
    EXPECT_EQ(rows, 100);
    EXPECT_GT(kept, 0);
}

// Every button's caption and icons keep 8 px from the inner edge of the
// face's border on the left and on the right at 960 × 600, and stand in the
// middle between its top and bottom edges with room above and below.
TEST_F(ArtPixels, ButtonsLeaveRoomBetweenWhatTheyShowAndTheirBorder) {
    constexpr double kSide = 8, kAboveBelow = 6;
    int checked = 0;
    for (const auto& d : bank_->all()) {
        if (!isButton(d) || d.name.rfind("content ", 0) == 0) continue;
        for (std::size_t f = 0; f < d.frames.size(); ++f) {
            SCOPED_TRACE(d.name + " frame " + std::to_string(f));
            const rt::SurfacePtr p = picture("content " + d.name + " " + std::to_string(f));
            int x0 = d.w, y0 = d.h, x1 = -1, y1 = -1;
            for (int y = 0; y < d.h; ++y)
                for (int x = 0; x < d.w; ++x) {
                    const rt::Color c = pixel(p, x, y);
                    if (std::max({c.r, c.g, c.b}) < 40) continue;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1);
                    y1 = std::max(y1, y + 1);
                }
            ASSERT_GE(x1, 0) << "nothing on the face";
            // The face's border: 1.4 px centred on (1, 1) to (w - 1, h - 2).
            const double in = 0.7, left = 1 + in, right = d.w - 1 - in, top = 1 + in, bottom = d.h - 2 - in;
            EXPECT_GE(x0 - left, kSide);
            EXPECT_GE(right - x1, kSide);
            EXPECT_GE(std::min(y0 - top, bottom - y1), kAboveBelow);
            EXPECT_LE(std::abs((y0 - top) - (bottom - y1)), 1.01) << "above " << y0 - top << ", below " << bottom - y1;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

// A mark's ring shows on both looks of a cell, in every card's colour, lit
// or not: across the ring some part of it stands out by 3:1 (WCAG 2's ratio
// for the parts of a graphic) from the cell's fill inside it, on the left
// side and on the top.
TEST_F(ArtPixels, EveryRingShowsOnEveryCellFill) {
    constexpr double kGraphic = 3.0;
    for (int k = 1; k <= 20; ++k)
        for (int c = 0; c < 2; ++c)
            for (int lit = 0; lit < 2; ++lit) {
                SCOPED_TRACE(letter(k) + " on cell frame " + std::to_string(c) + ", mark frame " + std::to_string(lit));
                const rt::SurfacePtr p = picture("mark " + letter(k) + std::to_string(c) + std::to_string(lit));
                // The band of the ring, from the cell's edge to the fill
                // between ring and number; along a row and down a column.
                double side = 0, top = 0;
                const rt::Color fillSide = pixel(p, 14, 22), fillTop = pixel(p, 14, 14);
                for (int i = 2; i <= 12; ++i) {
                    side = std::max(side, tamberlo::style::contrast(pixel(p, i, 22), fillSide));
                    top = std::max(top, tamberlo::style::contrast(pixel(p, 14, i), fillTop));
                }
                EXPECT_GE(side, kGraphic);
                EXPECT_GE(top, kGraphic);
            }
}

// A drawn cell's inner ring stands out from the red face all the way round:
// its pixels (cell.svg: a 1 px stroke from 2.1 to 3.1 px in, clear of the
// gold edge) against the face two pixels further in. A ring in the face's
// colour, or none, measures about 1.0 at its sides.
TEST_F(ArtPixels, ADrawnCellsRingStandsOutFromItsFace) {
    constexpr double kRingShows = 1.5;
    const rt::SurfacePtr p = picture("drawn cell");
    struct Side {
        const char* name;
        int x, y;      // the ring's first pixel past the rounded corner
        int dx, dy;    // along the side
        int inX, inY;  // toward the face
        int length;
    };
    const Side sides[] = {{"left", 2, 10, 0, 1, 2, 0, 25},
                          {"right", 57, 10, 0, 1, -2, 0, 25},
                          {"top", 10, 2, 1, 0, 0, 2, 41},
                          {"bottom", 10, 40, 1, 0, 0, -2, 41}};
    for (const Side& s : sides) {
        double least = 1e9;
        for (int i = 0; i < s.length; ++i) {
            const int x = s.x + i * s.dx, y = s.y + i * s.dy;
            least = std::min(least, tamberlo::style::contrast(pixel(p, x, y), pixel(p, x + s.inX, y + s.inY)));
        }
        EXPECT_GE(least, kRingShows) << s.name;
    }
}

// The card labels over the game screen's plate, in every frame of their
// shine: each glyph pixel 4.5:1 against what stands under it.
TEST_F(ArtPixels, LabelLettersReadOnTheirPlateThroughTheShine) {
    namespace G = tamberlo::layout::game;
    std::vector<std::string> labels{"sAllWord"};
    for (int k = 1; k <= 20; ++k) labels.push_back("sCard" + letter(k));
    for (const auto& name : labels) {
        const rt::SpriteDef& d = bank_->get(bank_->find(name));
        for (std::size_t f = 0; f < d.frames.size(); ++f) {
            SCOPED_TRACE(name + " frame " + std::to_string(f));
            const rt::SpriteLayer* words = nullptr;
            for (const auto& l : d.frames[f].layers)
                if (l.svg.empty()) words = &l;
            ASSERT_NE(words, nullptr);
            const rt::SurfacePtr under = drawn({{"sGameBack", 0, 0}, {"plate " + name + " " + std::to_string(f), G::kAllWord.x, G::kAllWord.y}});
            const int left = static_cast<int>(G::kAllWord.x - d.ox) + static_cast<int>(std::lround(words->tx - textWidth(words->text, words->font) / 2.0));
            const int top = static_cast<int>(G::kAllWord.y - d.oy) + static_cast<int>(std::lround(words->ty - textHeight(words->font) / 2.0));
            const Measure m = contrastUnder(under, words->text, words->font, words->color, left, top);
            ASSERT_GT(m.pixels, 40);
            EXPECT_GE(m.least, tamberlo::style::kReadable);
            // And nothing is drawn over the words: the label as shown keeps
            // the ink wherever a glyph covers its pixel whole.
            const rt::SurfacePtr shown = drawn({{"sGameBack", 0, 0}, {name, G::kAllWord.x, G::kAllWord.y}});
            EXPECT_EQ(coveredOtherwise(shown, words->text, words->font, words->color, left, top), 0);
            if (f > 12) break;  // the rest repeat the plain label
        }
    }
}

// On the title's sign the diamonds either side of "K E N O" stand as far
// from its first letter as from its last, with room between.
TEST_F(ArtPixels, DiamondsStandEvenlyAroundKeno) {
    const rt::SurfacePtr p = picture("sLogo");
    // Along the diamonds' middle row: lit runs (rule and diamond, letters,
    // diamond and rule) with dark gaps between them.
    const int y = 116;
    std::vector<std::pair<int, int>> gaps;  // first dark pixel, length
    bool lit = false;
    for (int x = 100; x < 460; ++x) {
        const rt::Color c = pixel(p, x, y);
        const bool now = std::max({c.r, c.g, c.b}) >= 100;
        if (!now && lit) gaps.push_back({x, 0});
        if (!now && !gaps.empty() && gaps.back().first + gaps.back().second == x) ++gaps.back().second;
        lit = now;
    }
    if (!lit && !gaps.empty()) gaps.pop_back();  // the dark past the right rule's end
    ASSERT_GE(gaps.size(), 3u);
    const int before = gaps.front().second, after = gaps.back().second;
    EXPECT_LE(std::abs(before - after), 1) << before << " and " << after;
    EXPECT_GE(std::min(before, after), 6);
}

}  // namespace
