/*
 * Joins one session to headless canvas, audio and platform, and times the audio by the session's
 * frame count through a pointer to this object.
 */
#include "app/headless_game.hpp"

namespace tamberlo {

HeadlessGame::HeadlessGame(std::unique_ptr<rt::IniStore> store, rt::Random& random, rt::PlatformKind platformKind,
                           rt::Canvas* drawTo)
    : canvas(tables.sprites),
      audio(tables.sounds),
      platform(platformKind),
      session(tables, {drawTo != nullptr ? drawTo : &canvas, &audio, &random, &platform}, std::move(store)) {
    audio.clock = [this] { return session.runtime.frameIndex(); };
}

}  // namespace tamberlo
