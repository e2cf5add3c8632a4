// The game on the SDL back end: its folders, fonts and sounds, and the wiring.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/art.hpp"
#include "app/locate.hpp"
#include "app/session.hpp"
#include "app/sounds.hpp"
#include "runtime/say.hpp"
#include "runtime/sdl/sdl_app.hpp"
#include "shell/kinds.hpp"

namespace tamberlo {

inline constexpr const char* kWindowTitle = "Tamberlo";

// The game's options with its assets in `assetDir` and its fonts found by
// name; TAMBERLO_FONT_DIR in the environment sets the one folder to take
// the fonts from.
inline rt::SdlOptions sdlOptions(std::string title, std::string assetDir) {
    rt::SdlOptions opt;
    opt.title = std::move(title);
    opt.assetDir = std::move(assetDir);
    if (!opt.assetDir.empty()) opt.iconSvg = opt.assetDir + "/" + kIconFile;
    if (const char* dir = std::getenv("TAMBERLO_FONT_DIR"); dir != nullptr && dir[0] != '\0') {
        opt.fontDir = dir;
        opt.fonts = art::fonts();
    } else {
        opt.fontDir = TAMBERLO_FONT_DIR;
        opt.fonts = locateFonts(art::fonts(), TAMBERLO_FONT_DIR);
    }
    return opt;
}

// The same with the assets where findAssetDir finds them, unchecked: for
// tests and benchmarks, which run from the build tree.
inline rt::SdlOptions sdlOptions(std::string title) {
    std::string error;
    return sdlOptions(std::move(title), findAssetDir(assetPlaces(), {}, error));
}

// Hands the sound recipes to the audio back end. Every sound is made on a
// worker, so that the first frame waits for none.
inline void provideSounds(rt::SdlAudio& audio) {
    for (int i = 0; i < kSoundCount; ++i) {
        const auto snd = static_cast<Sound>(i);
        audio.provide(snd, [snd] { return sound::synthesize(soundName(snd)).samples; }, true);
    }
}

// Faults of the settings file go to stderr, once each; the window's title
// says so while progress is not being saved.
inline void reportSaves(Settings& settings, rt::SdlApp& app) {
    settings.tell = [](const std::string& line) { rt::say(line); };
    settings.afterWrite = [&settings, &app, saving = true](bool) mutable {
        if (settings.saving() == saving) return;
        saving = settings.saving();
        app.setTitle(saving ? std::string(kWindowTitle) : std::string(kWindowTitle) + " - progress is not being saved");
    };
}

// The game wired to the SDL back end, started on its title screen: what
// main() runs, and what the start-up benchmark measures.
struct SdlGame {
    // `folderHeld`: whether the file's path still leads to the folder locked
    // for this copy (FileIniStore::folderHeld, FolderLock::heldBy).
    // `folder`: a descriptor of that folder, which every save goes into.
    SdlGame(rt::SdlApp& app, const Tables& tables, const std::string& iniPath, std::function<bool()> folderHeld,
            int folder = -1)
        : session(tables, {&app.canvas(), &app.audio(), &random, &app.platform()},
                  fileStore(iniPath, folder, std::move(folderHeld))),
          app_(app) {
        provideSounds(app.audio());
        reportSaves(session.settings, app);
        // However the game ends, the last save reaches the disk.
        app.whenDisplayLost([this] { session.settings.flush(); });
        session.runtime.start(GameStart);
    }
    ~SdlGame() { app_.whenDisplayLost({}); }
    // Plays until the game is quit, in whatever way; the last save is on
    // the disk when it returns.
    int play(rt::SdlApp& app) {
        while (app.turn(session.runtime)) session.settings.poll();
        session.settings.flush();
        return 0;
    }
    rt::Mt64Random random;
    Session session;

private:
    rt::SdlApp& app_;
    static std::unique_ptr<rt::IniStore> fileStore(const std::string& iniPath, int folder,
                                                   std::function<bool()> folderHeld) {
        auto store = std::make_unique<rt::FileIniStore>(iniPath, folder);
        store->folderHeld = std::move(folderHeld);
        return store;
    }
};

}  // namespace tamberlo
