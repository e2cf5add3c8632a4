// Tamberlo: command line, the SDL back end and the loop.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "app/locate.hpp"
#include "app/sdl_options.hpp"
#include "app/session.hpp"
#include "runtime/folder_lock.hpp"
#include "runtime/files.hpp"
#include "runtime/limits.hpp"
#include "runtime/say.hpp"

namespace {

constexpr const char* kUsage =
    "usage: tamberlo [--data-dir DIR] [--fullscreen] [-h | --help] [-V | --version]\n"
    "  --data-dir DIR  keep savedata.ini in DIR (default: $XDG_DATA_HOME/tamberlo,\n"
    "                  or ~/.local/share/tamberlo)\n"
    "  --fullscreen    start in full screen\n"
    "  -h, --help      show this text\n"
    "  -V, --version   show the version\n";

struct Args {
    std::string dataDir;
    bool fullscreen = false;
};

// 0: go on; otherwise the exit status.
int parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("tamberlo %s\n", TAMBERLO_VERSION);
            return -1;
        }
        if (arg == "--fullscreen") {
            a.fullscreen = true;
        } else if (arg == "--data-dir" && i + 1 < argc && argv[i + 1][0] != '\0') {
            a.dataDir = argv[++i];
        } else if (arg.rfind("--data-dir=", 0) == 0 && arg.size() > 11) {
            a.dataDir = std::string(arg.substr(11));
        } else if (arg == "--data-dir" || arg == "--data-dir=") {
            rt::say("--data-dir needs a folder");
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            rt::say("unknown option '" + std::string(arg) + "'");
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    return 0;
}

// $XDG_DATA_HOME/tamberlo, or .local/share/tamberlo in the home folder:
// $HOME, or the password database's when HOME is not set (as GLib does).
// With no home folder at all, the current folder, and the player is told.
std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/tamberlo";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/tamberlo";
    std::error_code ec;
    const std::string here = std::filesystem::current_path(ec).string();
    rt::say("no home folder (HOME is not set and user " + std::to_string(::getuid()) + " has none); saving in " +
            (ec ? "the current folder" : here));
    return ".";
}

// mkdir -p; the error of the first part that could not be made, or 0.
int makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// The asset folder, with every file the game names in it; a game without
// its pictures is no game, so the caller ends at once on "".
std::string assetDir(const rt::SpriteBank& sprites) {
    std::string error;
    std::string dir = tamberlo::findAssetDir(tamberlo::assetPlaces(), tamberlo::assetFiles(sprites), error);
    if (dir.empty()) rt::say(error);
    return dir;
}

// One copy of the game per folder, so that two never overwrite each other's
// money. False: the game must not start, as another copy holds the folder
// or it cannot be opened or locked. `unmade`: why the folder could not be
// made.
bool lockFolder(const std::string& dir, rt::FolderLock& lock, int unmade = 0) {
    switch (lock.take(dir)) {
        case rt::FolderLock::Taken: return true;
        case rt::FolderLock::Busy:
            rt::say("the game is already running on " + dir);
            return false;
        case rt::FolderLock::Unsupported:
            rt::say("cannot lock " + dir + " (" + std::strerror(lock.error()) +
                    "); a second copy of the game on this folder is not kept out");
            return true;
        case rt::FolderLock::Unopened:
            if (unmade != 0 && (lock.error() == ENOENT || lock.error() == ENOTDIR))
                rt::say("cannot make the data folder " + dir + " (" + std::strerror(unmade) + "); not starting");
            else
                rt::say("cannot open the data folder " + dir + " (" + std::strerror(lock.error()) + "); not starting");
            return false;
        case rt::FolderLock::Failed: break;
    }
    rt::say("cannot lock " + dir + " (" + std::strerror(lock.error()) +
            "); not starting, as a second copy could overwrite this one's saves");
    return false;
}

// Files open at once, at most: the fonts, the display, the sound, the
// locks and a save, with room to spare.
constexpr int kDescriptors = 64;

int play(int argc, char** argv) {
    Args args;
    if (int st = parse(argc, argv, args); st != 0) return st < 0 ? 0 : st;
    if (const std::string why = rt::fitLimits(kDescriptors); !why.empty()) {
        rt::say(why);
        return 1;
    }
    const std::string dataDir = args.dataDir.empty() ? defaultDataDir() : args.dataDir;
    // The data folder, and the folder of the file itself when savedata.ini
    // links elsewhere: two data folders linking one file are one to the lock.
    rt::FolderLock dataLock, fileLock;
    if (!lockFolder(dataDir, dataLock, makeDirs(dataDir))) return 1;
    const std::string iniPath = rt::followLinks(dataDir + "/savedata.ini");
    const std::string fileDir = rt::folderOf(iniPath);
    const rt::FolderLock* fileFolder = &dataLock;
    if (!dataLock.is(fileDir)) {
        if (!lockFolder(fileDir, fileLock)) return 1;
        fileFolder = &fileLock;
    }

    const tamberlo::Tables tables;

    const std::string assets = assetDir(tables.sprites);
    if (assets.empty()) return 1;
    rt::SdlOptions opt = tamberlo::sdlOptions(tamberlo::kWindowTitle, assets);
    opt.fullscreen = args.fullscreen;
    // For screenshots and smoke tests: save one frame as a PNG.
    if (const char* shot = std::getenv("TAMBERLO_SCREENSHOT")) {
        opt.screenshotPath = shot;
        const char* at = std::getenv("TAMBERLO_SCREENSHOT_FRAME");
        opt.screenshotFrame = at != nullptr ? std::strtoll(at, nullptr, 10) : 2;
    }

    rt::SdlApp app;
    std::string error;
    if (!app.init(opt, tables.sprites, tables.sounds, error)) {
        rt::say(error);
        return 1;
    }

    // Saves go only into the folder locked here, whatever is done to its
    // path meanwhile; and the player is told when that path leads elsewhere.
    tamberlo::SdlGame game(app, tables, iniPath, rt::FolderLock::heldBy({&dataLock, &fileLock}, fileDir),
                           fileFolder->folder());
    return game.play(app);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return play(argc, argv);
    } catch (const std::bad_alloc& e) {
        // Unwound: the last save is on the disk, and the locks let go.
        try {
            rt::say(std::string("out of memory (") + e.what() + "); the game ends");
        } catch (const std::bad_alloc&) {
            constexpr char kLine[] = "tamberlo: out of memory; the game ends\n";
            rt::sayMade(kLine, sizeof kLine - 1);
        }
        return 1;
    }
}
