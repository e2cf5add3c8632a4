#include "app/art.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "cards/kinds.hpp"
#include "shell/layout.hpp"
#include "shell/style.hpp"

namespace tamberlo::art {
namespace {

using rt::Color;
using rt::SpriteDef;
using rt::SpriteFrame;
using rt::SpriteLayer;
using style::mix;
using Replace = std::vector<std::pair<std::string, std::string>>;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kDimCaption{118, 142, 134, 255};
constexpr Color kBallInk{14, 36, 102, 255};
constexpr Color kTextShadow{20, 6, 4, 150};

std::string hex(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Whichever of ink and ivory stands out more on this colour.
Color letterOn(Color bg) {
    return style::contrast(style::kInk, bg) >= style::contrast(style::kIvory, bg) ? style::kInk : style::kIvory;
}

SpriteLayer svg(const std::string& file, Replace r = {}) { return rt::svgLayer("sprites/" + file, std::move(r)); }

SpriteLayer text(std::string s, int font, Color c, float x, float y) { return rt::textLayer(std::move(s), font, c, x, y); }

void add(rt::SpriteBank& bank, std::string name, int w, int h, float ox, float oy,
         std::vector<SpriteFrame> frames) {
    bank.add(rt::spriteDef(std::move(name), w, h, ox, oy, std::move(frames)));
}

void addCentred(rt::SpriteBank& bank, std::string name, int w, int h, std::vector<SpriteFrame> frames) {
    add(bank, std::move(name), w, h, static_cast<float>(w) / 2, static_cast<float>(h) / 2, std::move(frames));
}

// ---- plates -------------------------------------------------------------------

// Three decimals: enough for half pixels and fine opacities.
std::string dec(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// How a plate is drawn: a soft shadow below it, a faint fill, a fine border
// and, on the backdrops, a highlight along the top edge.
struct PlateLook {
    double fill = 0.055, border = 0.13, shadow = 0.2, shadowDy = 2.5;
    bool highlight = true;
};

std::string plateMarkup(const layout::Plate& p, const PlateLook& look) {
    auto box = [&](double x, double y, double w, double h) {
        return "x=\"" + dec(x) + "\" y=\"" + dec(y) + "\" width=\"" + dec(w) + "\" height=\"" + dec(h) + "\"";
    };
    std::string s = "<rect " + box(p.x + 0.5, p.y + look.shadowDy, p.w, p.h) + " rx=\"" + dec(p.r) +
                    "\" fill=\"#000000\" fill-opacity=\"" + dec(look.shadow) + "\"/>";
    s += "<rect " + box(p.x, p.y, p.w, p.h) + " rx=\"" + dec(p.r) + "\" fill=\"#e8fff8\" fill-opacity=\"" +
         dec(look.fill) + "\" stroke=\"#e8fff8\" stroke-opacity=\"" + dec(look.border) + "\" stroke-width=\"1\"/>";
    if (look.highlight)
        s += "<rect " + box(p.x + p.r / 2, p.y + 1.5, p.w - p.r, 1) + " fill=\"#ffffff\" fill-opacity=\"0.06\"/>";
    return s;
}

template <std::size_t N>
std::string plateMarkup(const layout::Plate (&ps)[N], const PlateLook& look = {}) {
    std::string s;
    for (const auto& p : ps) s += plateMarkup(p, look);
    return s;
}

// The rule between the board's halves, in two pieces either side of the
// prompt, each inner end on a small diamond.
std::string dividerMarkup() {
    namespace G = layout::game;
    const double y = G::kDividerY, in[2] = {G::kPrompt.x - G::kDividerHalfGap, G::kPrompt.x + G::kDividerHalfGap};
    auto rule = [y](double x0, double x1) {
        return "<rect x=\"" + dec(x0) + "\" y=\"" + dec(y - 0.5) + "\" width=\"" + dec(x1 - x0) +
               "\" height=\"1\" fill=\"#f2c45c\" fill-opacity=\"0.35\"/>";
    };
    std::string s = rule(G::kDividerLeft, in[0]) + rule(in[1], G::kDividerRight);
    for (double x : in) {
        const double w = G::kDiamondHalfW, h = G::kDiamondHalfH;
        s += "<polygon points=\"" + dec(x) + "," + dec(y - h) + " " + dec(x + w) + "," + dec(y) + " " + dec(x) + "," +
             dec(y + h) + " " + dec(x - w) + "," + dec(y) + "\" fill=\"#f2c45c\" fill-opacity=\"0.45\"/>";
    }
    return s;
}

// ---- buttons ------------------------------------------------------------------

Replace raisedLook() {
    return {{"{{TOP}}", "#3f9688"}, {"{{BOT}}", "#1a5850"}, {"{{RIM}}", "#e0bb62"},
            {"{{SHINE}}", "0.34"},  {"{{BEVEL}}", "0.22"},  {"{{SHADOW}}", "0.45"}};
}

// Flat, grey and shadowless: the refused look.
Replace dimmedLook() {
    return {{"{{TOP}}", "#2a4643"}, {"{{BOT}}", "#213936"}, {"{{RIM}}", "#566d67"},
            {"{{SHINE}}", "0.05"},  {"{{BEVEL}}", "0.04"},  {"{{SHADOW}}", "0.08"}};
}

std::string buttonFile(int w, int h) { return "button_" + std::to_string(w) + "x" + std::to_string(h) + ".svg"; }

// The face sits half a pixel above the middle, over its shadow.
float faceMiddle(int h) { return static_cast<float>(h - 1) / 2; }

// A caption's place on its face: x its centre (the face's middle by
// default), dy a nudge for glyphs that reach below the line.
struct Caption {
    int font = style::kButton;
    float x = -1, dy = 0;
};

SpriteFrame button(int w, int h, const std::vector<std::string>& lines, bool dim, Caption cap = {}) {
    SpriteFrame f;
    f.layers.push_back(svg(buttonFile(w, h), dim ? dimmedLook() : raisedLook()));
    Color c = dim ? kDimCaption : style::kIvory;
    float x = cap.x < 0 ? static_cast<float>(w) / 2 : cap.x;
    // Capitals sit low in their line box: half a pixel up centres them.
    float mid = faceMiddle(h) - 0.5f + cap.dy;
    if (lines.size() == 1) {
        f.layers.push_back(text(lines[0], cap.font, c, x, mid));
    } else if (lines.size() == 2) {
        // Two lines of small capitals, 4 px apart: even room above and below.
        f.layers.push_back(text(lines[0], cap.font, c, x, mid - 6));
        f.layers.push_back(text(lines[1], cap.font, c, x, mid + 6));
    }
    return f;
}

// An icon drawn over a button face, in the caption's colour.
SpriteLayer icon(const std::string& file, Replace more = {}) {
    Replace r{{"{{INK}}", hex(style::kIvory)}};
    for (auto& p : more) r.push_back(std::move(p));
    return svg(file, std::move(r));
}

// Marquee bulbs come in three groups; a frame sets each group's bulb and halo.
Replace bulbs(const std::array<bool, 3>& lit, bool even, double pulse) {
    Replace r;
    for (int g = 0; g < 3; ++g) {
        std::string i = std::to_string(g);
        bool on = lit[static_cast<std::size_t>(g)];
        const char* bulb = even ? "#ffe39a" : (on ? "#fffbe8" : "#8a6426");
        const char* halo = even ? "0.45" : (on ? "1" : "0");
        r.emplace_back("{{B" + i + "}}", bulb);
        r.emplace_back("{{H" + i + "}}", halo);
    }
    r.emplace_back("{{PULSE}}", num(pulse));
    return r;
}

void addControls(rt::SpriteBank& bank) {
    // The six controls beside the board share one small type, which leaves
    // room inside their narrow faces.
    constexpr int kW = 76, kH = 38;
    const Caption small{style::kButtonSmall};
    addCentred(bank, "sSwitch", kW, kH, {button(kW, kH, {"ALL", "CARDS"}, false, small)});
    auto twoLook = [&](const char* name, std::vector<std::string> lines) {
        addCentred(bank, name, kW, kH, {button(kW, kH, lines, false, small), button(kW, kH, lines, true, small)});
    };
    twoLook("sBetOne", {"BET ONE"});
    twoLook("sBetMax", {"BET MAX"});
    twoLook("sQuickPick", {"QUICK", "PICK"});
    twoLook("sErase", {"ERASE"});

    SpriteFrame trash = button(kW, kH, {"TRASH"}, false, {style::kButtonSmall, 45});
    trash.layers.insert(trash.layers.begin() + 1, icon("bin_icon.svg"));
    addCentred(bank, "sTrash", kW, kH, {trash});

    // Frame 0 is the still look, shown whenever a press would be refused:
    // the bulbs rest unlit. 1-9 chase the bulbs round the rim while the face
    // glows and fades, so a START that would play is the one thing moving.
    std::vector<SpriteFrame> start;
    for (int f = 0; f < 10; ++f) {
        std::array<bool, 3> lit{f % 3 == 1, f % 3 == 2, f != 0 && f % 3 == 0};
        double pulse = 0.5 * std::sin(std::numbers::pi * f / 10.0);
        start.push_back({{svg("start.svg", bulbs(lit, false, pulse)),
                          text("START", style::kHeading, kTextShadow, 54, 23.7f),
                          text("START", style::kHeading, style::kIvory, 53, 22.5f)}});
    }
    addCentred(bank, "sStart", 106, 46, start);

    addCentred(bank, "sCrown", 64, 48, {{{svg("crown.svg")}}});

    std::vector<SpriteFrame> alien;
    for (int f = 0; f < 8; ++f) {
        double dy = -1.1 * (1 - std::cos(2 * std::numbers::pi * f / 8));
        alien.push_back({{svg("alien.svg", {{"{{DY}}", num(dy)},
                                            {"{{EYE}}", f == 5 ? "0.12" : "1"},
                                            {"{{SHADOW}}", num(12 + 0.9 * dy)}})}});
    }
    addCentred(bank, "sAlien", 48, 48, alien);

    addCentred(bank, "sHome", 76, 30, {button(76, 30, {"HOME"}, false)});
    std::vector<SpriteFrame> speed;
    for (int s = 1; s <= 3; ++s) {
        SpriteFrame f = button(96, 30, {"SPEED " + std::to_string(s)}, false, {style::kButtonNarrow, 37.5f});
        auto pip = [s](int i) { return std::pair<std::string, std::string>{
                                    "{{P" + std::to_string(i) + "}}", i <= s ? hex(style::kGold) : "#234a45"}; };
        f.layers.push_back(svg("speed_pips.svg", {pip(1), pip(2), pip(3)}));
        speed.push_back(f);
    }
    addCentred(bank, "sSpeedPick", 96, 30, speed);
    // The slash and the dollar reach below the line.
    addCentred(bank, "sFalseTop", 96, 30, {button(96, 30, {"CR / $"}, false, {style::kButton, -1, -1})});

    PlateLook box;
    box.fill = 0.07;
    box.border = 0.16;
    box.shadow = 0.22;
    box.shadowDy = 2;
    box.highlight = false;
    add(bank, "sPayoutBox", 236, 204, 0, 0,
        {{{svg("payout_box.svg", {{"{{PLATES}}", plateMarkup(layout::game::kPayoutBoxPlate, box)}})}}});
}

// ---- board --------------------------------------------------------------------

void addBoard(rt::SpriteBank& bank) {
    const Replace ivory{{"{{TOP}}", "#fdf8ea"}, {"{{BOT}}", "#e3d3aa"}, {"{{EDGE}}", "#9c875c"},
                        {"{{SHINE}}", "0.85"},  {"{{RING}}", "#ffffff"}, {"{{RINGOP}}", "0.35"}};
    // Deep enough for the light number to read at 4.5:1 under any mark.
    const Replace drawn{{"{{TOP}}", "#b83426"}, {"{{BOT}}", "#7e1a12"}, {"{{EDGE}}", "#f2c45c"},
                        {"{{SHINE}}", "0.2"},   {"{{RING}}", "#ffd889"}, {"{{RINGOP}}", "0.55"}};
    for (int n = 1; n <= kNumbers; ++n) {
        std::string s = std::to_string(n);
        addCentred(bank, "sNormal" + s, 60, 44,
                   {{{svg("cell.svg", ivory), text(s, style::kCell, style::kInk, 30, 21.5f)}},
                    {{svg("cell.svg", drawn), text(s, style::kCell, style::kIvory, 30, 21.5f)}}});
    }
    for (int n = 1; n <= kNumbers; ++n) {
        std::string s = std::to_string(n);
        addCentred(bank, "sBall" + s, 40, 40, {{{svg("ball.svg"), text(s, style::kBodyBold, kBallInk, 20, 20.4f)}}});
    }

    for (int k = 1; k <= kCards; ++k) {
        Color c = style::kCardColors[static_cast<std::size_t>(k)];
        Replace unlit{{"{{C}}", hex(c)},      {"{{GLOW}}", hex(c)}, {"{{G1}}", "0"},     {"{{G2}}", "0"},
                      {"{{G3}}", "0"},       {"{{TINT}}", "0.05"}, {"{{CORE}}", "0"},   {"{{SHEEN}}", "0.25"}};
        // Lit: a brighter ring with a white core, like a neon tube, and light
        // fading inward that stays clear of the number.
        Color glow = mix(c, kWhite, 0.45);
        Replace lit{{"{{C}}", hex(mix(c, kWhite, 0.1))}, {"{{GLOW}}", hex(glow)}, {"{{G1}}", "1"},
                    {"{{G2}}", "0.55"},                  {"{{G3}}", "0.22"},      {"{{TINT}}", "0"},
                    {"{{CORE}}", "0.55"},                {"{{SHEEN}}", "0"}};
        addCentred(bank, markSprite(k), 60, 44, {{{svg("mark.svg", unlit)}}, {{svg("mark.svg", lit)}}});
    }
    const Replace starUnlit{{"{{TOP}}", "#f6d67c"}, {"{{BOT}}", "#bd8622"}, {"{{EDGE}}", "#4a2f06"},
                            {"{{SHINE}}", "0.45"},  {"{{HALO}}", "0"},      {"{{HALO2}}", "0"}};
    const Replace starLit{{"{{TOP}}", "#fffbe2"}, {"{{BOT}}", "#ffc638"}, {"{{EDGE}}", "#6b4208"},
                          {"{{SHINE}}", "0.9"},   {"{{HALO}}", "0.95"},   {"{{HALO2}}", "0.5"}};
    addCentred(bank, "sStarMarker", 60, 44, {{{svg("star.svg", starUnlit)}}, {{svg("star.svg", starLit)}}});
}

// ---- cards --------------------------------------------------------------------

// Frames 0-11 run a soft gleam along the label's top rim, above the words,
// so that it never dims a letter; 12-47 are the plain label, one shared
// texture.
std::vector<SpriteFrame> labelFrames(const std::string& caption, Color c, bool dots) {
    SpriteLayer plate = svg("card_label.svg", {{"{{C}}", hex(c)}, {"{{DOTS}}", dots ? "1" : "0"}});
    // Hues too dark for the plate are lifted toward white just enough.
    SpriteLayer words = text(caption, style::kHeading, style::readableOn(c, style::kLabelPlate, style::kReadable), 75, 15);
    std::vector<SpriteFrame> frames;
    for (int f = 0; f < 48; ++f) {
        SpriteFrame fr{{plate, words}};
        if (f < 12) {
            double x = 30 + f * (90.0 / 11);
            double op = 0.6 * std::sin(std::numbers::pi * (f + 0.5) / 12);
            fr.layers.insert(fr.layers.begin() + 1, svg("shimmer.svg", {{"{{X}}", num(x)}, {"{{OP}}", num(op)}}));
        }
        frames.push_back(std::move(fr));
    }
    return frames;
}

void addCards(rt::SpriteBank& bank) {
    for (int k = 1; k <= kCards; ++k) {
        Color c = style::kCardColors[static_cast<std::size_t>(k)];
        std::string letter(1, cardLetter(k));
        Replace r{{"{{C}}", hex(c)},
                  {"{{LIGHT}}", hex(mix(c, kWhite, 0.22))},
                  {"{{DARK}}", hex(mix(c, Color{0, 0, 0, 255}, 0.3))},
                  {"{{DEEP}}", hex(mix(c, Color{0, 0, 0, 255}, 0.65))}};
        addCentred(bank, "sCardButton" + letter, 30, 40,
                   {{{svg("card_button.svg", r), text(letter, style::kHeading, letterOn(c), 15, 19.5f)}}});
        addCentred(bank, "sCard" + letter, 150, 30, labelFrames("CARD " + letter, c, true));
    }
    addCentred(bank, "sAllWord", 150, 30, labelFrames("ALL CARDS", style::kGold, false));
}

// ---- title, pay tables, help -----------------------------------------------------

void addScreens(rt::SpriteBank& bank) {
    add(bank, "sGameBack", 960, 600, 0, 0,
        {{{svg("game_back.svg", {{"{{PLATES}}", plateMarkup(layout::game::kPlates)}, {"{{DIVIDER}}", dividerMarkup()}})}}});
    add(bank, "sTitleBack", 960, 600, 0, 0, {{{svg("title_back.svg")}}});
    add(bank, "sPaysBack", 960, 600, 0, 0, {{{svg("pays_back.svg", {{"{{PLATES}}", plateMarkup(layout::pays::kPlate, {})}})}}});
    PlateLook help;
    help.fill = 0.07;
    add(bank, "sHelpBack", 960, 600, 0, 0, {{{svg("help_back.svg", {{"{{PLATES}}", plateMarkup(layout::help::kPlate, help)}})}}});

    addCentred(bank, "sLogo", 560, 150,
               {{{svg("logo.svg"), text("TAMBERLO", style::kLogo, Color{0, 0, 0, 120}, 283, 60),
                  text("TAMBERLO", style::kLogo, style::kGold, 280, 56),
                  text("K E N O", style::kTitle, style::kIvory, 280, 116)}}});

    addCentred(bank, "sPlay", 220, 64,
               {{{svg("play.svg", bulbs({true, true, true}, true, 0.12)),
                  text("PLAY", style::kHeading, kTextShadow, 111, 32.7f),
                  text("PLAY", style::kHeading, style::kIvory, 110, 31.5f)}}});

    constexpr int kW = 150, kH = 44;
    addCentred(bank, "sInfo", kW, kH, {button(kW, kH, {"HELP"}, false)});
    addCentred(bank, "sPayoutBoard", kW, kH, {button(kW, kH, {"PAY TABLES"}, false)});
    addCentred(bank, "sWebsite", kW, kH, {button(kW, kH, {"WEBSITE"}, false)});
    addCentred(bank, "sRateGame", kW, kH, {button(kW, kH, {"RATE GAME"}, false)});

    // Icon on the left, caption in the space right of it.
    constexpr float kBeside = 87;
    std::vector<SpriteFrame> denom;
    for (const char* d : {"1\u00a2", "2\u00a2", "5\u00a2", "10\u00a2", "25\u00a2", "50\u00a2", "$1"}) {
        SpriteFrame f = button(kW, kH, {std::string("CREDIT ") + d}, false, {style::kButton, kBeside});
        f.layers.insert(f.layers.begin() + 1, svg("coin_icon.svg"));
        denom.push_back(f);
    }
    addCentred(bank, "sDe1", kW, kH, denom);
    std::vector<SpriteFrame> music;
    for (bool on : {true, false}) {
        SpriteFrame f = button(kW, kH, {on ? "MUSIC ON" : "MUSIC OFF"}, false, {style::kButton, kBeside});
        f.layers.insert(f.layers.begin() + 1, icon("note_icon.svg", {{"{{SLASH}}", on ? "0" : "1"}}));
        music.push_back(f);
    }
    addCentred(bank, "sMusic", kW, kH, music);

    addCentred(bank, "sReturn", 120, 40, {button(120, 40, {"BACK"}, false)});
    SpriteFrame up = button(40, 36, {}, false);
    up.layers.push_back(icon("plus.svg"));
    SpriteFrame down = button(40, 36, {}, false);
    down.layers.push_back(icon("minus.svg"));
    addCentred(bank, "sPaysSpotsUp", 40, 36, {up});
    addCentred(bank, "sPaysSpotsDown", 40, 36, {down});
}

}  // namespace

void registerSprites(rt::SpriteBank& bank) {
    addScreens(bank);
    addBoard(bank);
    addCards(bank);
    addControls(bank);
}

std::vector<rt::FontDef> fonts() {
    std::vector<rt::FontDef> out;
    for (const auto& f : style::kFonts) out.push_back({f.file, f.size});
    return out;
}

}  // namespace tamberlo::art
