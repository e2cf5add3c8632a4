// Real X windows. The real program in one, plain and with --fullscreen,
// and that window destroyed by something else (a window manager, `xdotool
// windowclose`): the game ends cleanly, status 0. And the back end's windows
// as X sees them: their size hints, and full screen. They need an X server
// without a window manager, named in TAMBERLO_TEST_X_DISPLAY (make test
// starts an Xvfb for them, scripts/with-xvfb); without one they are skipped.
// xdotool, xprop and xwininfo must be there (scripts/install-deps).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "support/paths.hpp"
#include "support/process.hpp"
#include "support/sdl_fixture.hpp"

// Last: Xlib's macros (None, Status) would clash with the headers above.
#include <SDL_syswm.h>

namespace {

using testing_support::TempDir;

using testing_support::slurp;

// What a command prints.
std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The display named for the tests, or nullptr.
const char* xDisplay() {
    const char* display = std::getenv("TAMBERLO_TEST_X_DISPLAY");
    return display != nullptr && *display != '\0' ? display : nullptr;
}

// "" when every tool is installed, else what is missing.
std::string missing(std::initializer_list<const char*> tools) {
    std::string out;
    for (const char* tool : tools)
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            out += std::string(tool) + " is not installed (scripts/install-deps installs it)\n";
    return out;
}

TEST(Window, TheGameCoversTheScreenWhenAskedAndEndsWithStatusZeroWhenItsWindowIsDestroyed) {
    const char* display = xDisplay();
    if (display == nullptr) GTEST_SKIP() << "no X display named in TAMBERLO_TEST_X_DISPLAY";
    ASSERT_EQ(missing({"xdotool", "xwininfo"}), "");
    const std::string on = "DISPLAY='" + std::string(display) + "' ";
    int width = 0, height = 0;
    std::istringstream(output(on + "xdotool getdisplaygeometry")) >> width >> height;
    ASSERT_GT(width, 0);
    const std::string screen = "-geometry " + std::to_string(width) + "x" + std::to_string(height) + "+0+0";

    for (const bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "--fullscreen" : "no option");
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
            ::execl(TAMBERLO_BINARY, TAMBERLO_BINARY, "--data-dir", dir.path().c_str(),
                    fullscreen ? "--fullscreen" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);

        // Waits for the window to be shown (it is made hidden), lets the
        // game draw into it a while, looks at where it is and destroys it.
        // Searched for again each time: xdotool ends with an X error when a
        // window goes while it looks.
        const std::string search =
            on + "xdotool search --all --pid " + std::to_string(pid) + " --name '^Tamberlo$' 2>/dev/null";
        std::string id, geometry;
        for (int i = 0; i < 300 && geometry.find("IsViewable") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::getline(std::istringstream(output(search)), id);
            geometry = id.empty() ? "" : output(on + "xwininfo -id " + id + " 2>/dev/null");
        }
        if (id.empty()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "no window of the game's\n" << slurp(log);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        geometry = output(on + "xwininfo -id " + id);
        const int closed = std::system((on + "xdotool windowclose " + id).c_str());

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
        ASSERT_EQ(closed, 0) << "xdotool could not close the window\n" << slurp(log);
        EXPECT_EQ(geometry.find(screen) != std::string::npos, fullscreen) << screen << " in " << geometry;
        const std::string out = slurp(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
    }
}

// What X holds of a back end's window, in `display`: the faults found, or "".
// Where OpenGL is tried first (a GPU said to be there; here OpenGL is drawn
// by the CPU and put aside) SDL makes the window again on the way.
std::string windowFaults(const char* display, bool gpu, bool fullscreen) {
    testing_support::EnvFor env{{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", display}};
    rt::SpriteBank bank;
    rt::SoundBank sounds;
    rt::SdlApp app;
    rt::SdlOptions o = testing_support::sdlTestOptions();
    o.fullscreen = fullscreen;
    o.gpuPresent = [gpu] { return gpu; };
    std::string err;
    if (!app.init(o, bank, sounds, err)) return "no window: " + err;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(app.window(), &info) || info.subsystem != SDL_SYSWM_X11) return "not an X window";
    const std::string id = std::to_string(info.info.x11.window), on = "DISPLAY='" + std::string(display) + "' ";
    std::string faults;
    const std::string hints = output(on + "xprop -id " + id + " WM_NORMAL_HINTS");
    if (hints.find("program specified minimum size: 480 by 300") == std::string::npos)
        faults += "no minimum size in " + hints;
    if (fullscreen) {
        SDL_Rect screen{};
        SDL_GetDisplayBounds(0, &screen);
        const std::string want = "-geometry " + std::to_string(screen.w) + "x" + std::to_string(screen.h) + "+0+0";
        std::string geometry;
        for (int i = 0; i < 50 && geometry.find(want) == std::string::npos; ++i) {
            SDL_PumpEvents();
            geometry = output(on + "xwininfo -id " + id);
        }
        if (geometry.find(want) == std::string::npos) faults += "not over the screen (" + want + "): " + geometry;
    }
    return faults;
}

TEST(Window, ItsMinimumSizeReachesXAndFullScreenCoversTheScreen) {
    const char* display = xDisplay();
    if (display == nullptr) GTEST_SKIP() << "no X display named in TAMBERLO_TEST_X_DISPLAY";
    ASSERT_EQ(missing({"xprop", "xwininfo"}), "");
    for (const bool gpu : {false, true})
        for (const bool fullscreen : {false, true}) {
            SCOPED_TRACE(std::string(gpu ? "OpenGL tried" : "no GPU") + (fullscreen ? ", full screen" : ""));
            // In a child, which ends without the leak check of a sanitized
            // build: Mesa keeps memory to the end.
            int code = -1;
            const std::string faults =
                testing_support::fromChild([&] { return windowFaults(display, gpu, fullscreen); }, code);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(faults, "");
        }
}

}  // namespace
