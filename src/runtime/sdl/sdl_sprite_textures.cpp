/*
 * Gives each sprite frame a slot and turns the slot's layers, SVG pictures and lines of text, into
 * one SDL texture at the output scale. index() lays out the tables first: a sprite id leads to a
 * run of entries in frameSlots_, and each entry to a slot, which frames that look the same share.
 * rasterise() then fills a slot by stacking its layers on a surface, and preload() does so ahead
 * of need within a time budget. A slot leaves Pending for Ready or Failed. clear() empties the
 * tables for a new scale, and the next index() builds them again.
 */
#include "runtime/sdl/sdl_sprite_textures.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/sdl/sdl_pixels.hpp"

namespace rt {

namespace {

// Porter-Duff "over" on straight (not premultiplied) alpha. SDL's own
// surface blend ignores the destination's alpha, which darkens the soft
// edges of a layer laid on a transparent one.
void blendOver(SDL_Surface* dst, SDL_Surface* src, int dx, int dy) {
    // Clips src, placed at (dx, dy), to dst; text may stick out on any side, so dx and dy can be
    // negative.
    const int x0 = std::max(0, dx), y0 = std::max(0, dy);
    const int x1 = std::min(dst->w, dx + src->w), y1 = std::min(dst->h, dy + src->h);
    if (x0 >= x1 || y0 >= y1) return;
    SDL_LockSurface(dst);
    SDL_LockSurface(src);
    for (int y = y0; y < y1; ++y) {
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
        const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + (y - dy) * src->pitch);
        for (int x = x0; x < x1; ++x) {
            const Uint32 sp = s[x - dx];
            const Uint32 sa = sp >> 24;
            if (sa == 0) continue;
            Uint32& dp = d[x];
            const Uint32 da = dp >> 24;
            if (sa == 255 || da == 0) {
                dp = sp;
                continue;
            }
            // Weights are scaled by 255 to stay in integers: tot is at most 255 * 255, so a
            // channel times its weight fits 32 bits, and sa > 0 keeps it from being zero.
            // Half-transparent white (alpha 128) over half-transparent black gives ws 32640, wd
            // 16256, tot 48896: alpha 192 and grey 170.
            const Uint32 ws = sa * 255, wd = da * (255 - sa), tot = ws + wd;
            auto mix = [&](int shift) {
                const Uint32 sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                return ((sc * ws + dc * wd + tot / 2) / tot) << shift;
            };
            dp = ((tot + 127) / 255) << 24 | mix(16) | mix(8) | mix(0);
        }
    }
    SDL_UnlockSurface(src);
    SDL_UnlockSurface(dst);
}

// The length in front keeps neighbouring fields apart: "ab", "c" becomes 2:ab1:c, while "a", "bc"
// becomes 1:a2:bc.
void appendField(std::string& key, std::string_view s) {
    key += std::to_string(s.size());
    key += ':';
    key += s;
}

// Everything that decides what a frame looks like, so equal frames share.
std::string frameKey(int w, int h, const SpriteFrame& f) {
    // The size is in device pixels, so keys hold for one scale only. The sprite's name and its ox,
    // oy stay out: sprites that differ only there share a picture.
    std::ostringstream o;
    o << w << 'x' << h;
    std::string key = o.str();
    for (const SpriteLayer& l : f.layers) {
        key += '|';
        appendField(key, l.svg);
        for (const auto& [from, to] : l.replace) {
            appendField(key, from);
            appendField(key, to);
        }
        key += '/';
        appendField(key, l.text);
        std::ostringstream t;
        t.precision(9);  // every float apart
        t << l.font << ',' << int(l.color.r) << ',' << int(l.color.g) << ',' << int(l.color.b) << ','
          << int(l.color.a) << ',' << l.tx << ',' << l.ty;
        key += t.str();
    }
    return key;
}

// Expects alpha in the top byte, as in kCanvasFormat; a single pixel of alpha 254 makes the answer
// false.
bool fullyOpaque(const SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

// Pairs apply in order, so a later one also sees what an earlier one put in. The search goes on
// behind the inserted text: "a" to "aa" turns "aba" into "aabaa" and ends. An empty `from` would
// match for ever, hence the skip.
std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [from, to] : pairs) {
        if (from.empty()) continue;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteBank& bank, std::string assetDir,
                               const std::vector<TTF_Font*>& fonts, Complaints& complaints, float scale)
    : renderer_(renderer), bank_(bank), assetDir_(std::move(assetDir)), fonts_(fonts), complaints_(complaints),
      scale_(scale) {
    index();
}

SpriteTextures::~SpriteTextures() { clear(scale_); }

// svgFiles_ is kept, as file text does not depend on the scale; the pictures are made again
// without reading the files again.
void SpriteTextures::clear(float scale) {
    for (SpriteSlot& s : slots_)
        if (s.tex) SDL_DestroyTexture(s.tex);
    slots_.clear();
    index_.clear();
    frameSlots_.clear();
    slotByKey_.clear();
    nextPreload_ = 0;
    scale_ = scale;
}

// Starts at the first sprite not yet indexed, so calling it again is cheap and picks up sprites
// added to the bank since. A sprite with frames A, B, A as the first one yields slots 0 and 1 and
// the entries 0, 1, 0; the next sprite's firstSlot is then 3.
void SpriteTextures::index() {
    for (auto id = static_cast<SpriteId>(index_.size()); id < bank_.size(); ++id) {
        const SpriteDef& def = bank_.get(id);
        const int w = toDevice(static_cast<float>(def.w), scale_), h = toDevice(static_cast<float>(def.h), scale_);
        index_.push_back({static_cast<int>(frameSlots_.size()), static_cast<int>(def.frames.size()), def.ox, def.oy});
        for (std::size_t f = 0; f < def.frames.size(); ++f) {
            std::string key = frameKey(w, h, def.frames[f]);
            auto [it, fresh] = slotByKey_.try_emplace(std::move(key), static_cast<int>(slots_.size()));
            if (fresh) {
                SpriteSlot s;
                s.sprite = id;
                s.frame = static_cast<int>(f);
                s.w = w;
                s.h = h;
                // With nothing to draw the slot is settled at once, and preload() passes it by.
                if (w <= 0 || h <= 0 || def.frames[f].layers.empty()) s.state = SpriteSlot::Failed;
                slots_.push_back(s);
            }
            frameSlots_.push_back(it->second);
        }
    }
}

SurfacePtr SpriteTextures::loadSvg(const SpriteLayer& layer, int w, int h, const std::string& spriteName) {
    const std::string path = (std::filesystem::path(assetDir_) / layer.svg).string();
    auto it = svgFiles_.find(path);
    if (it == svgFiles_.end()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        if (!in || text.str().empty()) {
            complaints_.once(path, "cannot read " + path + " (sprite " + spriteName + "); it is not drawn");
            return {nullptr, &SDL_FreeSurface};
        }
        it = svgFiles_.emplace(path, text.str()).first;
    }
    // The cache holds the text as read; replacements work on a copy, so layers that recolour one
    // file differently do not disturb each other.
    const std::string svg = layer.replace.empty() ? it->second : replaced(it->second, layer.replace);
    SurfacePtr pic = rasteriseSvg(svg, w, h, svgStrips(w, h));
    // Told once for all: with no memory to be had, every picture fails.
    if (!pic)
        complaints_.once("rasterise", "cannot rasterise " + path + " (sprite " + spriteName + "): " + IMG_GetError() +
                                          "; it and any other picture that cannot be made are not drawn");
    return pic;
}

void SpriteTextures::rasterise(SpriteSlot& slot) {
    // Set before any work, so that every early return leaves the slot Failed and preload() does
    // not try it again.
    slot.state = SpriteSlot::Failed;
    const SpriteDef& def = bank_.get(slot.sprite);
    const SpriteFrame& frame = def.frames[static_cast<std::size_t>(slot.frame)];
    SurfacePtr out{nullptr, &SDL_FreeSurface};
    for (const SpriteLayer& layer : frame.layers) {
        if (!layer.svg.empty()) {
            SurfacePtr pic = loadSvg(layer, slot.w, slot.h, def.name);
            if (!pic) return;
            // The first layer of the size is the picture so far, uncopied.
            if (!out && pic->w == slot.w && pic->h == slot.h) {
                out = std::move(pic);
                continue;
            }
            if (!out && !(out = makeSurface(slot.w, slot.h))) return;
            blendOver(out.get(), pic.get(), 0, 0);
        } else if (!layer.text.empty()) {
            if (layer.font < 0 || static_cast<std::size_t>(layer.font) >= fonts_.size()) {
                complaints_.once("font " + def.name, "sprite " + def.name + " asks for an unknown font");
                return;
            }
            const SDL_Color c{layer.color.r, layer.color.g, layer.color.b, layer.color.a};
            SurfacePtr t = toArgb(TTF_RenderUTF8_Blended(fonts_[static_cast<std::size_t>(layer.font)], layer.text.c_str(), c));
            if (!t) {
                complaints_.once("text " + def.name, "cannot render the text of sprite " + def.name + ": " + TTF_GetError());
                return;
            }
            // tx, ty is the text's centre in logical pixels: tx 50 at scale 1.5 with a text 41
            // wide gives 75 - 20.5 = 54.5, rounded to 55.
            const int dx = static_cast<int>(std::lround(layer.tx * scale_ - t->w / 2.0));
            const int dy = static_cast<int>(std::lround(layer.ty * scale_ - t->h / 2.0));
            if (!out && !(out = makeSurface(slot.w, slot.h))) return;
            blendOver(out.get(), t.get(), dx, dy);
        }
    }
    // Layers with neither SVG nor text still end in a texture, wholly transparent since a new
    // surface is zeroed.
    if (!out && !(out = makeSurface(slot.w, slot.h))) return;
    slot.tex = SDL_CreateTextureFromSurface(renderer_, out.get());
    if (slot.tex == nullptr) {
        complaints_.once("texture " + def.name, "cannot make a texture for sprite " + def.name + ": " + SDL_GetError());
        return;
    }
    slot.opaque = fullyOpaque(out.get());
    SDL_SetTextureBlendMode(slot.tex, SDL_BLENDMODE_BLEND);
    slot.blending = true;
    // The picture already has its size in device pixels, so no filtering is wanted.
    SDL_SetTextureScaleMode(slot.tex, SDL_ScaleModeNearest);
    slot.state = SpriteSlot::Ready;
}

void SpriteTextures::preload(double budgetMs, double skipArea) {
    if (budgetMs <= 0) return;
    index();
    const Uint64 start = SDL_GetPerformanceCounter();
    const double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    while (nextPreload_ < slots_.size()) {
        // Looked at only between pictures: one that has begun is finished, even past the budget.
        if (static_cast<double>(SDL_GetPerformanceCounter() - start) / ticksPerMs >= budgetMs) break;
        // The cursor also moves past slots that are skipped, so preload() does not come back to
        // them. At scale 1 a limit of 288000 pixels lets 400×300 through and leaves out 600×480,
        // which just reaches it.
        SpriteSlot& s = slots_[nextPreload_++];
        // A screen's background would hold megabytes for a screen not
        // shown; made in strips, it is ready within the frame that needs it.
        if (s.state == SpriteSlot::Pending && static_cast<double>(s.w) * s.h < skipArea) rasterise(s);
    }
}

bool SpriteTextures::made(SpriteId id, int frame) const {
    if (id < 0 || static_cast<std::size_t>(id) >= index_.size()) return false;
    const SpriteIndex& si = index_[static_cast<std::size_t>(id)];
    if (frame < 0 || frame >= si.frames) return false;
    // Failed counts as made. This does not index, so a sprite added since the last index() reads
    // as not made.
    return slots_[static_cast<std::size_t>(frameSlots_[static_cast<std::size_t>(si.firstSlot + frame)])].state !=
           SpriteSlot::Pending;
}

bool SpriteTextures::indexed(SpriteId id) {
    index();
    // The cast turns a negative id into a huge number, which fails the test too.
    return static_cast<std::size_t>(id) < index_.size();
}

}  // namespace rt
