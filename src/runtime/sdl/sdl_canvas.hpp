// Drawing on SDL2: sprites rasterised from SVG and text at the output scale,
// all into one render target of 960×600 logical pixels times that scale.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/services.hpp"
#include "runtime/sprites.hpp"

namespace rt {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// One line of text as it was drawn, in logical pixels: the width of the
// rendered line and the height of its line box.
struct TextRect {
    std::string text;
    Rect rect;
    int font = 0;
};

class SdlCanvas final : public Canvas {
public:
    // The renderer, the sprite table and the asset folder must outlive it.
    SdlCanvas(SDL_Renderer* renderer, const SpriteBank& bank, std::string assetDir, float scale);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    // False, naming the file and its Debian package, when one is missing.
    static bool fontsPresent(const std::string& fontDir, const std::vector<FontDef>& fonts, std::string& error);
    // Both needed before the first frame; false with a one-line reason.
    bool openFonts(const std::string& fontDir, const std::vector<FontDef>& fonts, std::string& error);
    bool createTarget(std::string& error);

    void beginFrame() override;
    void sprite(SpriteId id, int frame, float x, float y, float alpha = 1.0f) override;
    void fillRect(const Rect& r, Color c) override;
    void line(float x1, float y1, float x2, float y2, Color c, float width = 1.0f) override;
    void text(std::string_view s, float x, float y, int font, Color c, Align align) override;
    void endFrame() override;

    // Rasterises sprites not yet made, for at most about budgetMs.
    void preload(double budgetMs);
    bool allPreloaded() const { return nextPreload_ >= slots_.size(); }

    float scale() const { return scale_; }
    SDL_Texture* target() const { return target_; }
    // The texture of a sprite frame, made on first use; null when it
    // cannot be made.
    SDL_Texture* spriteTexture(SpriteId id, int frame);
    // The cached texture of one line of text; null for an empty line.
    SDL_Texture* textTexture(std::string_view line, int font, Color c);
    float lineHeight(int font) const;  // logical pixels
    // The text lines of the last finished frame.
    const std::vector<TextRect>& textRects() const { return lastTexts_; }

    void setTextCacheCapacity(std::size_t n);
    std::size_t textCacheSize() const { return lru_.size(); }
    std::size_t textRenders() const { return textRenders_; }

    // A copy of the render target (ARGB8888), or null with a reason.
    SurfacePtr capture(std::string& error) const;

private:
    struct Slot {
        SpriteId sprite = kNoSprite;  // the first frame that asked for it
        int frame = 0;
        int w = 0, h = 0;  // device pixels
        SDL_Texture* tex = nullptr;
        std::uint8_t alpha = 255;
        enum State : std::uint8_t { Pending, Ready, Failed } state = Pending;
    };
    struct CachedText {
        std::string key;
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
    };

    void indexSprites();
    Slot* readySlot(SpriteId id, int frame);
    void rasterise(Slot& slot);
    SurfacePtr loadSvg(const SpriteLayer& layer, int w, int h, const std::string& spriteName);
    const CachedText* cachedLine(std::string_view line, int font, Color c);
    void complainOnce(const std::string& what, const std::string& message);

    SDL_Renderer* renderer_;
    const SpriteBank& bank_;
    std::string assetDir_;
    float scale_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;

    std::vector<TTF_Font*> fonts_;
    std::vector<int> lineSkip_;  // device pixels

    std::vector<Slot> slots_;
    std::vector<std::vector<int>> frameSlots_;  // [sprite][frame] -> slot
    std::unordered_map<std::string, int> slotByKey_;
    std::unordered_map<std::string, std::string> svgFiles_;  // path -> contents
    std::size_t nextPreload_ = 0;

    std::list<CachedText> lru_;  // most recently used first
    std::unordered_map<std::string_view, std::list<CachedText>::iterator> byKey_;
    std::size_t textCapacity_ = 4096;
    std::size_t textRenders_ = 0;
    std::string scratch_;

    std::vector<TextRect> texts_, lastTexts_;
    std::set<std::string> complained_;
};

}  // namespace rt
