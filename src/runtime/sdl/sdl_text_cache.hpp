// Lines of text rendered once and kept as textures: the least recently
// used go first once there are more than the capacity, but never a line
// the open frame has drawn, for the canvas draws a frame's calls at its end.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/sdl/sdl_complaints.hpp"
#include "runtime/types.hpp"

namespace rt {

struct CachedText {
    std::string key;  // font, colour, then the line
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::uint64_t serial = 0;  // never reused, unlike the texture's address
    std::uint64_t usedIn = 0;  // the last frame that drew it
    std::list<CachedText>::iterator self;
    int font = 0;
    Color color;
    std::string_view line() const { return std::string_view(key).substr(kLineAt); }
    static constexpr std::size_t kLineAt = sizeof(int) + 4;
};

class TextCache {
public:
    // The renderer, the fonts and the complaints must outlive it.
    TextCache(SDL_Renderer* renderer, const std::vector<TTF_Font*>& fonts, Complaints& complaints);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Lines used between the two stay until the frame's end; frames
    // count from 1.
    void beginFrame(std::uint64_t frame) { frame_ = frame; }
    void endFrame();

    // The line in that font and colour, rendered on first use; null for an
    // empty line, an unknown font or a line that cannot be made. `last`,
    // the line the last frame drew at the same place in its calls, is
    // taken without a look-up when it is the one.
    CachedText* get(std::string_view line, int font, Color c, CachedText* last = nullptr) {
        // Most lines of a frame are the last frame's at the same place in
        // its list: found so, they need no key and no hash.
        if (last != nullptr && !evicted_ && last->font == font && last->color == c && last->line() == line) {
            lru_.splice(lru_.begin(), lru_, last->self);
            last->usedIn = frame_;
            return last;
        }
        return find(line, font, c);
    }
    // Every line goes (a new scale).
    void clear();

    void setCapacity(std::size_t n);
    std::size_t size() const { return lru_.size(); }
    std::size_t renders() const { return renders_; }

private:
    CachedText* find(std::string_view line, int font, Color c);
    void trim();

    SDL_Renderer* renderer_;
    const std::vector<TTF_Font*>& fonts_;
    Complaints& complaints_;
    std::list<CachedText> lru_;  // most recently used first
    std::unordered_map<std::string_view, std::list<CachedText>::iterator> byKey_;
    std::size_t capacity_ = 4096;
    std::size_t renders_ = 0;
    std::uint64_t serial_ = 0;
    std::uint64_t frame_ = 0;  // the open frame, 0 between frames
    bool evicted_ = false;     // since the last frame ended: its lines may be gone
    std::string scratch_;
};

}  // namespace rt
