// The textures of the sprite bank's frames at one output scale. Frames
// that look alike (same size, layers and colours) share one texture; each
// is rasterised from its SVG layers and text on its first draw, or ahead
// of it by preload().
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/sdl/sdl_complaints.hpp"
#include "runtime/sdl/sdl_svg.hpp"
#include "runtime/sprites.hpp"

namespace rt {

// One texture, shared by the frames that look alike.
struct SpriteSlot {
    SpriteId sprite = kNoSprite;  // the first frame that asked for it
    int frame = 0;
    int w = 0, h = 0;  // device pixels
    SDL_Texture* tex = nullptr;
    std::uint8_t alpha = 255;
    bool opaque = false;    // every pixel fully covers: copied without blending
    bool blending = true;   // the texture's blend mode now
    enum State : std::uint8_t { Pending, Ready, Failed } state = Pending;
};

class SpriteTextures {
public:
    // All but the scale must outlive it; the fonts are for text layers.
    SpriteTextures(SDL_Renderer* renderer, const SpriteBank& bank, std::string assetDir,
                   const std::vector<TTF_Font*>& fonts, Complaints& complaints, float scale);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // Every texture goes; from now on they are made at the new scale.
    void clear(float scale);
    // Takes in the sprites added to the bank since.
    void index();

    // The slot of a sprite frame with its texture, made on first use; null
    // for an unknown frame or one that cannot be made. Here, not in the
    // .cpp: it runs for every sprite of every frame.
    SpriteSlot* ready(SpriteId id, int frame) {
        if (id < 0 || (static_cast<std::size_t>(id) >= index_.size() && !indexed(id))) return nullptr;
        const SpriteIndex& si = index_[static_cast<std::size_t>(id)];
        if (frame < 0 || frame >= si.frames) return nullptr;
        SpriteSlot& s = slots_[static_cast<std::size_t>(frameSlots_[static_cast<std::size_t>(si.firstSlot + frame)])];
        if (s.state == SpriteSlot::Pending) rasterise(s);
        return s.tex ? &s : nullptr;
    }
    // The origin of a sprite ready() found, in logical pixels.
    float originX(SpriteId id) const { return index_[static_cast<std::size_t>(id)].ox; }
    float originY(SpriteId id) const { return index_[static_cast<std::size_t>(id)].oy; }
    // Slots by number, as the recorded calls keep them.
    SpriteSlot& slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
    int slotNumber(const SpriteSlot& s) const { return static_cast<int>(&s - slots_.data()); }
    // Whether a sprite frame has been rasterised (or tried).
    bool made(SpriteId id, int frame) const;

    // Rasterises slots not yet made, for at most about budgetMs; those of
    // at least `skipArea` device pixels wait for their first draw.
    void preload(double budgetMs, double skipArea);
    bool allPreloaded() const { return nextPreload_ >= slots_.size(); }

private:
    bool indexed(SpriteId id);  // after index(): whether the bank has it
    void rasterise(SpriteSlot& slot);
    SurfacePtr loadSvg(const SpriteLayer& layer, int w, int h, const std::string& spriteName);

    SDL_Renderer* renderer_;
    const SpriteBank& bank_;
    std::string assetDir_;
    const std::vector<TTF_Font*>& fonts_;
    Complaints& complaints_;
    float scale_;

    std::vector<SpriteSlot> slots_;
    struct SpriteIndex {
        int firstSlot = 0;  // in frameSlots_
        int frames = 0;
        float ox = 0, oy = 0;
    };
    std::vector<SpriteIndex> index_;   // by sprite id
    std::vector<int> frameSlots_;      // [firstSlot + frame] -> slot
    std::unordered_map<std::string, int> slotByKey_;
    std::unordered_map<std::string, std::string> svgFiles_;  // path -> contents
    std::size_t nextPreload_ = 0;
};

}  // namespace rt
