// Drawing on SDL2: sprites rasterised from SVG and text at the output scale,
// all into one render target of 960×600 logical pixels times that scale.
//
// The calls of a frame are recorded, not drawn at once; endFrame() compares
// them with the last frame's and redraws only where the two differ, onto
// the target kept from frame to frame. A frame equal to the last one
// touches nothing. The canvas records and draws; FrameChanges finds what
// changed, SpriteTextures and TextCache keep the textures.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sdl/sdl_complaints.hpp"
#include "runtime/sdl/sdl_frame_changes.hpp"
#include "runtime/sdl/sdl_sprite_textures.hpp"
#include "runtime/sdl/sdl_pixels.hpp"
#include "runtime/sdl/sdl_text_cache.hpp"
#include "runtime/services.hpp"
#include "runtime/sprites.hpp"

namespace rt {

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

    // The next frame is drawn whole, whatever the last one was.
    void invalidate() { changes_.invalidate(); }
    // A new output scale, between frames: the target, the sprites and the
    // fonts are made again at it (sprites as they are next needed); the
    // next frame is drawn whole. False with a reason when the target
    // cannot be made.
    bool setScale(float scale, std::string& error);

    // What the last endFrame() did to the target.
    using Redraw = FrameChanges::Redraw;
    Redraw lastRedraw() const { return changes_.lastRedraw(); }
    // The device-pixel rectangles it redrew (the whole target for Whole).
    const std::vector<SDL_Rect>& lastDamage() const { return changes_.damage(); }
    // Frames begun so far.
    std::uint64_t frames() const { return frameNo_; }

    // Rasterises sprites not yet made, for at most about budgetMs; those of
    // at least kScreenShare of the target wait for their first draw.
    void preload(double budgetMs) { sprites_.preload(budgetMs, kScreenShare * targetW_ * targetH_); }
    bool allPreloaded() const { return sprites_.allPreloaded(); }
    static constexpr double kScreenShare = 0.5;
    // Whether a sprite frame has been rasterised (or tried).
    bool spriteMade(SpriteId id, int frame) const { return sprites_.made(id, frame); }

    float scale() const { return scale_; }
    SDL_Texture* target() const { return target_; }
    int targetWidth() const { return targetW_; }
    int targetHeight() const { return targetH_; }
    // The texture of a sprite frame, made on first use; null when it
    // cannot be made.
    SDL_Texture* spriteTexture(SpriteId id, int frame);
    // The cached texture of one line of text; null for an empty line.
    SDL_Texture* textTexture(std::string_view line, int font, Color c);
    float lineHeight(int font) const;  // logical pixels
    // The text lines of the last finished frame.
    const std::vector<TextRect>& textRects() const { return lastTexts_; }

    void setTextCacheCapacity(std::size_t n) { textCache_.setCapacity(n); }
    std::size_t textCacheSize() const { return textCache_.size(); }
    std::size_t textRenders() const { return textCache_.renders(); }

    // A copy of the render target (ARGB8888), or null with a reason.
    SurfacePtr capture(std::string& error) const;

private:
    CachedText* cachedLine(std::string_view line, int font, Color c);
    void render();
    void redraw(const SDL_Rect& area, bool clip);
    void issue(const DrawCall& c);

    SDL_Renderer* renderer_;
    float scale_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;

    std::vector<TTF_Font*> fonts_;
    std::vector<int> fontSizes_;  // logical pixels
    std::vector<int> lineSkip_;   // device pixels
    Complaints complaints_;
    SpriteTextures sprites_;
    TextCache textCache_;
    FrameChanges changes_;

    std::uint64_t frameNo_ = 0;
    bool inFrame_ = false;
    std::vector<TextRect> texts_, lastTexts_;
    std::size_t nTexts_ = 0;  // of texts_ used by the open frame
};

}  // namespace rt
