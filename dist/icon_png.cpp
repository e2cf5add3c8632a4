// Makes the PNG icons from the SVG one at build time:
//   tamberlo_icon_png ICON.svg SIZE OUT.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tamberlo_icon_png ICON.svg SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "tamberlo_icon_png: bad size '%s'\n", argv[2]);
        return 2;
    }
    SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* icon = rw != nullptr ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
    if (rw != nullptr) SDL_RWclose(rw);
    if (icon == nullptr || icon->w != size || icon->h != size) {
        std::fprintf(stderr, "tamberlo_icon_png: cannot rasterise %s: %s\n", argv[1], SDL_GetError());
        SDL_FreeSurface(icon);
        return 1;
    }
    // Written under another name and renamed, so that a failed run leaves
    // no half a PNG for the build to take as done.
    const std::string part = std::string(argv[3]) + ".part";
    const bool saved = IMG_SavePNG(icon, part.c_str()) == 0;
    SDL_FreeSurface(icon);
    if (!saved || std::rename(part.c_str(), argv[3]) != 0) {
        std::fprintf(stderr, "tamberlo_icon_png: cannot write %s: %s\n", argv[3], SDL_GetError());
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
