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
#include "shell/style.hpp"

namespace {

constexpr int kScale = 2;

struct Want {
    std::string name;
    int w, h;
    float ox, oy;
    int frames;
};

std::string letter(int k) { return std::string(1, static_cast<char>('A' + k - 1)); }

std::vector<Want> expected() {
    std::vector<Want> v;
    auto centred = [&v](const std::string& n, int w, int h, int frames) {
        v.push_back({n, w, h, w / 2.0f, h / 2.0f, frames});
    };
    for (const char* n : {"sGameBack", "sTitleBack", "sPaysBack", "sHelpBack"}) v.push_back({n, 960, 600, 0, 0, 1});
    for (int n = 1; n <= 80; ++n) {
        centred("sNormal" + std::to_string(n), 60, 44, 2);
        centred("sBall" + std::to_string(n), 40, 40, 1);
    }
    for (const char* n : {"sPurpleMarker", "sGreenMarker", "sOrangeMarker", "sPinkMarker"}) centred(n, 60, 44, 2);
    for (int k = 5; k <= 20; ++k) centred("s" + letter(k) + "Marker", 60, 44, 2);
    centred("sStarMarker", 60, 44, 2);
    for (int k = 1; k <= 20; ++k) {
        centred("sCardButton" + letter(k), 30, 40, 1);
        centred("sCard" + letter(k), 150, 30, 48);
    }
    centred("sAllWord", 150, 30, 48);
    centred("sSwitch", 76, 38, 1);
    for (const char* n : {"sBetOne", "sBetMax", "sQuickPick", "sErase"}) centred(n, 76, 38, 2);
    centred("sTrash", 76, 38, 1);
    centred("sStart", 106, 46, 10);
    centred("sCrown", 64, 48, 1);
    centred("sAlien", 48, 48, 8);
    centred("sHome", 76, 30, 1);
    centred("sSpeedPick", 96, 30, 3);
    centred("sFalseTop", 96, 30, 1);
    v.push_back({"sPayoutBox", 236, 204, 0, 0, 1});
    centred("sLogo", 560, 150, 1);
    centred("sPlay", 220, 64, 1);
    for (const char* n : {"sInfo", "sPayoutBoard", "sWebsite", "sRateGame"}) centred(n, 150, 44, 1);
    centred("sDe1", 150, 44, 7);
    centred("sMusic", 150, 44, 2);
    centred("sReturn", 120, 40, 1);
    centred("sPaysSpotsUp", 40, 36, 1);
    centred("sPaysSpotsDown", 40, 36, 1);
    return v;
}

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

TEST(Art, RegistersEverySpriteOnceWithItsSizeOriginAndFrames) {
    auto want = expected();
    for (const auto& w : want) {
        SCOPED_TRACE(w.name);
        rt::SpriteId id = bank().find(w.name);
        ASSERT_NE(id, rt::kNoSprite);
        const auto& d = bank().get(id);
        EXPECT_EQ(d.w, w.w);
        EXPECT_EQ(d.h, w.h);
        EXPECT_FLOAT_EQ(d.ox, w.ox);
        EXPECT_FLOAT_EQ(d.oy, w.oy);
        EXPECT_EQ(bank().frameCount(id), w.frames);
        for (const auto& f : d.frames) EXPECT_FALSE(f.layers.empty());
    }
    // Nothing twice, nothing unasked-for: a duplicate name would hide one def.
    EXPECT_EQ(bank().size(), static_cast<int>(want.size()));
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
                SDL_RWops* rw = SDL_RWFromConstMem(t.data(), static_cast<int>(t.size()));
                std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(
                    IMG_LoadSizedSVG_RW(rw, d.w * kScale, d.h * kScale), SDL_FreeSurface);
                SDL_RWclose(rw);
                ASSERT_TRUE(s) << IMG_GetError();
                EXPECT_EQ(s->w, d.w * kScale);
                EXPECT_EQ(s->h, d.h * kScale);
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
                float hw = w / (2.0f * kScale), hh = h / (2.0f * kScale);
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

}  // namespace
