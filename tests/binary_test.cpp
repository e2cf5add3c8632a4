// The real program: command line, start-up faults, a frame saved as PNG,
// a clean exit on SIGTERM, and what it does with its settings file: files it
// cannot use kept and told, one copy per data folder, links, modes, a
// byte-order mark and odd cents; and the wiring that tells of failed saves.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/sdl_options.hpp"
#include "app/session.hpp"
#include "draw/kinds.hpp"
#include "runtime/folder_lock.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"
#include "support/unusable.hpp"

namespace {

using testing_support::exitCode;
using testing_support::Stderr;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;
namespace fs = std::filesystem;

struct Outcome {
    pid_t pid = -1;
    std::string out;  // stdout and stderr together
    int status = -1;
};

// Starts the game with these arguments and extra environment; as the
// unprivileged user nobody when `unprivileged` (and the test runs as root),
// from the copy that nobody can reach.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
            bool unprivileged = false) {
    std::string why;
    return testing_support::spawn(unprivileged ? testing_support::gameForOthers(why) : TAMBERLO_BINARY, args, env, log,
                                  "", [unprivileged] { return !unprivileged || testing_support::dropPrivileges(); });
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
    // What is wrong first, in a line, then the usage.
    struct Bad {
        std::vector<std::string> args;
        std::string said;
    };
    const std::string noFolder = "tamberlo: --data-dir needs a folder\n";
    for (const Bad& bad : {Bad{{"--bogus"}, "tamberlo: unknown option '--bogus'\n"},
                           Bad{{"-x"}, "tamberlo: unknown option '-x'\n"}, Bad{{"--data-dir"}, noFolder},
                           Bad{{"--data-dir="}, noFolder}, Bad{{"--data-dir", ""}, noFolder}}) {
        Outcome r = runToEnd(bad.args);
        EXPECT_EQ(exitCode(r.status), 2) << bad.args.size() << " " << bad.args[0];
        EXPECT_EQ(r.out.rfind(bad.said + "usage: tamberlo", 0), 0u) << r.out;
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
    // Without a sound card it is told so, once.
    const std::string log = slurp(dir.file("log"));
    EXPECT_EQ(testing_support::count(log, "the game runs silent\n"), audioDriver == "dummy" ? 0 : 1) << log;
}

// ---- The settings file ------------------------------------------------------

struct Started {
    pid_t pid = -1;
    std::string png, log;
};

// Starts the game on `data`, headless, saving frame 10 into `scratch`.
Started startOn(const std::string& data, const std::string& scratch, bool unprivileged = false,
                const std::string& audio = "SDL_AUDIODRIVER=dummy") {
    Started r;
    r.png = scratch + "/frame.png";
    r.log = scratch + "/log";
    r.pid = spawn({"--data-dir", data}, {"SDL_VIDEODRIVER=dummy", audio, "TAMBERLO_SCREENSHOT=" + r.png, "TAMBERLO_SCREENSHOT_FRAME=10"},
                  r.log, unprivileged);
    return r;
}

// Whether it got to frame 10, long after it has loaded its settings.
bool reachedFrame(const Started& r) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (slurp(r.png).size() >= 8) return true;
        int status = 0;
        if (::waitpid(r.pid, &status, WNOHANG) == r.pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs the game on `data` up to frame 10 and stops it, with `audio` (an
// SDL_AUDIODRIVER=... setting) in its environment; its output.
std::string playOn(const std::string& data, bool unprivileged = false, const std::string& audio = "SDL_AUDIODRIVER=dummy") {
    TempDir scratch;
    testing_support::openToAll(scratch.path());
    Started r = startOn(data, scratch.path(), unprivileged, audio);
    EXPECT_TRUE(reachedFrame(r)) << slurp(r.log);
    ::kill(r.pid, SIGTERM);
    EXPECT_EQ(exitCode(waitFor(r.pid, 10)), 0) << slurp(r.log);
    return slurp(r.log);
}

using testing_support::count;

using testing_support::spit;

const std::string kMoney = "[fakemoney]\ncredit=1234.56\n";
const std::string kKept = "; playing on the defaults and saving nothing, so that the file stays as it is\n";

// A file the game cannot read is never replaced, and the player is told.
TEST(Binary, AFileThatCannotBeReadIsKeptAndTold) {
    for (const auto& c : testing_support::unusableFiles()) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const std::string path = data.file("savedata.ini");
        c.make(path);
        const std::string out = playOn(data.path());
        EXPECT_EQ(count(out, "tamberlo: cannot read " + path + " (" + c.reason + ")" + kKept), 1) << out;
        EXPECT_EQ(count(out, "tamberlo:"), 1) << out;
        EXPECT_TRUE(testing_support::stillAsMade(path));
    }
}

TEST(Binary, AnotherUsersFileIsKeptAndTold) {
    std::string why;
    if (!testing_support::unprivilegedIsAnotherUser(why)) GTEST_SKIP() << why;
    if (testing_support::gameForOthers(why).empty()) GTEST_SKIP() << why;
    TempDir data;
    testing_support::openToAll(data.path());  // nobody may make files here
    const std::string path = data.file("savedata.ini");
    spit(path, kMoney);
    ::chmod(path.c_str(), 0600);  // root's, unreadable to nobody
    const std::string out = playOn(data.path(), true);
    EXPECT_EQ(count(out, "tamberlo: cannot read " + path + " (Permission denied)" + kKept), 1) << out;
    EXPECT_EQ(slurp(path), kMoney);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
}

// Files the game can read keep what they are: a byte-order mark, a link,
// a mode; and money in odd cents is brought to the cent.
TEST(Binary, WhatTheFileIsStaysAndItsMoneyIsInCents) {
    TempDir data;
    const std::string path = data.file("savedata.ini");
    const std::string prefs = "[prefs]\ndenom=1\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n";

    spit(path, "\xEF\xBB\xBF" + kMoney + "[prefs]\n");
    EXPECT_EQ(playOn(data.path()), "");
    const std::string bom = slurp(path);
    EXPECT_EQ(bom.rfind("\xEF\xBB\xBF" + kMoney, 0), 0u) << bom;
    EXPECT_EQ(count(bom, "[fakemoney]"), 1) << bom;
    EXPECT_EQ(count(bom, "credit="), 1) << bom;
    EXPECT_NE(bom.find("showcredits=1\n"), std::string::npos) << bom;

    fs::remove(path);
    fs::create_directory(data.file("elsewhere"));
    const std::string target = data.file("elsewhere/savedata.ini");
    spit(target, kMoney);
    ::chmod(target.c_str(), 0444);
    fs::create_symlink("elsewhere/savedata.ini", path);
    // Root writes a read-only file all the same; anyone else's save is
    // refused, and the file kept.
    const bool written = testing_support::mayWrite(target);
    EXPECT_EQ(playOn(data.path()),
              written ? "" : "tamberlo: cannot save " + target + " (Permission denied); progress is not being saved\n");
    EXPECT_EQ(slurp(target), written ? kMoney + "\n" + prefs : kMoney);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0444));

    fs::remove(path);
    spit(path, prefs + "[fakemoney]\ncredit=12.345\n");
    EXPECT_EQ(playOn(data.path()), "");
    EXPECT_EQ(slurp(path), prefs + "[fakemoney]\ncredit=12.35\n");
}

TEST(Binary, AReadOnlyFileIsNotReplacedByAUserWhoMayNotWriteIt) {
    std::string why;
    if (testing_support::gameForOthers(why).empty()) GTEST_SKIP() << why;
    TempDir data;
    testing_support::openToAll(data.path());
    const std::string path = data.file("savedata.ini");
    spit(path, kMoney);
    ::chmod(path.c_str(), 0444);
    ASSERT_TRUE(testing_support::giveToUnprivileged(path)) << std::strerror(errno);
    const std::string out = playOn(data.path(), true);
    EXPECT_EQ(count(out, "tamberlo: cannot save " + path + " (Permission denied); progress is not being saved\n"), 1)
        << out;
    EXPECT_EQ(count(out, "tamberlo:"), 1) << out;
    EXPECT_EQ(slurp(path), kMoney);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
}

// The lock is on the folder itself: what is done to the files in it, or
// was left there by a lock file of old, changes nothing.
TEST(Binary, OneCopyPerDataFolderUntilItEndsHoweverItEnds) {
    TempDir data, scratch1, scratch2, scratch3, scratch4;
    fs::create_directory(data.file("savedata.ini.lock"));
    Started first = startOn(data.path(), scratch1.path());
    ASSERT_TRUE(reachedFrame(first)) << slurp(first.log);
    spit(data.file("savedata.ini.before"), slurp(data.file("savedata.ini")));

    Started second = startOn(data.path(), scratch2.path());
    EXPECT_EQ(exitCode(waitFor(second.pid, 10)), 1);
    EXPECT_EQ(slurp(second.log), "tamberlo: the game is already running on " + data.path() + "\n");
    EXPECT_EQ(slurp(data.file("savedata.ini")), slurp(data.file("savedata.ini.before")));
    EXPECT_EQ(::waitpid(first.pid, nullptr, WNOHANG), 0) << "the first copy ended";
    fs::remove(data.file("savedata.ini"));
    fs::remove(data.file("savedata.ini.lock"));
    Started fourth = startOn(data.path(), scratch4.path());
    EXPECT_EQ(exitCode(waitFor(fourth.pid, 10)), 1);
    EXPECT_EQ(slurp(fourth.log), "tamberlo: the game is already running on " + data.path() + "\n");

    // Killed, the first lets go of the folder.
    ::kill(first.pid, SIGKILL);
    waitFor(first.pid, 10);
    Started third = startOn(data.path(), scratch3.path());
    EXPECT_TRUE(reachedFrame(third)) << slurp(third.log);
    ::kill(third.pid, SIGTERM);
    EXPECT_EQ(exitCode(waitFor(third.pid, 10)), 0);
    EXPECT_EQ(slurp(third.log), "");
}

// A folder that cannot be made cannot be locked: the game does not start.
TEST(Binary, AFolderThatCannotBeMadeOrLockedIsToldAndTheGameDoesNotStart) {
    TempDir dir;
    spit(dir.file("plain"), "x");
    const std::string data = dir.file("plain/data");
    Outcome r = runToEnd({"--data-dir", data}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(exitCode(r.status), 1);
    EXPECT_EQ(r.out, "tamberlo: cannot make the data folder " + data + " (Not a directory); not starting\n");
}

// Two data folders whose savedata.ini leads to one file are one folder to
// the lock: the file's own folder is locked too.
TEST(Binary, TwoDataFoldersLinkingOneFileAreOneToTheLock) {
    TempDir shared, a, b, scratch1, scratch2;
    spit(shared.file("savedata.ini"), kMoney);
    fs::create_symlink(shared.file("savedata.ini"), a.file("savedata.ini"));
    fs::create_symlink(shared.file("savedata.ini"), b.file("savedata.ini"));
    Started first = startOn(a.path(), scratch1.path());
    ASSERT_TRUE(reachedFrame(first)) << slurp(first.log);
    Started second = startOn(b.path(), scratch2.path());
    EXPECT_EQ(exitCode(waitFor(second.pid, 10)), 1);
    EXPECT_EQ(slurp(second.log), "tamberlo: the game is already running on " + shared.path() + "\n");
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(exitCode(waitFor(first.pid, 10)), 0);
    EXPECT_EQ(slurp(first.log), "");
}

TEST(Binary, AFolderThatCannotBeOpenedToLockItKeepsTheGameFromStarting) {
    std::string why;
    if (testing_support::gameForOthers(why).empty()) GTEST_SKIP() << why;
    TempDir dir, scratch;
    testing_support::openToAll(dir.path());
    testing_support::openToAll(scratch.path());
    const std::string data = dir.file("data");
    fs::create_directory(data);
    ASSERT_TRUE(testing_support::giveToUnprivileged(data)) << std::strerror(errno);
    ::chmod(data.c_str(), 0300);  // its owner may make files in it, not read it
    // So a game that went on without the lock could save there.
    const std::string made = data + "/made";
    ASSERT_EQ(testing_support::asUnprivileged(
                  [&] { return ::mkdir(made.c_str(), 0700) == 0 && ::rmdir(made.c_str()) == 0 ? 0 : 1; }, why),
              0)
        << why;
    Started r = startOn(data, scratch.path(), true);
    EXPECT_EQ(exitCode(waitFor(r.pid, 10)), 1);
    EXPECT_EQ(slurp(r.log), "tamberlo: cannot open the data folder " + data + " (Permission denied); not starting\n");
    EXPECT_FALSE(fs::exists(data + "/savedata.ini"));
}

// On NFS the lock file is the lock. One that is a symbolic link, to a file
// outside the folder or to none, is not followed: the game makes and
// changes nothing anywhere, says why it cannot lock the folder and does
// not start.
TEST(Binary, OnNfsALockFileThatIsALinkKeepsTheGameFromStartingAndIsNotFollowed) {
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "to a file" : "to nothing");
        TempDir data, outside;
        const std::string target = outside.file("theirs");
        if (there) spit(target, "theirs\n");
        fs::create_symlink(target, data.file(rt::FolderLock::kLockFile));
        const Outcome r = runToEnd({"--data-dir", data.path()},
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                    std::string("LD_PRELOAD=") + TAMBERLO_TEST_SYSCALLS, "TAMBERLO_TEST_NFS_LOCKS=1"});
        EXPECT_EQ(exitCode(r.status), 1) << r.out;
        EXPECT_EQ(count(r.out, "tamberlo:"), 1) << r.out;
        EXPECT_EQ(count(r.out, "cannot lock " + data.path() + " (" + std::strerror(ELOOP) + ")"), 1) << r.out;
        EXPECT_EQ(count(r.out, "not starting"), 1) << r.out;
        std::vector<std::string> made;
        for (const std::string& dir : {data.path(), outside.path()})
            for (const auto& e : fs::directory_iterator(dir)) made.push_back(e.path().filename().string());
        const std::vector<std::string> wanted = there ? std::vector<std::string>{".lock", "theirs"}
                                                      : std::vector<std::string>{".lock"};
        EXPECT_EQ(made, wanted);
        EXPECT_EQ(slurp(target), there ? "theirs\n" : "");
    }
}

// Where no copy of the game can be made that another user may run, the
// tests that need one are skipped, and say why.
TEST(Binary, WhereNoCopyOfTheGameForOtherUsersCanBeMadeTheReasonIsGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
    struct Case {
        const char* name;
        unsigned long flags;
        const char* told;
    };
    for (const Case& c : {Case{"writable", 0, "a copy at "}, Case{"read-only", MS_RDONLY, "cannot make a folder in "},
                          Case{"noexec", MS_NOEXEC, " is mounted noexec"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // In a mount namespace of its own, gone with the child.
        int code = -1;
        const std::string told = testing_support::fromChild(
            [&]() -> std::string {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", dir.path().c_str(), "tmpfs", c.flags, "mode=0755") != 0)
                    return std::string("no file system of its own here: ") + std::strerror(errno);
                std::string made;
                {
                    const testing_support::GameCopy copy(dir.path());
                    made = copy.binary().empty() ? copy.why() : "a copy at " + copy.binary();
                }
                return fs::is_empty(dir.path()) ? made : made + ", left behind";
            },
            code);
        ASSERT_EQ(code, 0);
        if (told.rfind("no file system of its own here", 0) == 0) GTEST_SKIP() << told;
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_EQ(told.find("left behind"), std::string::npos) << told;
    }
}

// Without HOME the home folder comes from the password database; a user
// without one there is told where the game saves.
TEST(Binary, WithoutHomeTheDataFolderIsTheUsersOrTheGameSaysWhereItSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
    std::string why;
    const std::string game = testing_support::gameForOthers(why);
    if (game.empty()) GTEST_SKIP() << why;
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=", "XDG_DATA_HOME="};
    const passwd* nobody = ::getpwuid(65534);
    if (nobody != nullptr && !fs::exists(nobody->pw_dir)) {
        TempDir scratch;
        testing_support::openToAll(scratch.path());
        const pid_t pid = testing_support::spawn(game, {}, env, scratch.file("log"), "",
                                                 [] { return testing_support::dropPrivileges(); });
        EXPECT_EQ(exitCode(waitFor(pid, 10)), 1);
        EXPECT_EQ(slurp(scratch.file("log")),
                  "tamberlo: cannot make the data folder " + std::string(nobody->pw_dir) +
                      "/.local/share/tamberlo (Permission denied); not starting\n");
    }
    ASSERT_EQ(::getpwuid(12345), nullptr) << "uid 12345 has a home here";
    TempDir here, scratch;
    testing_support::openToAll(here.path());
    testing_support::openToAll(scratch.path());
    const std::string png = scratch.file("frame.png");
    std::vector<std::string> shot = env;
    shot.push_back("TAMBERLO_SCREENSHOT=" + png);
    shot.push_back("TAMBERLO_SCREENSHOT_FRAME=10");
    const pid_t pid = testing_support::spawn(game, {}, shot, scratch.file("log"), here.path(), [] {
        return ::setgroups(0, nullptr) == 0 && ::setresgid(12345, 12345, 12345) == 0 &&
               ::setresuid(12345, 12345, 12345) == 0;
    });
    EXPECT_TRUE(testing_support::waitForFile(png, 8, 30)) << slurp(scratch.file("log"));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitCode(waitFor(pid, 10)), 0);
    EXPECT_EQ(slurp(scratch.file("log")),
              "tamberlo: no home folder (HOME is not set and user 12345 has none); saving in " + here.path() + "\n");
    EXPECT_NE(slurp(here.file("savedata.ini")).find("credit=5000.00"), std::string::npos);
}

// ---- The wiring: a save that fails, then succeeds ---------------------------

// Presses MUSIC on the title and waits for its save, as a frame that polls
// once the writer is done would see it.
void pressMusic(tamberlo::SdlGame& g) {
    rt::Runtime& r = g.session.runtime;
    const rt::Rect b = r.first(tamberlo::KMusic)->worldBox();
    rt::FrameInput in;
    in.press = rt::Point{b.x + b.w / 2, b.y + b.h / 2};
    r.tick(in);
    r.finish();
    g.session.settings.flush();
}

TEST(Wiring, AFailedSaveIsToldOnceAndTheTitleSaysSoUntilASaveSucceeds) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempDir dir;
    const std::string data = dir.file("data");
    const tamberlo::Tables tables;
    rt::SdlApp app;
    std::string err;
    ASSERT_TRUE(app.init(tamberlo::sdlOptions(tamberlo::kWindowTitle), tables.sprites, tables.sounds, err)) << err;
    const std::string title = SDL_GetWindowTitle(app.window());
    EXPECT_EQ(title, "Tamberlo");
    const std::string notSaved = "Tamberlo - progress is not being saved";
    {
        Stderr capture(dir.file("stderr"));
        // No folder yet: the six defaults fail.
        tamberlo::SdlGame game(app, tables, data + "/savedata.ini", {});
        game.session.settings.flush();
        EXPECT_EQ(SDL_GetWindowTitle(app.window()), notSaved);
        fs::create_directory(data);
        pressMusic(game);  // off
        EXPECT_EQ(SDL_GetWindowTitle(app.window()), title);
        // A folder in the file's place, twice: told the first time only.
        for (int music : {1, 2, 1, 2}) {
            const bool blocked = music == 1;
            if (blocked) fs::rename(data + "/savedata.ini", dir.file("kept.ini"));
            if (blocked) fs::create_directory(data + "/savedata.ini");
            if (!blocked) fs::remove(data + "/savedata.ini");
            if (!blocked) fs::rename(dir.file("kept.ini"), data + "/savedata.ini");
            pressMusic(game);
            EXPECT_EQ(SDL_GetWindowTitle(app.window()), blocked ? notSaved : title);
        }
        EXPECT_EQ(game.session.game.s.prefs.music, 2);
    }
    EXPECT_EQ(slurp(dir.file("stderr")),
              "tamberlo: cannot save " + data + "/savedata.ini (No such file or directory); progress is not being saved\n"
              "tamberlo: cannot save " + data + "/savedata.ini (not a regular file); progress is not being saved\n");
    // The file caught up with everything the failed saves held.
    EXPECT_EQ(slurp(data + "/savedata.ini"),
              "[prefs]\ndenom=1\nmusic=2\ntheme=1\nspeedpick=1\nshowcredits=1\n\n[fakemoney]\ncredit=5000.00\n");
}

// The data folder moved away and another made in its place, as a second
// copy of the game may now be playing there: its file is not saved into,
// and the player is told.
TEST(Wiring, AFolderReplacedWhileTheGameRunsIsNotSavedInto) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempDir dir;
    const std::string data = dir.file("data"), away = dir.file("away");
    fs::create_directory(data);
    rt::FolderLock lock;
    ASSERT_EQ(lock.take(data), rt::FolderLock::Taken);
    const tamberlo::Tables tables;
    rt::SdlApp app;
    std::string err;
    ASSERT_TRUE(app.init(tamberlo::sdlOptions(tamberlo::kWindowTitle), tables.sprites, tables.sounds, err)) << err;
    const std::string theirs = "[fakemoney]\ncredit=1.00\n";
    {
        Stderr capture(dir.file("stderr"));
        tamberlo::SdlGame game(app, tables, data + "/savedata.ini", rt::FolderLock::heldBy({&lock}, data));
        pressMusic(game);  // off
        fs::rename(data, away);
        fs::create_directory(data);
        spit(data + "/savedata.ini", theirs);
        pressMusic(game);  // on
        EXPECT_EQ(SDL_GetWindowTitle(app.window()), std::string(tamberlo::kWindowTitle) + " - progress is not being saved");
    }
    EXPECT_EQ(slurp(dir.file("stderr")), "tamberlo: cannot save " + data +
                                             "/savedata.ini (its folder was moved or replaced while the game ran); "
                                             "progress is not being saved\n");
    EXPECT_EQ(slurp(data + "/savedata.ini"), theirs);
    EXPECT_NE(slurp(away + "/savedata.ini").find("music=2"), std::string::npos);
}

// The loop hands over finished saves every turn, and waits for the last
// one when the game ends, so that its fault too is told.
TEST(Wiring, SavesAreToldAsTheyFinishAndTheLastOneBeforeTheGameEnds) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempDir dir;
    const std::string data = dir.file("missing");  // every save fails
    const tamberlo::Tables tables;
    rt::SdlApp app;
    std::string err;
    ASSERT_TRUE(app.init(tamberlo::sdlOptions(tamberlo::kWindowTitle), tables.sprites, tables.sounds, err)) << err;
    const std::string told = "tamberlo: cannot save " + data +
                             "/savedata.ini (No such file or directory); progress is not being saved\n";
    {
        Stderr capture(dir.file("quit at once"));
        tamberlo::SdlGame game(app, tables, data + "/savedata.ini", {});
        game.session.runtime.quit();
        EXPECT_EQ(game.play(app), 0);
    }
    EXPECT_EQ(slurp(dir.file("quit at once")), told);
    std::vector<std::int64_t> toldAt;
    std::int64_t ended = 0;
    {
        Stderr capture(dir.file("played"));
        tamberlo::SdlGame game(app, tables, data + "/savedata.ini", {});
        auto title = game.session.settings.afterWrite;
        std::promise<void> firstTold;
        game.session.settings.afterWrite = [&](bool ok) {
            toldAt.push_back(game.session.runtime.frameIndex());
            title(ok);
            if (toldAt.size() == 1) firstTold.set_value();
        };
        // Quit once it was told; a loop that tells only at the end is
        // quit after a while all the same.
        std::thread closer([seen = firstTold.get_future()] {
            seen.wait_for(std::chrono::seconds(30));
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        EXPECT_EQ(game.play(app), 0);
        closer.join();
        ended = game.session.runtime.frameIndex();
    }
    EXPECT_EQ(slurp(dir.file("played")), told);
    ASSERT_FALSE(toldAt.empty());
    EXPECT_LT(toldAt.front(), ended);
    EXPECT_EQ(SDL_GetWindowTitle(app.window()), std::string(tamberlo::kWindowTitle) + " - progress is not being saved");
}

TEST(Binary, RunsHeadlessSavesAFrameAndEndsCleanlyOnSigterm) { runSaveAndStop("dummy", SIGTERM); }

TEST(Binary, WithoutASoundCardItRunsSilentAndEndsCleanlyOnSigint) { runSaveAndStop("no-such-driver", SIGINT); }

// As when the terminal it was started from closes; but started with SIGHUP
// ignored (nohup), it plays on.
TEST(Binary, EndsCleanlyOnSighupUnlessStartedIgnoringIt) {
    runSaveAndStop("dummy", SIGHUP);
    TempDir dir;
    const std::string png = dir.file("frame.png");
    const pid_t pid = testing_support::spawn(
        TAMBERLO_BINARY, {"--data-dir", dir.file("data")},
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TAMBERLO_SCREENSHOT=" + png, "TAMBERLO_SCREENSHOT_FRAME=10"},
        dir.file("log"), "", [] { return ::signal(SIGHUP, SIG_IGN) != SIG_ERR; });
    ASSERT_TRUE(testing_support::waitForFile(png, 8, 30)) << slurp(dir.file("log"));
    ::kill(pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some twenty frames
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "ended on SIGHUP";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitCode(waitFor(pid, 10)), 0);
}

// What the sound library says while it looks for a card is not for the
// player: stderr holds the game's one line without a card, nothing with one.
TEST(Binary, StderrHoldsOnlyTheGamesOwnLinesWhateverTheSoundCard) {
    for (const char* driver : {"alsa", ""}) {  // "": SDL's own order of drivers
        SCOPED_TRACE(*driver ? driver : "SDL's choice");
        TempDir dir;
        const std::string out = playOn(dir.path(), false, std::string("SDL_AUDIODRIVER=") + driver);
        std::istringstream lines(out);
        int n = 0;
        for (std::string line; std::getline(lines, line); ++n) EXPECT_EQ(line.rfind("tamberlo: ", 0), 0u) << line;
        EXPECT_LE(n, 1) << out;
    }
}

}  // namespace
