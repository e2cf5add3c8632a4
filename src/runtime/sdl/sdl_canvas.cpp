#include "runtime/sdl/sdl_canvas.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rt {

namespace {

constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

int toDevice(float v, float s) { return static_cast<int>(std::lround(v * s)); }

SurfacePtr makeSurface(int w, int h) {
    return {SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kFormat), &SDL_FreeSurface};
}

SurfacePtr toArgb(SDL_Surface* s) {
    if (s == nullptr) return {nullptr, &SDL_FreeSurface};
    if (s->format->format == kFormat) return {s, &SDL_FreeSurface};
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, kFormat, 0);
    SDL_FreeSurface(s);
    return {c, &SDL_FreeSurface};
}

// Porter-Duff "over" on straight (not premultiplied) alpha. SDL's own
// surface blend ignores the destination's alpha, which darkens the soft
// edges of a layer laid on a transparent one.
void blendOver(SDL_Surface* dst, SDL_Surface* src, int dx, int dy) {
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

void appendField(std::string& key, std::string_view s) {
    key += std::to_string(s.size());
    key += ':';
    key += s;
}

// Everything that decides what a frame looks like, so equal frames share.
std::string frameKey(int w, int h, const SpriteFrame& f) {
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

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [from, to] : pairs) {
        if (from.empty()) continue;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, const SpriteBank& bank, std::string assetDir, float scale)
    : renderer_(renderer), bank_(bank), assetDir_(std::move(assetDir)), scale_(scale > 0 ? scale : 1.0f) {
    indexSprites();
}

SdlCanvas::~SdlCanvas() {
    for (Slot& s : slots_)
        if (s.tex) SDL_DestroyTexture(s.tex);
    for (CachedText& t : lru_) SDL_DestroyTexture(t.tex);
    for (TTF_Font* f : fonts_) TTF_CloseFont(f);
    if (target_) SDL_DestroyTexture(target_);
}

bool SdlCanvas::fontsPresent(const std::string& fontDir, const std::vector<FontDef>& fonts, std::string& error) {
    for (const FontDef& def : fonts) {
        const std::string path = (std::filesystem::path(fontDir) / def.file).string();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            error = "font file not found: " + path + " (install the Debian package fonts-dejavu-core)";
            return false;
        }
    }
    return true;
}

bool SdlCanvas::openFonts(const std::string& fontDir, const std::vector<FontDef>& fonts, std::string& error) {
    if (!fontsPresent(fontDir, fonts, error)) return false;
    for (const FontDef& def : fonts) {
        const std::string path = (std::filesystem::path(fontDir) / def.file).string();
        TTF_Font* f = TTF_OpenFont(path.c_str(), std::max(1, toDevice(static_cast<float>(def.size), scale_)));
        if (f == nullptr) {
            error = "cannot open font " + path + ": " + TTF_GetError();
            return false;
        }
        fonts_.push_back(f);
        lineSkip_.push_back(TTF_FontLineSkip(f));
    }
    return true;
}

bool SdlCanvas::createTarget(std::string& error) {
    if (!SDL_RenderTargetSupported(renderer_)) {
        error = "the renderer cannot draw into textures";
        return false;
    }
    targetW_ = toDevice(kScreenW, scale_);
    targetH_ = toDevice(kScreenH, scale_);
    target_ = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_TARGET, targetW_, targetH_);
    if (target_ == nullptr) {
        error = std::string("cannot make the render target: ") + SDL_GetError();
        return false;
    }
    // Copied as it is; only a resized window scales it.
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    return true;
}

void SdlCanvas::indexSprites() {
    for (auto id = static_cast<SpriteId>(frameSlots_.size()); id < bank_.size(); ++id) {
        const SpriteDef& def = bank_.get(id);
        const int w = toDevice(static_cast<float>(def.w), scale_), h = toDevice(static_cast<float>(def.h), scale_);
        std::vector<int> frames;
        frames.reserve(def.frames.size());
        for (std::size_t f = 0; f < def.frames.size(); ++f) {
            std::string key = frameKey(w, h, def.frames[f]);
            auto [it, fresh] = slotByKey_.try_emplace(std::move(key), static_cast<int>(slots_.size()));
            if (fresh) {
                Slot s;
                s.sprite = id;
                s.frame = static_cast<int>(f);
                s.w = w;
                s.h = h;
                if (w <= 0 || h <= 0 || def.frames[f].layers.empty()) s.state = Slot::Failed;
                slots_.push_back(s);
            }
            frames.push_back(it->second);
        }
        frameSlots_.push_back(std::move(frames));
    }
}

void SdlCanvas::complainOnce(const std::string& what, const std::string& message) {
    if (complained_.insert(what).second) std::fprintf(stderr, "tamberlo: %s\n", message.c_str());
}

SurfacePtr SdlCanvas::loadSvg(const SpriteLayer& layer, int w, int h, const std::string& spriteName) {
    const std::string path = (std::filesystem::path(assetDir_) / layer.svg).string();
    auto it = svgFiles_.find(path);
    if (it == svgFiles_.end()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        if (!in || text.str().empty()) {
            complainOnce(path, "cannot read " + path + " (sprite " + spriteName + "); it is not drawn");
            return {nullptr, &SDL_FreeSurface};
        }
        it = svgFiles_.emplace(path, text.str()).first;
    }
    const std::string svg = layer.replace.empty() ? it->second : replaced(it->second, layer.replace);
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SurfacePtr pic = toArgb(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    if (!pic) complainOnce(path + "\n" + spriteName, "cannot rasterise " + path + " (sprite " + spriteName + "): " + IMG_GetError());
    return pic;
}

void SdlCanvas::rasterise(Slot& slot) {
    slot.state = Slot::Failed;
    const SpriteDef& def = bank_.get(slot.sprite);
    const SpriteFrame& frame = def.frames[static_cast<std::size_t>(slot.frame)];
    SurfacePtr out = makeSurface(slot.w, slot.h);
    if (!out) return;
    for (const SpriteLayer& layer : frame.layers) {
        if (!layer.svg.empty()) {
            SurfacePtr pic = loadSvg(layer, slot.w, slot.h, def.name);
            if (!pic) return;
            blendOver(out.get(), pic.get(), 0, 0);
        } else if (!layer.text.empty()) {
            if (layer.font < 0 || static_cast<std::size_t>(layer.font) >= fonts_.size()) {
                complainOnce("font " + def.name, "sprite " + def.name + " asks for an unknown font");
                return;
            }
            const SDL_Color c{layer.color.r, layer.color.g, layer.color.b, layer.color.a};
            SurfacePtr t = toArgb(TTF_RenderUTF8_Blended(fonts_[static_cast<std::size_t>(layer.font)], layer.text.c_str(), c));
            if (!t) {
                complainOnce("text " + def.name, "cannot render the text of sprite " + def.name + ": " + TTF_GetError());
                return;
            }
            const int dx = static_cast<int>(std::lround(layer.tx * scale_ - t->w / 2.0));
            const int dy = static_cast<int>(std::lround(layer.ty * scale_ - t->h / 2.0));
            blendOver(out.get(), t.get(), dx, dy);
        }
    }
    slot.tex = SDL_CreateTextureFromSurface(renderer_, out.get());
    if (slot.tex == nullptr) {
        complainOnce("texture " + def.name, "cannot make a texture for sprite " + def.name + ": " + SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(slot.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(slot.tex, SDL_ScaleModeNearest);
    slot.state = Slot::Ready;
}

void SdlCanvas::preload(double budgetMs) {
    if (budgetMs <= 0) return;
    if (frameSlots_.size() < static_cast<std::size_t>(bank_.size())) indexSprites();
    const Uint64 start = SDL_GetPerformanceCounter();
    const double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    while (nextPreload_ < slots_.size()) {
        if (static_cast<double>(SDL_GetPerformanceCounter() - start) / ticksPerMs >= budgetMs) break;
        Slot& s = slots_[nextPreload_++];
        if (s.state == Slot::Pending) rasterise(s);
    }
}

SdlCanvas::Slot* SdlCanvas::readySlot(SpriteId id, int frame) {
    if (id < 0) return nullptr;
    if (static_cast<std::size_t>(id) >= frameSlots_.size()) {
        indexSprites();
        if (static_cast<std::size_t>(id) >= frameSlots_.size()) return nullptr;
    }
    const std::vector<int>& frames = frameSlots_[static_cast<std::size_t>(id)];
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames.size()) return nullptr;
    Slot& s = slots_[static_cast<std::size_t>(frames[static_cast<std::size_t>(frame)])];
    if (s.state == Slot::Pending) rasterise(s);
    return s.tex ? &s : nullptr;
}

SDL_Texture* SdlCanvas::spriteTexture(SpriteId id, int frame) {
    Slot* s = readySlot(id, frame);
    return s ? s->tex : nullptr;
}

void SdlCanvas::beginFrame() {
    SDL_SetRenderTarget(renderer_, target_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    texts_.clear();
}

void SdlCanvas::endFrame() { std::swap(texts_, lastTexts_); }

void SdlCanvas::sprite(SpriteId id, int frame, float x, float y, float alpha) {
    Slot* slot = readySlot(id, frame);
    if (slot == nullptr) return;
    Slot& s = *slot;
    const auto a = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    if (a == 0) return;
    // Frames share textures, so only touch the modulation when it changes.
    if (a != s.alpha) {
        SDL_SetTextureAlphaMod(s.tex, a);
        s.alpha = a;
    }
    const SpriteDef& def = bank_.get(id);
    // Whole device pixels: the texture was made at this size, copy it 1:1.
    const SDL_Rect dst{toDevice(x - def.ox, scale_), toDevice(y - def.oy, scale_), s.w, s.h};
    SDL_RenderCopy(renderer_, s.tex, nullptr, &dst);
}

void SdlCanvas::fillRect(const Rect& r, Color c) {
    if (r.empty() || c.a == 0) return;
    // Round the edges, not the size, so that boxes side by side leave no gap.
    const int x0 = toDevice(r.x, scale_), y0 = toDevice(r.y, scale_);
    const SDL_Rect d{x0, y0, toDevice(r.x + r.w, scale_) - x0, toDevice(r.y + r.h, scale_) - y0};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer_, &d);
}

void SdlCanvas::line(float x1, float y1, float x2, float y2, Color c, float width) {
    if (c.a == 0) return;
    const float ax = x1 * scale_, ay = y1 * scale_, bx = x2 * scale_, by = y2 * scale_;
    const float w = width * scale_;
    const float dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    if (w <= 1.0f || len == 0.0f) {
        SDL_RenderDrawLineF(renderer_, ax, ay, bx, by);
        return;
    }
    // A quad as wide as the line, centred on it.
    const float nx = -dy / len * w / 2, ny = dx / len * w / 2;
    const SDL_Color col{c.r, c.g, c.b, c.a};
    const SDL_Vertex v[4] = {{{ax + nx, ay + ny}, col, {0, 0}},
                             {{bx + nx, by + ny}, col, {0, 0}},
                             {{bx - nx, by - ny}, col, {0, 0}},
                             {{ax - nx, ay - ny}, col, {0, 0}}};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, v, 4, kIdx, 6);
}

const SdlCanvas::CachedText* SdlCanvas::cachedLine(std::string_view line, int font, Color c) {
    if (line.empty() || font < 0 || static_cast<std::size_t>(font) >= fonts_.size()) return nullptr;
    scratch_.clear();
    scratch_.append(reinterpret_cast<const char*>(&font), sizeof font);
    const char rgba[4] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b), static_cast<char>(c.a)};
    scratch_.append(rgba, 4);
    scratch_.append(line);
    if (auto it = byKey_.find(std::string_view(scratch_)); it != byKey_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return &*it->second;
    }
    const std::string z(line);
    const SDL_Color col{c.r, c.g, c.b, c.a};
    SDL_Surface* surf = TTF_RenderUTF8_Blended(fonts_[static_cast<std::size_t>(font)], z.c_str(), col);
    if (surf == nullptr) {
        complainOnce("line " + z, "cannot render \"" + z + "\": " + TTF_GetError());
        return nullptr;
    }
    ++textRenders_;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surf);
    const int w = surf->w, h = surf->h;
    SDL_FreeSurface(surf);
    if (tex == nullptr) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    lru_.push_front({scratch_, tex, w, h});
    byKey_.emplace(std::string_view(lru_.front().key), lru_.begin());
    while (lru_.size() > textCapacity_) {
        byKey_.erase(std::string_view(lru_.back().key));
        SDL_DestroyTexture(lru_.back().tex);
        lru_.pop_back();
    }
    return lru_.empty() ? nullptr : &lru_.front();
}

void SdlCanvas::setTextCacheCapacity(std::size_t n) {
    textCapacity_ = std::max<std::size_t>(1, n);
    while (lru_.size() > textCapacity_) {
        byKey_.erase(std::string_view(lru_.back().key));
        SDL_DestroyTexture(lru_.back().tex);
        lru_.pop_back();
    }
}

SDL_Texture* SdlCanvas::textTexture(std::string_view line, int font, Color c) {
    const CachedText* t = cachedLine(line, font, c);
    return t ? t->tex : nullptr;
}

float SdlCanvas::lineHeight(int font) const {
    if (font < 0 || static_cast<std::size_t>(font) >= lineSkip_.size()) return 0;
    return static_cast<float>(lineSkip_[static_cast<std::size_t>(font)]) / scale_;
}

void SdlCanvas::text(std::string_view s, float x, float y, int font, Color c, Align align) {
    if (font < 0 || static_cast<std::size_t>(font) >= fonts_.size() || c.a == 0) return;
    const int skip = lineSkip_[static_cast<std::size_t>(font)];
    const int left = toDevice(x, scale_);
    int top = toDevice(y, scale_);
    for (std::size_t start = 0;; top += skip) {
        const std::size_t end = s.find('#', start);
        const std::string_view ln = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (const CachedText* t = cachedLine(ln, font, c)) {
            // Whole device pixels keep the glyphs as sharp as they were made.
            int dx = left;
            if (align == Align::Center) dx = left - t->w / 2;
            if (align == Align::Right) dx = left - t->w;
            const SDL_Rect dst{dx, top, t->w, t->h};
            SDL_RenderCopy(renderer_, t->tex, nullptr, &dst);
            texts_.push_back({std::string(ln),
                              {static_cast<float>(dx) / scale_, static_cast<float>(top) / scale_,
                               static_cast<float>(t->w) / scale_, static_cast<float>(skip) / scale_},
                              font});
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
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
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, kFormat, out->pixels, out->pitch);
    SDL_SetRenderTarget(renderer_, before);
    if (rc != 0) {
        error = std::string("cannot read the frame: ") + SDL_GetError();
        return {nullptr, &SDL_FreeSurface};
    }
    return out;
}

}  // namespace rt
