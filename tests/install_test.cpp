// The game as a packager installs it: this build tree installed into a
// temporary DESTDIR, the installed binary run from another folder.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/paths.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::exitCode;
using testing_support::slurp;
using testing_support::TempDir;

// Not the prefix the build was configured with, so that the game cannot
// have found its assets through a path fixed at build time.
const std::string kPrefix = "/opt/tamberlo-test";

// Every test gets a fresh temporary folder and its own install in it, so the test that deletes
// assets cannot spoil the others. SetUp must succeed before path() or start() can be used, since
// both point into that install.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string log = tmp.file("install.log");
        // The single quotes keep folders with spaces in one piece. Standard output and errors both
        // go to the log, which the assertion below prints if the install fails.
        const std::string cmd = "DESTDIR='" + tmp.file("root") +
                                "' '" TAMBERLO_CMAKE "' --install '" TAMBERLO_BUILD_DIR "' --prefix " + kPrefix +
                                " >'" + log + "' 2>&1";
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // half-made install.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(log);
        fs::create_directory(tmp.file("elsewhere"));
    }

    // DESTDIR goes in front of the absolute prefix: "bin/tamberlo" becomes root +
    // "/opt/tamberlo-test/bin/tamberlo".
    std::string path(const std::string& rel) const { return tmp.file("root") + kPrefix + "/" + rel; }

    struct Run {
        // The status as waitFor gives it; tests pass it through exitCode before comparing.
        int status = -1;
        std::string out;
    };
    // The installed game from another folder, under the dummy drivers, with
    // nothing in the environment that points at the build.
    pid_t start(const std::vector<std::string>& env) {
        std::vector<std::string> all{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "TAMBERLO_ASSET_DIR=", "TAMBERLO_FONT_DIR="};
        all.insert(all.end(), env.begin(), env.end());
        return testing_support::spawn(path("bin/tamberlo"), {"--data-dir", tmp.file("data")}, all, tmp.file("log"),
                                      tmp.file("elsewhere"));
    }
    Run runToEnd() {
        Run r;
        r.status = testing_support::waitFor(start({}), 30);
        // Read only after waitFor has returned. Every run in a test uses the same log path, and
        // the count of one line per run holds only if the log has nothing from earlier runs.
        r.out = slurp(tmp.file("log"));
        return r;
    }

    TempDir tmp;
};

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& data) {
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // PNG stores numbers with the high byte first: 00 00 01 00 gives 256. The cast keeps bytes
        // of 0x80 and above from being sign-extended over the higher bits.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    // The size is checked first because be32 does no bounds check and the height ends at byte 23.
    // The {0, 0} result matches no expected icon size, so a bad file fails the comparison.
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {0, 0};
    return {be32(16), be32(20)};
}

// Returns 0 if the picture cannot be loaded or converted, which also fails the caller's threshold.
int distinctColours(const std::string& png) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (raw == nullptr) return 0;
    // Four bytes per pixel whatever the file's format, so that each pixel can be read as one
    // 32-bit value.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (s == nullptr) return 0;
    std::unordered_set<std::uint32_t> seen;
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may include padding, so the row offset is added before the
        // cast to pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(s->pixels) + y * s->pitch);
        seen.insert(row, row + s->w);
    }
    SDL_FreeSurface(s);
    return static_cast<int>(seen.size());
}

TEST_F(Installed, EveryFileLandsUnderDestdirAndThePrefix) {
    struct stat st {};
    ASSERT_EQ(::stat(path("bin/tamberlo").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    for (const char* file : {"share/tamberlo/icon.svg", "share/tamberlo/sprites/ball.svg",
                             "share/applications/tamberlo.desktop", "share/icons/hicolor/scalable/apps/tamberlo.svg",
                             "share/metainfo/com.example.tamberlo.metainfo.xml", "share/man/man6/tamberlo.6"})
        EXPECT_FALSE(slurp(path(file)).empty()) << file;
    for (std::uint32_t px : {48u, 128u, 256u}) {
        const std::string file =
            "share/icons/hicolor/" + std::to_string(px) + "x" + std::to_string(px) + "/apps/tamberlo.png";
        EXPECT_EQ(pngSize(slurp(path(file))), std::make_pair(px, px)) << file;
    }
    // DESTDIR honoured: nothing outside the prefix.
    for (const auto& e : fs::recursive_directory_iterator(tmp.file("root")))
        if (!e.is_directory()) {
            // Searching back from position 0 can match only at the start, so this is a prefix
            // test. The final slash rejects a sibling such as "/opt/tamberlo-test2".
            EXPECT_EQ(e.path().string().rfind(tmp.file("root") + kPrefix + "/", 0), 0u) << e.path();
        }
}

TEST_F(Installed, RunsFromAnotherFolderDrawsTheTitleAndEndsCleanlyOnSigterm) {
    const std::string png = tmp.file("title.png");
    pid_t pid = start({"TAMBERLO_SCREENSHOT=" + png, "TAMBERLO_SCREENSHOT_FRAME=30"});
    // The screenshot must exist before the signal is sent, or the game could end before drawing
    // frame 30.
    ASSERT_TRUE(testing_support::waitForFile(png, 8, 30)) << slurp(tmp.file("log"));
    // The felt, the sign and the buttons: a frame without its pictures has
    // a handful of colours.
    EXPECT_GT(distinctColours(png), 2000);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitCode(testing_support::waitFor(pid, 10)), 0) << slurp(tmp.file("log"));
    EXPECT_EQ(slurp(tmp.file("log")), "");
}

TEST_F(Installed, WithoutItsAssetsItSaysWhereItLookedAndEndsWithStatusOne) {
    struct Case {
        const char* what;
        std::string remove;
        std::string says;
    };
    const std::string assets = tmp.file("root") + kPrefix + "/share/tamberlo";
    // The removals add up on one install, so the order matters: in the second case the sprite is
    // still gone, yet the message must name icon.svg. The whole folder goes last, as the first two
    // cases need it present.
    const std::vector<Case> cases{
        {"one picture gone", assets + "/sprites/ball.svg",
         "tamberlo: cannot read the game's assets in " + assets + ": sprites/ball.svg is missing or unreadable"},
        {"the icon gone", assets + "/icon.svg", "icon.svg is missing or unreadable"},
        {"the folder gone", assets, "tamberlo: cannot find the game's assets: looked in " + assets + " ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(c.remove);
        Run r = runToEnd();
        EXPECT_EQ(exitCode(r.status), 1);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;  // one message
    }
}

}  // namespace
