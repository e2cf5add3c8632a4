// The system around the game: what it runs on, and the browser.
#pragma once

#include <string>
#include <string_view>

#include "runtime/services.hpp"

namespace rt {

// From SDL_GetPlatform()'s name.
PlatformKind platformKindFor(std::string_view sdlPlatform);

class SdlPlatform final : public Platform {
public:
    PlatformKind kind() const override;
    bool openUrl(const std::string& url) override;
};

}  // namespace rt
