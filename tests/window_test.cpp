// The real program in a real X window that something else destroys (a
// window manager, `xdotool windowclose`): the game ends cleanly, status 0.
// It needs an X server: TAMBERLO_TEST_X_DISPLAY names one (an Xvfb, say),
// and xdotool must be installed; without them the test is skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/paths.hpp"

namespace {

using testing_support::TempDir;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(Window, DestroyedFromOutsideTheGameEndsWithStatusZero) {
    const char* display = std::getenv("TAMBERLO_TEST_X_DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display named in TAMBERLO_TEST_X_DISPLAY";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";

    TempDir dir;
    const std::string log = dir.file("log");
    const pid_t pid = ::fork();
    if (pid == 0) {
        FILE* f = std::fopen(log.c_str(), "w");
        if (f != nullptr) {
            ::dup2(::fileno(f), 1);
            ::dup2(::fileno(f), 2);
        }
        ::unsetenv("SDL_VIDEODRIVER");  // a real window, as a player gets it
        // A sanitized build: the X, GL and D-Bus libraries behind a real
        // window keep some memory to the end, however the game ends; the
        // dummy-driver tests go on checking the game's own.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
        ::setenv("DISPLAY", display, 1);
        ::execl(TAMBERLO_BINARY, TAMBERLO_BINARY, "--data-dir", dir.path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);

    // Waits for the window, lets the game draw into it a while, destroys it.
    const std::string close = "DISPLAY='" + std::string(display) + "' timeout 30 xdotool search --sync --pid " +
                              std::to_string(pid) + " --name '^Tamberlo$' sleep 1 windowclose";
    const int closed = std::system(close.c_str());

    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the game went on without its window\n" << slurp(log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(closed, 0) << "xdotool found no window to close\n" << slurp(log);
    const std::string out = slurp(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
}

}  // namespace
