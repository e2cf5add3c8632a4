// What every object of the game reaches: the records, the settings file,
// the sprite names and the web addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/runtime.hpp"
#include "shell/kinds.hpp"
#include "shell/settings.hpp"
#include "shell/state.hpp"

namespace tamberlo {

// Web addresses, all in one place. Placeholders under the reserved
// example.com domain until the real pages exist.
struct Links {
    std::string website = "https://tamberlo.example.com/";
    std::string android = "https://play.example.com/store/apps/details?id=com.example.tamberlo";
    std::string ios = "https://apps.example.com/app/tamberlo";
    std::string windowsPhone = "https://phone.example.com/store/app/tamberlo";
    std::string windowsStore = "https://store.example.com/app/tamberlo";
};

struct Game {
    Game(Settings& settings, const rt::SpriteBank& sprites_) : sprites(sprites_), settings_(&settings) {}
    GameState s;
    const rt::SpriteBank& sprites;
    Links links;
    // Where the random source's seed comes from: the clock, or a test's.
    std::function<std::uint64_t()> seed = &rt::Mt64Random::clockSeed;

    // Looks a sprite up by name; an unknown name is a programming error.
    rt::SpriteId sprite(const std::string& name) const;

    // Saving is a change: a const Game only reads the settings.
    Settings& settings() { return *settings_; }
    const Settings& settings() const { return *settings_; }

private:
    Settings* settings_;
};

// Base of every object of the game.
// Draw handlers and other const members reach the game only to read it.
class GameObject : public rt::Instance {
public:
    GameObject(rt::Runtime& r, Game& game, rt::KindId kind) : rt::Instance(r, kind), game_(&game) {}

protected:
    Game& game() { return *game_; }
    const Game& game() const { return *game_; }
    GameState& s() { return game_->s; }
    const GameState& s() const { return game_->s; }
    void play(Sound snd) { runtime().audio().play(snd); }
    void useSprite(const std::string& name) { setSprite(game_->sprite(name)); }
    // A press and overlap area the size of the sprite, around its origin.
    void boxFromSprite();

private:
    Game* game_;
};

}  // namespace tamberlo
