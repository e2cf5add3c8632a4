#include "app/headless_game.hpp"

#include "app/art.hpp"
#include "app/screens.hpp"

namespace tamberlo {

namespace {

rt::SpriteBank spriteTable() {
    rt::SpriteBank bank;
    art::registerSprites(bank);
    return bank;
}

rt::SoundBank soundTable() {
    rt::SoundBank bank;
    registerSounds(bank);
    return bank;
}

}  // namespace

HeadlessGame::HeadlessGame(std::unique_ptr<rt::IniStore> store, rt::Random& random, rt::PlatformKind platformKind,
                           rt::Canvas* drawTo)
    : sprites(spriteTable()),
      sounds(soundTable()),
      settings(std::move(store)),
      game(settings, sprites),
      canvas(sprites),
      audio(sounds),
      platform(platformKind),
      runtime({drawTo != nullptr ? drawTo : &canvas, &audio, &random, &platform}, sprites, sounds) {
    audio.clock = [this] { return runtime.frameIndex(); };
    addScreens(runtime, game);
}

HeadlessGame::~HeadlessGame() = default;

}  // namespace tamberlo
