/*
 * Keeps rendered lines in a list ordered by use, with a hash map from key to list node beside it.
 * A hit moves its node to the front, a miss renders a new one there, and trim() takes from the
 * back. The map's keys are views into the nodes' own strings, so a node must leave the map before
 * it leaves the list.
 */
#include "runtime/sdl/sdl_text_cache.hpp"

#include <algorithm>

namespace rt {

TextCache::TextCache(SDL_Renderer* renderer, const std::vector<TTF_Font*>& fonts, Complaints& complaints)
    : renderer_(renderer), fonts_(fonts), complaints_(complaints) {}

TextCache::~TextCache() { clear(); }

void TextCache::clear() {
    for (CachedText& t : lru_) SDL_DestroyTexture(t.tex);
    lru_.clear();
    byKey_.clear();
    evicted_ = true;
}

void TextCache::endFrame() {
    // Lowered before trim(), which raises it again if it drops a line that get() might still be
    // handed as `last`.
    evicted_ = false;
    frame_ = 0;
    trim();  // lines the frame kept past the cache's size
}

CachedText* TextCache::find(std::string_view line, int font, Color c) {
    if (line.empty() || font < 0 || static_cast<std::size_t>(font) >= fonts_.size()) return nullptr;
    scratch_.clear();
    scratch_.append(reinterpret_cast<const char*>(&font), sizeof font);
    const char rgba[4] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b), static_cast<char>(c.a)};
    scratch_.append(rgba, 4);
    scratch_.append(line);
    if (auto it = byKey_.find(std::string_view(scratch_)); it != byKey_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        if (frame_ != 0) it->second->usedIn = frame_;
        return &*it->second;
    }
    const std::string z(line);
    const SDL_Color col{c.r, c.g, c.b, c.a};
    SDL_Surface* surf = TTF_RenderUTF8_Blended(fonts_[static_cast<std::size_t>(font)], z.c_str(), col);
    if (surf == nullptr) {
        complaints_.once("line " + z, "cannot render \"" + z + "\": " + TTF_GetError());
        return nullptr;
    }
    ++renders_;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surf);
    const int w = surf->w, h = surf->h;
    SDL_FreeSurface(surf);
    if (tex == nullptr) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    lru_.push_front({scratch_, tex, w, h, ++serial_, frame_, {}, font, c});
    lru_.front().self = lru_.begin();
    // Keyed by the node's string, not scratch_, which the next look-up overwrites.
    byKey_.emplace(std::string_view(lru_.front().key), lru_.begin());
    trim();
    return &lru_.front();
}

void TextCache::trim() {
    // Each use moves a line to the front, so once the last one belongs to the open frame, so do
    // all before it.
    while (lru_.size() > capacity_) {
        // The open frame draws its lines at its end: they stay until then.
        if (frame_ != 0 && lru_.back().usedIn == frame_) break;
        byKey_.erase(std::string_view(lru_.back().key));
        SDL_DestroyTexture(lru_.back().tex);
        lru_.pop_back();
        evicted_ = true;
    }
}

void TextCache::setCapacity(std::size_t n) {
    // At least one, so that find() does not trim away the line it is about to return.
    capacity_ = std::max<std::size_t>(1, n);
    trim();
}

}  // namespace rt
