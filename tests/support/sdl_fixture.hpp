// The SDL back end on its dummy drivers, with the sprites of tests/data
// and DejaVu: what the SDL tests start from.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/sdl/sdl_app.hpp"

namespace testing_support {

inline const std::string kSdlData =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string();
inline constexpr int kSmallFont = 0, kBigFont = 1;  // of sdlTestOptions()

inline rt::SdlOptions sdlTestOptions() {
    rt::SdlOptions o;
    o.title = "tamberlo test";
    o.assetDir = kSdlData;
    o.fontDir = TAMBERLO_FONT_DIR;
    o.fonts = {{"DejaVuSans.ttf", 12}, {"DejaVuSans-Bold.ttf", 20}};
    return o;
}

// Sets environment variables for a while; nullptr unsets one.
class EnvFor {
public:
    EnvFor(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto [name, value] : vars) {
            const char* was = getenv(name);
            saved_.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~EnvFor() {
        for (auto& [name, was] : saved_) {
            if (was)
                setenv(name, was->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class SdlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest sets these; a hand-run test binary gets the same.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    ::testing::AssertionResult start(const rt::SdlOptions& o) {
        std::string err;
        if (!app.init(o, bank, sounds, err)) return ::testing::AssertionFailure() << err;
        if (app.scale() != 1.0f) return ::testing::AssertionFailure() << "scale " << app.scale();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult start() { return start(sdlTestOptions()); }

    rt::SpriteBank bank;
    rt::SoundBank sounds;
    rt::SdlApp app;  // last: goes first, before the tables it reads
};

}  // namespace testing_support
