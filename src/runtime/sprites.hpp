// Sprite and font definitions: what the game asks the back ends to make.
// A sprite frame is a stack of layers (SVG pictures and text) that the SDL
// back end rasterises once, at the output scale; the headless back end only
// keeps the sizes.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/types.hpp"

namespace rt {

struct SpriteLayer {
    // An SVG file under the assets folder, with text replacements applied
    // before rasterising (a template can serve many sprites)...
    std::string svg;
    std::vector<std::pair<std::string, std::string>> replace;
    // ...or a line of text, centred on (tx, ty) in the sprite's own pixels.
    std::string text;
    int font = 0;
    Color color{};
    float tx = 0, ty = 0;
};

struct SpriteFrame {
    std::vector<SpriteLayer> layers;
};

struct SpriteDef {
    std::string name;
    int w = 0, h = 0;          // logical pixels
    float ox = 0, oy = 0;      // origin inside the sprite: the instance position
    std::vector<SpriteFrame> frames;
};

struct FontDef {
    std::string file;  // a file name under the font folder
    int size = 12;     // logical pixels
};

inline SpriteLayer svgLayer(std::string file, std::vector<std::pair<std::string, std::string>> replace = {}) {
    SpriteLayer l;
    l.svg = std::move(file);
    l.replace = std::move(replace);
    return l;
}

inline SpriteLayer textLayer(std::string text, int font, Color c, float tx, float ty) {
    SpriteLayer l;
    l.text = std::move(text);
    l.font = font;
    l.color = c;
    l.tx = tx;
    l.ty = ty;
    return l;
}

inline SpriteDef spriteDef(std::string name, int w, int h, float ox, float oy, std::vector<SpriteFrame> frames) {
    SpriteDef d;
    d.name = std::move(name);
    d.w = w;
    d.h = h;
    d.ox = ox;
    d.oy = oy;
    d.frames = std::move(frames);
    return d;
}

// Sprite table: ids are indices, looked up by name once at start-up.
class SpriteBank {
public:
    SpriteId add(SpriteDef def);
    SpriteId find(const std::string& name) const;  // kNoSprite when unknown
    const SpriteDef& get(SpriteId id) const { return defs_.at(static_cast<std::size_t>(id)); }
    int frameCount(SpriteId id) const;
    int size() const { return static_cast<int>(defs_.size()); }
    const std::vector<SpriteDef>& all() const { return defs_; }

private:
    std::vector<SpriteDef> defs_;
    std::unordered_map<std::string, SpriteId> byName_;
};

// Sound table: names for the log and the back ends.
class SoundBank {
public:
    SoundId add(std::string name);
    SoundId find(const std::string& name) const;
    const std::string& name(SoundId id) const { return names_.at(static_cast<std::size_t>(id)); }
    int size() const { return static_cast<int>(names_.size()); }

private:
    std::vector<std::string> names_;
};

}  // namespace rt
