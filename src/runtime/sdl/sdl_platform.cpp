#include "runtime/sdl/sdl_platform.hpp"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace rt {

PlatformKind platformKindFor(std::string_view sdlPlatform) {
    if (sdlPlatform == "Android") return PlatformKind::Android;
    if (sdlPlatform == "iOS") return PlatformKind::IOS;
    return PlatformKind::Other;
}

PlatformKind SdlPlatform::kind() const { return platformKindFor(SDL_GetPlatform()); }

bool SdlPlatform::openUrl(const std::string& url) {
    if (url.empty()) return false;
    // Started here rather than by SDL_OpenURL, whose xdg-open gets every
    // descriptor that is not close-on-exec, a library's as much as ours: a
    // browser that outlives the game must hold nothing of it open. The
    // address is one argument, no shell.
    posix_spawn_file_actions_t only;
    if (::posix_spawn_file_actions_init(&only) != 0) return false;
    int err = ::posix_spawn_file_actions_addclosefrom_np(&only, 3);
    // As SDL does: what a launcher preloads into the game (Steam) breaks
    // browsers.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
    env.push_back(nullptr);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    if (err == 0) err = ::posix_spawnp(&pid, program, &only, nullptr, argv, env.data());
    ::posix_spawn_file_actions_destroy(&only);
    if (err != 0) return false;
    // Reaped whenever it ends, without waiting for it: xdg-open may wait
    // for the browser to be closed.
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: it stays a zombie until the game ends.
    }
    return true;
}

}  // namespace rt
