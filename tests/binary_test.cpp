// The real program: command line, start-up faults, a frame saved as PNG,
// and a clean exit on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.hpp"

namespace {

using testing_support::TempDir;

struct Outcome {
    pid_t pid = -1;
    std::string out;  // stdout and stderr together
    int status = -1;
};

// Starts the game with these arguments and extra environment.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
        FILE* f = std::fopen(log.c_str(), "w");
        if (f != nullptr) {
            ::dup2(::fileno(f), 1);
            ::dup2(::fileno(f), 2);
        }
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string bin = TAMBERLO_BINARY;
        argv.push_back(bin.data());
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the game did not end in time";
    return status;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

Outcome runToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TempDir dir;
    Outcome r;
    r.pid = spawn(args, env, dir.file("log"));
    r.status = waitFor(r.pid, 30);
    r.out = slurp(dir.file("log"));
    return r;
}

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

TEST(Binary, CommandLine) {
    Outcome help = runToEnd({"--help"});
    EXPECT_EQ(exitCode(help.status), 0);
    EXPECT_NE(help.out.find("usage: tamberlo"), std::string::npos);
    Outcome version = runToEnd({"--version"});
    EXPECT_EQ(exitCode(version.status), 0);
    EXPECT_NE(version.out.find("tamberlo "), std::string::npos);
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (slurp(png).size() < 8 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string data = slurp(png);
    ASSERT_GE(data.size(), 8u) << slurp(dir.file("log"));
    EXPECT_EQ(data.substr(1, 3), "PNG");
    // The first run made the settings file with its defaults.
    EXPECT_NE(slurp(dir.file("data/savedata.ini")).find("credit=5000.00"), std::string::npos);
    ::kill(pid, sig);
    EXPECT_EQ(exitCode(waitFor(pid, 10)), 0) << slurp(dir.file("log"));
}

TEST(Binary, RunsHeadlessSavesAFrameAndEndsCleanlyOnSigterm) { runSaveAndStop("dummy", SIGTERM); }

TEST(Binary, WithoutASoundCardItRunsSilentAndEndsCleanlyOnSigint) { runSaveAndStop("no-such-driver", SIGINT); }

}  // namespace
