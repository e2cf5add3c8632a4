#include "app/screens.hpp"

#include "shell/button.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

void registerSounds(rt::SoundBank& bank) {
    for (int i = 0; i < kSoundCount; ++i) bank.add(soundName(static_cast<Sound>(i)));
}

void addScreens(rt::Runtime& r, Game& g) {
    auto backdrop = [&g](const char* name) {
        return [&g, name](rt::Runtime& rr) { rr.create<Decor>(g, name, 0, 0, layout::kBackLayer); };
    };
    r.addScreen(GameStart, backdrop("sTitleBack"));
    r.addScreen(ClassicRoom, backdrop("sGameBack"));
    r.addScreen(PaysRoom, backdrop("sPaysBack"));
    r.addScreen(HelpRoom, backdrop("sHelpBack"));
}

}  // namespace tamberlo
