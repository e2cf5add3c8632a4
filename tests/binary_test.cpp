// The real program: command line, start-up faults, a frame saved as PNG,
// and a clean exit on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/paths.hpp"
#include "support/process.hpp"

namespace {

using testing_support::exitCode;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

struct Outcome {
    pid_t pid = -1;
    std::string out;  // stdout and stderr together
    int status = -1;
};

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    return testing_support::spawn(TAMBERLO_BINARY, args, env, log);
}

Outcome runToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TempDir dir;
    Outcome r;
    r.pid = spawn(args, env, dir.file("log"));
    r.status = waitFor(r.pid, 30);
    r.out = slurp(dir.file("log"));
    return r;
}

TEST(Binary, CommandLine) {
    for (const char* opt : {"--help", "-h"}) {
        Outcome help = runToEnd({opt});
        EXPECT_EQ(exitCode(help.status), 0) << opt;
        EXPECT_NE(help.out.find("usage: tamberlo"), std::string::npos) << opt;
    }
    for (const char* opt : {"--version", "-V"}) {
        Outcome version = runToEnd({opt});
        EXPECT_EQ(exitCode(version.status), 0) << opt;
        EXPECT_EQ(version.out, std::string("tamberlo ") + TAMBERLO_VERSION + "\n") << opt;
    }
    for (const char* bad : {"--bogus", "-x", "--data-dir"}) {
        Outcome r = runToEnd({bad});
        EXPECT_EQ(exitCode(r.status), 2) << bad;
        EXPECT_NE(r.out.find("usage: tamberlo"), std::string::npos) << bad;
    }
}

TEST(Binary, StartUpFaultsGiveAClearMessageAndStatusOne) {
    TempDir data;
    // No display and no dummy driver asked for.
    Outcome noDisplay = runToEnd({"--data-dir", data.path()}, {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(exitCode(noDisplay.status), 1);
    EXPECT_NE(noDisplay.out.find("SDL_VIDEODRIVER=dummy"), std::string::npos) << noDisplay.out;
    Outcome noFont = runToEnd({"--data-dir", data.path()}, {"TAMBERLO_FONT_DIR=/nonexistent"});
    EXPECT_EQ(exitCode(noFont.status), 1);
    EXPECT_NE(noFont.out.find("fonts-dejavu-core"), std::string::npos) << noFont.out;
}

// Runs the game until it has saved frame 10, then stops it with `sig`.
void runSaveAndStop(const std::string& audioDriver, int sig) {
    TempDir dir;
    const std::string png = dir.file("frame.png");
    pid_t pid = spawn({"--data-dir", dir.file("data")},
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=" + audioDriver, "TAMBERLO_SCREENSHOT=" + png,
                       "TAMBERLO_SCREENSHOT_FRAME=10"},
                      dir.file("log"));
    ASSERT_TRUE(testing_support::waitForFile(png, 8, 30)) << slurp(dir.file("log"));
    std::string data = slurp(png);
    EXPECT_EQ(data.substr(1, 3), "PNG");
    // The first run made the settings file with its defaults.
    EXPECT_NE(slurp(dir.file("data/savedata.ini")).find("credit=5000.00"), std::string::npos);
    ::kill(pid, sig);
    EXPECT_EQ(exitCode(waitFor(pid, 10)), 0) << slurp(dir.file("log"));
}

TEST(Binary, RunsHeadlessSavesAFrameAndEndsCleanlyOnSigterm) { runSaveAndStop("dummy", SIGTERM); }

TEST(Binary, WithoutASoundCardItRunsSilentAndEndsCleanlyOnSigint) { runSaveAndStop("no-such-driver", SIGINT); }

}  // namespace
