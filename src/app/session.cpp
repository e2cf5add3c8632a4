/*
 * Fills the shared tables, then assembles a session on them: settings first, as the game refers to
 * them, and the screens last.
 */
#include "app/session.hpp"

#include "app/art.hpp"
#include "app/screens.hpp"

namespace tamberlo {

Tables::Tables() {
    art::registerSprites(sprites);
    registerSounds(sounds);
}

Session::Session(const Tables& tables, const rt::Services& services, std::unique_ptr<rt::IniStore> store)
    : settings(std::move(store)), game(settings, tables.sprites), runtime(services, tables.sprites, tables.sounds) {
    addScreens(runtime, game);
}

}  // namespace tamberlo
