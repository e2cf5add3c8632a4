// Saves a PNG of every scene (or of those named on the command line) on
// the SDL back end: tamberlo_shots OUTDIR [scene...]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/sdl_options.hpp"
#include "app/session.hpp"
#include "support/scenes.hpp"

// Sets up one SDL app and plays the chosen scenes on its canvas, each in a fresh harness that
// starts from the scene's own ini, then saves the frame under the scene's name. The first failure
// ends the run with status 1; a missing folder argument gives 2.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tamberlo_shots OUTDIR [scene...]\n");
        return 2;
    }
    const std::string out = argv[1];
    // Empty when only OUTDIR is given, since argv + 2 equals argv + argc; the loop then takes
    // every scene.
    std::vector<std::string> wanted(argv + 2, argv + argc);

    const tamberlo::Tables tables;
    rt::SdlOptions opt = tamberlo::sdlOptions("Tamberlo shots");
    rt::SdlApp app;
    std::string error;
    if (!app.init(opt, tables.sprites, tables.sounds, error)) {
        std::fprintf(stderr, "shots: %s\n", error.c_str());
        return 1;
    }
    for (const auto& scene : testing_support::scenes()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), scene.name) == wanted.end()) continue;
        testing_support::Harness::Options o;
        o.iniBefore = scene.ini;
        o.canvas = &app.canvas();
        testing_support::Harness h(o);
        scene.play(h);
        h.frames(1);
        const std::string path = out + "/" + scene.name + ".png";
        if (!app.saveFrame(path, error)) {
            std::fprintf(stderr, "shots: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
