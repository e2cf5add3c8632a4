#include "runtime/sdl/sdl_platform.hpp"

#include <SDL.h>

namespace rt {

PlatformKind platformKindFor(std::string_view sdlPlatform) {
    if (sdlPlatform == "Android") return PlatformKind::Android;
    if (sdlPlatform == "iOS") return PlatformKind::IOS;
    return PlatformKind::Other;
}

PlatformKind SdlPlatform::kind() const { return platformKindFor(SDL_GetPlatform()); }

bool SdlPlatform::openUrl(const std::string& url) {
    // SDL hands the address to the system opener as one argument, no shell.
    return !url.empty() && SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace rt
