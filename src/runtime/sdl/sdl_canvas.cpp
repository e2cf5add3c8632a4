/*
 * Records a frame's sprites, boxes, lines and text as draw calls in device pixels, then draws into
 * a render target only what the change tracker reports as damaged. Between beginFrame() and
 * endFrame() each drawing method adds a call to changes_ with a box, and with a key that stands
 * for its look; endFrame() has the calls compared and repaints the damaged areas. Textures come
 * from the sprite store and the text cache, which, like the fonts and the target, are made for one
 * scale, so a new scale replaces them together. Text needs openFonts() first, and drawing needs a
 * target from createTarget() or setScale().
 */
#include "runtime/sdl/sdl_canvas.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace rt {

namespace {

// Red ends up in bits 24 to 31 and alpha in the lowest byte, so {255, 128, 0, 255} becomes
// 0xFF8000FF. No channel shares bits with another, so different colours have different keys.
std::uint64_t packColor(Color c) {
    return static_cast<std::uint64_t>(c.r) << 24 | static_cast<std::uint64_t>(c.g) << 16 |
           static_cast<std::uint64_t>(c.b) << 8 | c.a;
}

// The narrowing casts drop the channels above: 0xFF8000FF >> 16 is 0xFF80, and the cast keeps
// 0x80, which is 128.
Color unpackColor(std::uint64_t k) {
    return {static_cast<std::uint8_t>(k >> 24), static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8),
            static_cast<std::uint8_t>(k)};
}

}  // namespace

// A scale of zero or less counts as 1. The target and the fonts are not made here; createTarget()
// and openFonts() report their failures.
SdlCanvas::SdlCanvas(SDL_Renderer* renderer, const SpriteBank& bank, std::string assetDir, float scale)
    : renderer_(renderer),
      scale_(scale > 0 ? scale : 1.0f),
      sprites_(renderer, bank, std::move(assetDir), fonts_, complaints_, scale_),
      textCache_(renderer, fonts_, complaints_) {}

SdlCanvas::~SdlCanvas() {
    // The sprites' and the lines' textures go with their keepers.
    if (target_) SDL_DestroyTexture(target_);
    // This runs before the members' own destructors, so those must not use a font any more.
    for (TTF_Font* f : fonts_) TTF_CloseFont(f);
}

// With the same scale there is nothing to do, unless an earlier attempt failed and left no target;
// then the same call tries again.
bool SdlCanvas::setScale(float scale, std::string& error) {
    if (scale <= 0) scale = 1.0f;
    if (scale == scale_ && target_ != nullptr) return true;
    sprites_.clear(scale);
    textCache_.clear();
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    // The picture went with the old target, so the record of what it showed must go too; otherwise
    // unchanged calls could be taken as already drawn.
    changes_.forget();
    scale_ = scale;
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        // The size is worked out from the unscaled one each time, so rounding does not add up over
        // several changes. A size of 10 at scale 0.01 would come to nothing, hence the minimum of
        // 1.
        if (TTF_SetFontSize(fonts_[i], std::max(1, toDevice(static_cast<float>(fontSizes_[i]), scale_))) != 0) {
            error = std::string("cannot resize a font: ") + TTF_GetError();
            return false;
        }
        lineSkip_[i] = TTF_FontLineSkip(fonts_[i]);
    }
    sprites_.index();
    return createTarget(error);
}

bool SdlCanvas::fontsPresent(const std::string& fontDir, const std::vector<FontDef>& fonts, std::string& error) {
    for (const FontDef& def : fonts) {
        const std::string path = (std::filesystem::path(fontDir) / def.file).string();
        std::error_code ec;
        // With the error code, trouble in the file system counts as a missing font instead of
        // throwing.
        if (!std::filesystem::is_regular_file(path, ec)) {
            error = "font file not found: " + path + " (install the Debian package fonts-dejavu-core)";
            return false;
        }
    }
    return true;
}

// A font's number is its position in fonts_, so the order of the definitions matters, and fonts_,
// fontSizes_ and lineSkip_ must grow together. After a failure the fonts already opened stay there
// for the destructor to close.
bool SdlCanvas::openFonts(const std::string& fontDir, const std::vector<FontDef>& fonts, std::string& error) {
    if (!fontsPresent(fontDir, fonts, error)) return false;
    for (const FontDef& def : fonts) {
        const std::string path = (std::filesystem::path(fontDir) / def.file).string();
        // Close-on-exec ("e"), which TTF_OpenFont's file is not: a font is
        // open as long as the game, and no program it starts is to have it.
        FILE* file = std::fopen(path.c_str(), "rbe");
        if (file == nullptr) {
            error = "cannot open font " + path + ": " + std::strerror(errno);
            return false;
        }
        // SDL_TRUE hands the file to rw, and the 1 below has SDL_ttf close rw, even when opening
        // fails. Only when no rw was made is the file still ours to close.
        SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
        if (rw == nullptr) std::fclose(file);
        TTF_Font* f = rw != nullptr ? TTF_OpenFontRW(rw, 1, std::max(1, toDevice(static_cast<float>(def.size), scale_)))
                                    : nullptr;
        if (f == nullptr) {
            error = "cannot open font " + path + ": " + TTF_GetError();
            return false;
        }
        fonts_.push_back(f);
        fontSizes_.push_back(def.size);
        lineSkip_.push_back(TTF_FontLineSkip(f));
    }
    return true;
}

// Overwrites target_, so an earlier target must have been destroyed by then, as setScale() does.
bool SdlCanvas::createTarget(std::string& error) {
    if (!SDL_RenderTargetSupported(renderer_)) {
        error = "the renderer cannot draw into textures";
        return false;
    }
    targetW_ = toDevice(kScreenW, scale_);
    targetH_ = toDevice(kScreenH, scale_);
    // In the window's own format the copy to the window is a plain copy,
    // not a conversion of every pixel. The picture is opaque: no alpha lost.
    Uint32 format = kCanvasFormat;
    if (SDL_Window* w = SDL_RenderGetWindow(renderer_); w && SDL_GetWindowPixelFormat(w) == SDL_PIXELFORMAT_RGB888)
        format = SDL_PIXELFORMAT_RGB888;
    target_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, targetW_, targetH_);
    if (target_ == nullptr) {
        error = std::string("cannot make the render target: ") + SDL_GetError();
        return false;
    }
    // Copied as it is; only a resized window scales it.
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    return true;
}

SDL_Texture* SdlCanvas::spriteTexture(SpriteId id, int frame) {
    SpriteSlot* s = sprites_.ready(id, frame);
    return s ? s->tex : nullptr;
}

void SdlCanvas::beginFrame() {
    ++frameNo_;
    inFrame_ = true;
    changes_.begin();
    textCache_.beginFrame(frameNo_);
    nTexts_ = 0;
}

// Drawing comes first because the recorded calls point at cached lines, whose textures must last
// until they are copied.
void SdlCanvas::endFrame() {
    if (!inFrame_) return;
    render();
    changes_.finish();
    inFrame_ = false;
    textCache_.endFrame();
    // After a frame of five texts, one of three leaves two stale entries, which are cut here. The
    // swap then publishes this frame's list and keeps the older one's strings for reuse.
    texts_.resize(nTexts_);
    std::swap(texts_, lastTexts_);
}

void SdlCanvas::sprite(SpriteId id, int frame, float x, float y, float alpha) {
    SpriteSlot* slot = sprites_.ready(id, frame);
    if (slot == nullptr) return;
    // An alpha of 0.5 gives 127.5, rounded to 128; 0.001 rounds to 0 and draws nothing.
    const auto a = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    if (a == 0) return;
    DrawCall c;
    c.kind = DrawCall::Sprite;
    c.slot = sprites_.slotNumber(*slot);
    // Slot 5 at alpha 128 gives 5 * 256 + 128 = 1408. issue() reads the alpha back from the low
    // byte.
    c.key = static_cast<std::uint64_t>(c.slot) << 8 | a;
    // A wrong true here would leave holes: redraw() skips everything under an opaque call, and
    // issue() copies it without blending.
    c.opaque = slot->opaque && a == 255;
    // Whole device pixels: the texture was made at this size, copy it 1:1.
    c.box = {toDevice(x - sprites_.originX(id), scale_), toDevice(y - sprites_.originY(id), scale_), slot->w, slot->h};
    changes_.add(c);
}

void SdlCanvas::fillRect(const Rect& r, Color c) {
    if (r.empty() || c.a == 0) return;
    // Round the edges, not the size, so that boxes side by side leave no gap.
    const int x0 = toDevice(r.x, scale_), y0 = toDevice(r.y, scale_);
    DrawCall k;
    k.kind = DrawCall::Fill;
    // At scale 1.4, boxes from 3 to 6 and from 6 to 9 have edges at 4.2, 8.4 and 12.6, rounded to
    // 4, 8 and 13: widths 4 and 5, with no gap.
    k.box = {x0, y0, toDevice(r.x + r.w, scale_) - x0, toDevice(r.y + r.h, scale_) - y0};
    if (k.box.w <= 0 || k.box.h <= 0) return;
    k.key = packColor(c);
    k.opaque = c.a == 255;
    changes_.add(k);
}

void SdlCanvas::line(float x1, float y1, float x2, float y2, Color c, float width) {
    if (c.a == 0) return;
    DrawCall k;
    k.kind = DrawCall::Line;
    k.key = packColor(c);
    DrawCall::Segment& g = k.line;
    // The ends stay fractional, unlike the boxes of the other calls.
    g = {x1 * scale_, y1 * scale_, x2 * scale_, y2 * scale_, width * scale_};
    // Every pixel it may touch, with a pixel to spare for rounding.
    const float pad = std::max(g.width, 1.0f) / 2 + 1;
    // A width of 3 gives a pad of 2.5, so a line from x 10 to 20 gets a box from 7 to 23. If the
    // box were too small, redraw() could skip the line in an area it touches.
    const int bx0 = static_cast<int>(std::floor(std::min(g.x1, g.x2) - pad));
    const int by0 = static_cast<int>(std::floor(std::min(g.y1, g.y2) - pad));
    const int bx1 = static_cast<int>(std::ceil(std::max(g.x1, g.x2) + pad));
    const int by1 = static_cast<int>(std::ceil(std::max(g.y1, g.y2) + pad));
    k.box = {bx0, by0, bx1 - bx0, by1 - by0};
    changes_.add(k);
}

// Passes the cache the text found at the matching place in the change tracker, or null outside a
// frame or when that call is of another kind.
CachedText* SdlCanvas::cachedLine(std::string_view line, int font, Color c) {
    CachedText* last = nullptr;
    if (inFrame_)
        if (const DrawCall* d = changes_.lastAtNext(); d != nullptr && d->kind == DrawCall::Text) last = d->text;
    return textCache_.get(line, font, c, last);
}

SDL_Texture* SdlCanvas::textTexture(std::string_view line, int font, Color c) {
    CachedText* t = cachedLine(line, font, c);
    return t ? t->tex : nullptr;
}

float SdlCanvas::lineHeight(int font) const {
    if (font < 0 || static_cast<std::size_t>(font) >= lineSkip_.size()) return 0;
    // The skip is in device pixels and the caller works in unscaled units: 21 at scale 1.5 is 14.
    return static_cast<float>(lineSkip_[static_cast<std::size_t>(font)]) / scale_;
}

// Each '#' starts a new line, so "a##b" takes three line heights with an empty one between. A line
// the cache cannot supply is left out but still takes its height.
void SdlCanvas::text(std::string_view s, float x, float y, int font, Color c, Align align) {
    if (font < 0 || static_cast<std::size_t>(font) >= fonts_.size() || c.a == 0) return;
    const int skip = lineSkip_[static_cast<std::size_t>(font)];
    const int left = toDevice(x, scale_);
    int top = toDevice(y, scale_);
    for (std::size_t start = 0;; top += skip) {
        const std::size_t end = s.find('#', start);
        const std::string_view ln = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (CachedText* t = cachedLine(ln, font, c)) {
            // Whole device pixels keep the glyphs as sharp as they were made.
            int dx = left;
            if (align == Align::Center) dx = left - t->w / 2;
            if (align == Align::Right) dx = left - t->w;
            DrawCall k;
            k.kind = DrawCall::Text;
            k.box = {dx, top, t->w, t->h};
            // The colour is not in the key itself; it went into the cache lookup with the line and
            // the font.
            k.key = t->serial;
            k.text = t;
            changes_.add(k);
            // Into the strings of two frames ago: no allocation once they are long enough.
            if (nTexts_ == texts_.size()) texts_.emplace_back();
            TextRect& tr = texts_[nTexts_++];
            tr.text.assign(ln);
            // The height is the line skip, not the texture's height, so the rectangles of
            // successive lines meet.
            tr.rect = {static_cast<float>(dx) / scale_, static_cast<float>(top) / scale_,
                       static_cast<float>(t->w) / scale_, static_cast<float>(skip) / scale_};
            tr.font = font;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// ---- Drawing what changed ----------------------------------------------------

void SdlCanvas::render() {
    // When nothing changed the renderer is not touched. Otherwise target_ is still the render
    // target on return, and whoever copies it to the window must switch first.
    const Redraw r = changes_.compare(targetW_, targetH_);
    if (r == Redraw::Nothing) return;
    SDL_SetRenderTarget(renderer_, target_);
    if (r == Redraw::Whole) {
        redraw(changes_.damage()[0], false);
        return;
    }
    for (const SDL_Rect& d : changes_.damage()) redraw(d, true);
    // The last area's clip would otherwise cut later drawing.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Repaints one area from the recorded calls, unchanged ones included, since whatever overlaps it
// has to be drawn again in order.
void SdlCanvas::redraw(const SDL_Rect& area, bool clip) {
    if (clip) SDL_RenderSetClipRect(renderer_, &area);
    const std::vector<DrawCall>& calls = changes_.calls();
    // What lies under an opaque picture that covers the area is never seen.
    std::size_t start = calls.size();
    while (start > 0 && !(calls[start - 1].opaque && covers(calls[start - 1].box, area))) --start;
    // No call hides the whole area, so it is cleared to black first; otherwise old pixels would
    // show through and between the calls.
    if (start == 0) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer_, &area);
    } else {
        // The search stops just above the covering call, so this steps back onto it. With four
        // calls of which number 2 covers the area, it stops at 3 and drawing starts at 2.
        --start;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (std::size_t i = start; i < calls.size(); ++i)
        if (overlap(calls[i].box, area)) issue(calls[i]);
}

// Relies on redraw() having set the blend mode, and on render() having set the target.
void SdlCanvas::issue(const DrawCall& c) {
    switch (c.kind) {
    case DrawCall::Sprite: {
        SpriteSlot& s = sprites_.slot(c.slot);
        const auto a = static_cast<std::uint8_t>(c.key & 0xFF);
        // Frames share textures, so only touch their state when it changes.
        if (a != s.alpha) {
            // s.alpha and s.blending must mirror the texture's real state; code that changes
            // either elsewhere must update them too.
            SDL_SetTextureAlphaMod(s.tex, a);
            s.alpha = a;
        }
        const bool blend = !c.opaque;
        if (blend != s.blending) {
            SDL_SetTextureBlendMode(s.tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            s.blending = blend;
        }
        SDL_RenderCopy(renderer_, s.tex, nullptr, &c.box);
        break;
    }
    case DrawCall::Fill: {
        const Color col = unpackColor(c.key);
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        SDL_RenderFillRect(renderer_, &c.box);
        break;
    }
    case DrawCall::Line: {
        const Color col = unpackColor(c.key);
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        const DrawCall::Segment& g = c.line;
        const float dx = g.x2 - g.x1, dy = g.y2 - g.y1, len = std::hypot(dx, dy);
        // A line without length has no direction, and the quad below would divide by zero.
        if (g.width <= 1.0f || len == 0.0f) {
            SDL_RenderDrawLineF(renderer_, g.x1, g.y1, g.x2, g.y2);
            break;
        }
        // A quad as wide as the line, centred on it.
        const float nx = -dy / len * g.width / 2, ny = dx / len * g.width / 2;
        const SDL_Color sc{col.r, col.g, col.b, col.a};
        // From (0, 0) to (10, 0) at width 4, nx is 0 and ny is 2, so the corners lie at y 2 and
        // -2. The two triangles share the diagonal from corner 0 to corner 2.
        const SDL_Vertex v[4] = {{{g.x1 + nx, g.y1 + ny}, sc, {0, 0}},
                                 {{g.x2 + nx, g.y2 + ny}, sc, {0, 0}},
                                 {{g.x2 - nx, g.y2 - ny}, sc, {0, 0}},
                                 {{g.x1 - nx, g.y1 - ny}, sc, {0, 0}}};
        static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, nullptr, v, 4, kIdx, 6);
        break;
    }
    case DrawCall::Text:
        SDL_RenderCopy(renderer_, c.text->tex, nullptr, &c.box);
        break;
    }
}

SurfacePtr SdlCanvas::capture(std::string& error) const {
    SurfacePtr out = makeSurface(targetW_, targetH_);
    if (!out || target_ == nullptr) {
        error = "nothing to capture";
        return {nullptr, &SDL_FreeSurface};
    }
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, target_);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, kCanvasFormat, out->pixels, out->pitch);
    // Put back before the result is checked, so that a failed read does not leave the renderer on
    // another target.
    SDL_SetRenderTarget(renderer_, before);
    if (rc != 0) {
        error = std::string("cannot read the frame: ") + SDL_GetError();
        return {nullptr, &SDL_FreeSurface};
    }
    return out;
}

}  // namespace rt
