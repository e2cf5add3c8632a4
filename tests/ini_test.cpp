// The INI store: round trips, kept lines and line ends, bad input, files it
// must not write over, links, owners and modes, the memory a load takes,
// failed and interrupted writes, the lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "runtime/folder_lock.hpp"
#include "runtime/ini.hpp"
#include "runtime/ini_numbers.hpp"
#include "shell/settings.hpp"
#include "support/counted_heap.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"
#include "support/unusable.hpp"

namespace {

using testing_support::slurp;
using testing_support::TempDir;
namespace fs = std::filesystem;

using testing_support::spit;

// A store on a file of its own that holds `text`.
struct StoreOn {
    explicit StoreOn(const std::string& text) : path(dir.file("s.ini")), ini(path) { spit(path, text); }
    TempDir dir;
    std::string path;
    rt::FileIniStore ini;
};

// So does a file whose folder is not there, or is a file.
TEST(IniStore, MissingFileReadsAsDefaults) {
    TempDir dir;
    spit(dir.file("plain"), "x");
    for (const std::string& path : {dir.file("savedata.ini"), dir.file("gone/savedata.ini"), dir.file("plain/savedata.ini")}) {
        SCOPED_TRACE(path);
        rt::FileIniStore ini(path);
        EXPECT_TRUE(ini.open()) << ini.fault().reason;
        EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 0);
        EXPECT_EQ(ini.readNumber("fakemoney", "credit", 7), 7);
        EXPECT_TRUE(ini.save());  // nothing written, nothing created
        EXPECT_FALSE(std::ifstream(path).good());
    }
}

TEST(IniStore, MoneyRoundTripsToTheCent) {
    TempDir dir;
    const double values[] = {5000, 4999.93, 0.01, 0.1, -123.45, 312.5, 45.5, 99999.99, 1000000.07, 0, -0.01};
    {
        rt::FileIniStore ini(dir.file("s.ini"));
        ini.open();
        for (std::size_t i = 0; i < std::size(values); ++i) ini.writeNumber("fakemoney", "k" + std::to_string(i), values[i], 2);
        ini.writeNumber("prefs", "denom", 25);
        ASSERT_TRUE(ini.save());
    }
    rt::FileIniStore again(dir.file("s.ini"));
    again.open();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        double v = again.readNumber("fakemoney", "k" + std::to_string(i), -9999);
        EXPECT_EQ(std::llround(v * 100), std::llround(values[i] * 100)) << values[i];
    }
    EXPECT_EQ(again.readNumber("prefs", "denom", 0), 25);
    std::string text = slurp(dir.file("s.ini"));
    EXPECT_NE(text.find("denom=25\n"), std::string::npos);
    EXPECT_NE(text.find("=4999.93\n"), std::string::npos);
    EXPECT_NE(text.find("=-0.01\n"), std::string::npos);
    EXPECT_EQ(text.find("-0.00"), std::string::npos);
}

TEST(IniStore, KeepsWhatItWasNotAskedToChange) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    spit(path,
         "; written by hand\r\n"
         "[prefs]\n"
         "denom = 5\n"
         "colour=blue\n"
         "\n"
         "[extra]\n"
         "note=keep me\n");
    rt::FileIniStore ini(path);
    ini.open();
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 5);
    ini.writeNumber("prefs", "denom", 10);
    ini.writeNumber("prefs", "music", 2);
    ini.writeNumber("fakemoney", "credit", 5000, 2);
    ASSERT_TRUE(ini.save());
    // Lines it keeps keep their own line ends; a file with both writes LF.
    EXPECT_EQ(slurp(path),
              "; written by hand\r\n"
              "[prefs]\n"
              "denom=10\n"
              "colour=blue\n"
              "music=2\n"
              "\n"
              "[extra]\n"
              "note=keep me\n"
              "\n"
              "[fakemoney]\n"
              "credit=5000.00\n");
}

// A key above the first header is in no section: it stands in for no
// section's key, and a save leaves it as it is.
TEST(IniStore, KeysAboveTheFirstHeaderBelongToNoSection) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    const std::string top = "credit=9\nmusic=2\n";
    spit(path, top + "[fakemoney]\ncredit=5\n");
    rt::FileIniStore ini(path);
    ASSERT_TRUE(ini.open());
    EXPECT_EQ(ini.readNumber("fakemoney", "credit", 0), 5);
    EXPECT_EQ(ini.readNumber("prefs", "music", 0), 0);
    EXPECT_FALSE(ini.readScaled("prefs", "credit", 2));
    ini.writeNumber("prefs", "music", 1);
    ini.writeNumber("fakemoney", "credit", 7);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(slurp(path), top + "[fakemoney]\ncredit=7\n\n[prefs]\nmusic=1\n");
}

// What the store finds of a key, and where a save puts it, whether the key
// is one of the caller's own (found as the file is read) or any other (found
// when asked): the first line of a key counts, keys above the first header
// belong to no section, a section may come back later in the file, names
// may stand among blanks, and a key or section the file lacks is added.
TEST(IniStore, KeysAreFoundAsTheFileHasThemWhetherTheCallersOwnOrNot) {
    struct Read {
        const char *section, *key;
        double want;
    };
    struct Case {
        const char* name;
        std::string before;
        std::vector<Read> reads;
        std::string after;  // once prefs/denom=10, prefs/theme=3 and /top=4 are written
    };
    const Case cases[] = {
        {"the first line of a key counts", "[prefs]\ndenom=5\ndenom=7\ntheme=1\ntheme=2\n",
         {{"prefs", "denom", 5}, {"prefs", "theme", 1}},
         "top=4\n[prefs]\ndenom=10\ndenom=7\ntheme=3\ntheme=2\n"},
        {"keys above the first header are no section's", "denom=3\ntop=1\n[prefs]\nmusic=2\n",
         {{"prefs", "denom", -1}, {"", "denom", 3}, {"", "top", 1}, {"prefs", "music", 2}},
         "denom=3\ntop=4\n[prefs]\nmusic=2\ndenom=10\ntheme=3\n"},
        {"a section that comes back", "[prefs]\ndenom=5\n\n[fakemoney]\ncredit=1\n[prefs]\nmusic=2\ntheme=8\n\n[x]\n",
         {{"prefs", "denom", 5}, {"prefs", "music", 2}, {"prefs", "theme", 8}, {"fakemoney", "credit", 1}},
         "top=4\n[prefs]\ndenom=10\n\n[fakemoney]\ncredit=1\n[prefs]\nmusic=2\ntheme=3\n\n[x]\n"},
        {"a key added to a section that comes back goes to its last stretch",
         "[prefs]\ndenom=5\n[other]\ntheme=9\n[prefs]\nmusic=2\n\n[other]\n",
         {{"prefs", "theme", -1}, {"other", "theme", 9}},
         "top=4\n[prefs]\ndenom=10\n[other]\ntheme=9\n[prefs]\nmusic=2\ntheme=3\n\n[other]\n"},
        {"a section that comes back last", "[prefs]\ndenom=5\n[other]\n[prefs]\nmusic=2\n",
         {{"prefs", "music", 2}},
         "top=4\n[prefs]\ndenom=10\n[other]\n[prefs]\nmusic=2\ntheme=3\n"},
        {"names among blanks", "[ prefs ]\n  denom = 5 \n\ttheme\t=\t6\n",
         {{"prefs", "denom", 5}, {"prefs", "theme", 6}},
         "top=4\n[ prefs ]\ndenom=10\ntheme=3\n"},
        {"a key of the same name in another section", "[other]\ndenom=9\n[prefs]\n",
         {{"prefs", "denom", -1}, {"other", "denom", 9}},
         "top=4\n[other]\ndenom=9\n[prefs]\ndenom=10\ntheme=3\n"},
        {"a section the file lacks", "[other]\nnote=1\n", {{"prefs", "denom", -1}},
         "top=4\n[other]\nnote=1\n\n[prefs]\ndenom=10\ntheme=3\n"},
        {"lines that are neither header nor key", "[prefs]\ndenom=5\n[broken\nx]\ntheme=6\nnote\nmusic=2\n",
         {{"prefs", "denom", 5}, {"prefs", "theme", 6}, {"prefs", "music", 2}},
         "top=4\n[prefs]\ndenom=10\n[broken\nx]\ntheme=3\nnote\nmusic=2\n"},
        {"a byte-order mark and CR LF", "\xEF\xBB\xBF[prefs]\r\ndenom=5\r\n", {{"prefs", "denom", 5}},
         "\xEF\xBB\xBFtop=4\r\n[prefs]\r\ndenom=10\r\ntheme=3\r\n"},
    };
    for (const bool own : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", the caller's own keys" : ", keys of no one"));
            StoreOn file(c.before);
            if (own) file.ini.ownKeys({{"prefs", "denom", 3}, {"prefs", "music", 3}, {"prefs", "theme", 3}, {"", "top", 3}});
            ASSERT_TRUE(file.ini.open());
            for (const Read& r : c.reads) EXPECT_EQ(file.ini.readNumber(r.section, r.key, -1), r.want) << r.section << "/" << r.key;
            file.ini.writeNumber("prefs", "denom", 10);
            file.ini.writeNumber("prefs", "theme", 3);
            file.ini.writeNumber("", "top", 4);
            EXPECT_EQ(file.ini.render(), c.after);
        }
    }
}

// A file read once and then no more (here a folder took its place) has
// none of the keys the first read found.
TEST(IniStore, AFileThatCannotBeReadAgainHasNoneOfTheKeysReadBefore) {
    StoreOn file("[prefs]\ndenom=5\n");
    file.ini.ownKeys({{"prefs", "denom", 3}});
    ASSERT_TRUE(file.ini.open());
    EXPECT_EQ(file.ini.readNumber("prefs", "denom", -1), 5);
    fs::remove(file.path);
    fs::create_directory(file.path);
    EXPECT_FALSE(file.ini.open());
    EXPECT_EQ(file.ini.readNumber("prefs", "denom", -1), -1);
    EXPECT_EQ(file.ini.render(), "");
    file.ini.writeNumber("prefs", "denom", 10);
    file.ini.writeNumber("prefs", "music", 2);
    EXPECT_EQ(file.ini.render(), "[prefs]\ndenom=10\nmusic=2\n");
}

TEST(IniStore, ValuesThatAreNotFiniteNumbersReadAsMissing) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    spit(path,
         "[s]\na=abc\nb=nan\nc=inf\nd=1e999\ne=\nf=12x\ng=\"42\"\nh= +7.5 \ni=-3\nj=0x10\n[s\nk=1\n");
    rt::FileIniStore ini(path);
    ini.open();
    struct Case {
        const char* key;
        double want;
    };
    for (auto c : {Case{"a", -1}, Case{"b", -1}, Case{"c", -1}, Case{"d", -1}, Case{"e", -1}, Case{"f", -1},
                   Case{"g", 42}, Case{"h", 7.5}, Case{"i", -3}, Case{"j", -1}, Case{"k", 1}})
        EXPECT_EQ(ini.readNumber("s", c.key, -1), c.want) << c.key;
}

TEST(IniStore, GarbageFileNeverCrashesAndStaysReadable) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
    junk += "\n[prefs]\ndenom=2\n=\n[]\n[[x]]\n";
    spit(path, junk);
    rt::FileIniStore ini(path);
    ini.open();
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 2);
    ini.writeNumber("prefs", "denom", 5);
    ASSERT_TRUE(ini.save());
    rt::FileIniStore again(path);
    again.open();
    EXPECT_EQ(again.readNumber("prefs", "denom", 0), 5);
}

// A write stopped before each step leaves the old file whole; one that got
// through the rename leaves the new one, but a folder not synced may bring
// the old one back after a power loss, so that too is a failed write. No
// temporary file is left behind.
TEST(IniStore, InterruptedWriteNeverLeavesATornFile) {
    const std::string before = "[fakemoney]\ncredit=100.00\n";
    for (auto stop : {rt::WriteStep::CreateTemp, rt::WriteStep::WriteData, rt::WriteStep::Sync, rt::WriteStep::Rename,
                      rt::WriteStep::SyncDir}) {
        TempDir dir;
        const std::string path = dir.file("s.ini");
        spit(path, before);
        rt::FileIniStore ini(path);
        ini.open();
        ini.writeNumber("fakemoney", "credit", 250.75, 2);
        ini.seam = [stop](rt::WriteStep s, const std::function<int()>& step) {
            if (s != stop) return step();
            errno = EIO;
            return -1;
        };
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(ini.fault().reason, std::strerror(EIO));
        EXPECT_EQ(slurp(path), stop == rt::WriteStep::SyncDir ? "[fakemoney]\ncredit=250.75\n" : before)
            << rt::stepName(stop);
        int files = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 1) << static_cast<int>(stop);
    }
}

TEST(IniStore, OldTemporariesOfAKilledWriterAreSweptYoungOnesKept) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    spit(path, "[prefs]\ndenom=5\n");
    spit(path + ".tmp-old123", "[prefs]\nden");
    spit(path + ".tmp-new456", "[prefs]\nde");
    spit(dir.file("other.tmp-old789"), "x");  // not ours
    spit(path + ".bak", "x");                // nor this
    ASSERT_EQ(::mkfifo((path + ".tmp-pipe12").c_str(), 0600), 0);
    spit(dir.file("target"), "x");
    fs::create_symlink(dir.file("target"), path + ".tmp-link12");
    namespace fs = std::filesystem;
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const std::string& f : {path, path + ".tmp-old123", dir.file("other.tmp-old789"), path + ".bak",
                                 path + ".tmp-pipe12", dir.file("target")})
        fs::last_write_time(f, old);
    const timespec then[2] = {{::time(nullptr) - 300, 0}, {::time(nullptr) - 300, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (path + ".tmp-link12").c_str(), then, AT_SYMLINK_NOFOLLOW), 0);
    rt::FileIniStore ini(path);
    ini.open();
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 5);
    EXPECT_FALSE(fs::exists(path + ".tmp-old123"));
    EXPECT_TRUE(fs::exists(path + ".tmp-new456"));
    EXPECT_TRUE(fs::exists(dir.file("other.tmp-old789")));
    // Only the writer's own files go: not the file itself, nor what is not
    // a file.
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".bak"));
    EXPECT_TRUE(fs::is_fifo(path + ".tmp-pipe12"));
    EXPECT_TRUE(fs::is_symlink(path + ".tmp-link12"));
}

using testing_support::temporaries;

// A file that is there but cannot be read is never replaced: open() says
// so, and save() writes nothing over it, however much was written.
TEST(IniStore, OnlyAMissingFileReadsAsEmptyTheRestAreNeverWrittenOver) {
    for (const auto& c : testing_support::unusableFiles()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("savedata.ini");
        c.make(path);
        rt::FileIniStore ini(path);
        EXPECT_FALSE(ini.open());
        EXPECT_EQ(ini.fault().kind, c.kind);
        EXPECT_EQ(ini.fault().reason, c.reason);
        EXPECT_EQ(ini.readNumber("fakemoney", "credit", 0), 0);
        ini.writeNumber("fakemoney", "credit", 5000, 2);
        EXPECT_FALSE(ini.save());
        EXPECT_FALSE(ini.save());  // nor says a second save that it did
        EXPECT_EQ(ini.fault().kind, c.kind);
        EXPECT_TRUE(testing_support::stillAsMade(path));
        // Nor does a store that never read it, nor a bare write what is not
        // a file.
        rt::FileIniStore unread(path);
        unread.writeNumber("fakemoney", "credit", 5000, 2);
        EXPECT_FALSE(unread.save());
        EXPECT_TRUE(testing_support::stillAsMade(path));
        if (c.kind == rt::IniFault::NotRegularFile) {
            const int folder = rt::openFolder(dir.path());
            EXPECT_EQ(rt::writeFileAtomically(folder, "savedata.ini", "x").kind, rt::IniFault::NotRegularFile);
            ::close(folder);
            EXPECT_TRUE(testing_support::stillAsMade(path));
        }
        EXPECT_EQ(temporaries(dir.path()), 0);
    }
}

// Exit codes of the unprivileged child: which check failed.
enum Check { Fine, OpenedUnreadable, DidNotOpen, ReadWrong, WroteOver, WrongFault, CouldNotWriteOwnFile };

// A file the child may not write over stays as it was: one it cannot read,
// one it may read but not write, and one it may write that stays another
// user's, as the save could not keep its owner. Its own file in the same
// folder is saved: only those are refused.
TEST(IniStore, AnotherUsersFileAReadOnlyFileAndOneWhoseOwnerCannotBeKeptAreNeverWrittenOver) {
    struct Case {
        const char* name;
        mode_t mode;
        bool readable;
        std::string reason;
        bool anotherUsers;  // the child must not be the file's owner
    };
    const std::string denied = std::strerror(EACCES);
    const Case cases[] = {
        {"unreadable", 0, false, denied, false},   // only root could read it
        {"read-only", 0444, true, denied, false},  // only root could write it
        {"another user's, writable by all", 0666, true, "its owner and group cannot be kept", true},
    };
    std::string leftOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        if (c.anotherUsers && !testing_support::unprivilegedIsAnotherUser(why)) {
            leftOut += std::string("; ") + c.name + ": " + why;
            continue;
        }
        TempDir dir;
        testing_support::openToAll(dir.path());  // the child may make its temporaries here
        const std::string path = dir.file("s.ini"), text = "[fakemoney]\ncredit=777.00\n";
        spit(path, text);
        ::chmod(path.c_str(), c.mode);
        const int check = testing_support::asUnprivileged(
            [&] {
                rt::FileIniStore ini(path);
                if (ini.open() != c.readable) return c.readable ? DidNotOpen : OpenedUnreadable;
                if (c.readable ? ini.readNumber("fakemoney", "credit", 0) != 777
                               : ini.fault().kind != rt::IniFault::Permission)
                    return ReadWrong;
                ini.writeNumber("fakemoney", "credit", 5000, 2);
                if (ini.save()) return WroteOver;
                if (ini.fault().kind != rt::IniFault::Permission || ini.fault().reason != c.reason) return WrongFault;
                rt::FileIniStore own(dir.file("own.ini"));
                own.open();
                own.writeNumber("fakemoney", "credit", 1, 2);
                return own.save() ? Fine : CouldNotWriteOwnFile;
            },
            why);
        if (check < 0) GTEST_SKIP() << why;
        EXPECT_EQ(check, Fine);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, ::geteuid());
        ::chmod(path.c_str(), 0600);  // for a reader that is not root
        EXPECT_EQ(slurp(path), text);
        EXPECT_EQ(temporaries(dir.path()), 0);
    }
    if (!leftOut.empty()) GTEST_SKIP() << "the other cases ran; left out" << leftOut;
}

// A saved file keeps its mode, and its owner and group: the same user's
// file saved by root stays the user's, root's file of another group stays
// that group's, and another user's file of the saver's group (a shared
// folder whose files take its group) stays that user's.
TEST(IniStore, ASaveKeepsOwnerGroupAndMode) {
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
    };
    std::string leftOut;
    for (const Case& c : {Case{"this user's", ::geteuid(), ::getegid()}, Case{"another user's", 12345, 12346},
                          Case{"another group's", ::geteuid(), 12346},
                          Case{"another user's, of this group", 12345, ::getegid()}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("s.ini");
        spit(path, "[prefs]\ndenom=5\n");
        if (::chown(path.c_str(), c.owner, c.group) != 0) {
            leftOut += std::string("; ") + c.name + ": only root gives a file away (" + std::strerror(errno) + ")";
            continue;
        }
        ::chmod(path.c_str(), 0640);
        rt::FileIniStore ini(path);
        ASSERT_TRUE(ini.open());
        ini.writeNumber("prefs", "denom", 10);
        ASSERT_TRUE(ini.save());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(slurp(path), "[prefs]\ndenom=10\n");
        EXPECT_EQ(temporaries(dir.path()), 0);
    }
    if (!leftOut.empty()) GTEST_SKIP() << "the other cases ran; left out" << leftOut;
}

// A new file is made as any program makes one, 0666 less the umask.
TEST(IniStore, ANewFileFollowsTheUmask) {
    TempDir dir;
    struct stat st {};
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
        const std::string made = dir.file("new" + std::to_string(mask) + ".ini");
        const mode_t before = ::umask(mask);
        rt::FileIniStore fresh(made);
        fresh.open();
        fresh.writeNumber("prefs", "denom", 2);
        const bool saved = fresh.save();
        ::umask(before);
        ASSERT_TRUE(saved) << mask;
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << mask;
    }
    EXPECT_EQ(temporaries(dir.path()), 0);
}

TEST(IniStore, AByteOrderMarkAndWindowsLineEndsAreKept) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    spit(path, "\xEF\xBB\xBF[fakemoney]\r\ncredit=1234.56\r\n[prefs]\r\ndenom=5\r\n");
    rt::FileIniStore ini(path);
    ASSERT_TRUE(ini.open());
    EXPECT_EQ(ini.readNumber("fakemoney", "credit", 0), 1234.56);
    ini.writeNumber("fakemoney", "credit", 1000, 2);
    ini.writeNumber("fakemoney", "overall", -5, 2);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(slurp(path), "\xEF\xBB\xBF[fakemoney]\r\ncredit=1000.00\r\noverall=-5.00\r\n[prefs]\r\ndenom=5\r\n");
}

// A file keeps its line ends: one in CR LF throughout is written so, lines
// the store does not touch keep theirs, and the rest are LF.
TEST(IniStore, LineEndsOfTheFileAreKept) {
    struct Case {
        const char* name;
        std::string before, after;
    };
    const Case cases[] = {
        {"CR LF throughout", "[prefs]\r\ndenom=5\r\n; note\r\n",
         "[prefs]\r\ndenom=10\r\n; note\r\nmusic=2\r\n\r\n[fakemoney]\r\ncredit=5000.00\r\n"},
        {"CR LF without one at the end", "[prefs]\r\ndenom=5",
         "[prefs]\r\ndenom=10\r\nmusic=2\r\n\r\n[fakemoney]\r\ncredit=5000.00\r\n"},
        {"both", "[prefs]\r\ndenom=5\n; note\r\n", "[prefs]\r\ndenom=10\n; note\r\nmusic=2\n\n[fakemoney]\ncredit=5000.00\n"},
        {"LF without one at the end", "[prefs]\n; note", "[prefs]\n; note\ndenom=10\nmusic=2\n\n[fakemoney]\ncredit=5000.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreOn file(c.before);
        ASSERT_TRUE(file.ini.open());
        file.ini.writeNumber("prefs", "denom", 10);
        file.ini.writeNumber("prefs", "music", 2);
        file.ini.writeNumber("fakemoney", "credit", 5000, 2);
        ASSERT_TRUE(file.ini.save());
        EXPECT_EQ(slurp(file.path), c.after);
        // Saved again, it stays as it is.
        rt::FileIniStore again(file.path);
        ASSERT_TRUE(again.open());
        again.writeNumber("prefs", "denom", 10);
        ASSERT_TRUE(again.save());
        EXPECT_EQ(slurp(file.path), c.after);
    }
}

// Writes replace the file a link leads to and keep its permission bits.
TEST(IniStore, WritesGoThroughLinksAndKeepTheModeOfTheFile) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string target = dir.file("real/savedata.ini");
    spit(target, "[prefs]\ndenom=5\n");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink("real/savedata.ini", dir.file("hop"));  // relative, through a second link
    fs::create_symlink(dir.file("hop"), dir.file("savedata.ini"));
    rt::FileIniStore ini(dir.file("savedata.ini"));
    EXPECT_EQ(ini.path(), dir.file("real/savedata.ini"));
    ASSERT_TRUE(ini.open());
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 5);
    ini.writeNumber("prefs", "denom", 10);
    ASSERT_TRUE(ini.save());
    EXPECT_TRUE(fs::is_symlink(dir.file("savedata.ini")));
    EXPECT_TRUE(fs::is_symlink(dir.file("hop")));
    EXPECT_EQ(slurp(target), "[prefs]\ndenom=10\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(temporaries(dir.file("real")), 0);

    // A link to a file not made yet makes it there.
    fs::create_symlink("real/later.ini", dir.file("later.ini"));
    rt::FileIniStore later(dir.file("later.ini"));
    EXPECT_TRUE(later.open());
    later.writeNumber("prefs", "denom", 2);
    ASSERT_TRUE(later.save());
    EXPECT_TRUE(fs::is_symlink(dir.file("later.ini")));
    EXPECT_EQ(slurp(dir.file("real/later.ini")), "[prefs]\ndenom=2\n");

    // A private file stays private.
    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(ini.open());
    ini.writeNumber("prefs", "denom", 25);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
}

// Every failed write says what kind of fault stopped it, and why.
TEST(IniStore, FailedWritesSayWhy) {
    struct Seamed {
        rt::WriteStep step;
        int error;
        rt::IniFault::Kind kind;
    };
    for (const Seamed c : {Seamed{rt::WriteStep::CreateTemp, EACCES, rt::IniFault::Permission},
                           Seamed{rt::WriteStep::CreateTemp, EROFS, rt::IniFault::Permission},
                           Seamed{rt::WriteStep::WriteData, ENOSPC, rt::IniFault::DiskFull},
                           Seamed{rt::WriteStep::Sync, EDQUOT, rt::IniFault::DiskFull},
                           Seamed{rt::WriteStep::Sync, EIO, rt::IniFault::Io},
                           Seamed{rt::WriteStep::Rename, EISDIR, rt::IniFault::NotRegularFile},
                           Seamed{rt::WriteStep::SyncDir, EIO, rt::IniFault::Io}}) {
        SCOPED_TRACE(rt::stepName(c.step));
        TempDir dir;
        rt::FileIniStore ini(dir.file("s.ini"));
        ini.seam = [c](rt::WriteStep s, const std::function<int()>& step) {
            if (s != c.step) return step();
            errno = c.error;
            return -1;
        };
        ini.open();
        ini.writeNumber("prefs", "denom", 5);
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(ini.fault().kind, c.kind);
        EXPECT_EQ(ini.fault().reason, std::strerror(c.error));
        EXPECT_EQ(temporaries(dir.path()), 0);
        // What the failed save could not write, the next one writes, with
        // nothing new asked of it.
        ini.seam = {};
        EXPECT_TRUE(ini.save());
        EXPECT_EQ(slurp(dir.file("s.ini")), "[prefs]\ndenom=5\n");
    }

    // And for real: a folder that is missing, a "folder" that is a plain
    // file (unwritable even by root), a folder where the file should be.
    TempDir dir;
    spit(dir.file("plain"), "x");
    fs::create_directory(dir.file("taken.ini"));
    struct Real {
        std::string path;
        rt::IniFault::Kind kind;
    };
    for (const Real& c : {Real{dir.file("missing/s.ini"), rt::IniFault::Folder},
                          Real{dir.file("plain/s.ini"), rt::IniFault::Folder},
                          Real{dir.file("taken.ini"), rt::IniFault::NotRegularFile}}) {
        SCOPED_TRACE(c.path);
        rt::FileIniStore ini(c.path);
        ini.open();
        ini.writeNumber("prefs", "denom", 5);
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(ini.fault().kind, c.kind);
        EXPECT_FALSE(ini.fault().reason.empty());
        EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 5);  // memory keeps the value
    }
    EXPECT_TRUE(fs::is_directory(dir.file("taken.ini")));
}

TEST(IniStore, ScaledReadsRoundHalfAwayFromZeroOnTheDigitsThemselves) {
    struct Case {
        const char* text;
        std::int64_t cents;
        bool exact;
    };
    // 12.345 as a double is 12.3449999...: rounding the double would give 1234.
    for (const Case c : {Case{"12.345", 1235, false}, Case{"-0.125", -13, false}, Case{"0.005", 1, false},
                         Case{"0.0049999", 0, false}, Case{"-0.004", 0, false}, Case{"12.340", 1234, true},
                         Case{"4999.93", 499993, true}, Case{"1e3", 100000, true}, Case{"1.2345E1", 1235, false},
                         Case{"5e-3", 1, false}, Case{"4e-3", 0, false}, Case{"\"7.5\"", 750, true},
                         Case{"+0.015", 2, false}, Case{"000.10", 10, true}, Case{"0", 0, true},
                         Case{".5", 50, true}, Case{"99999999999999.995", 10000000000000000, false},
                         Case{"1234567890123456.78", 123456789012345678, true}}) {
        std::int64_t v = -1;
        bool exact = !c.exact;
        EXPECT_TRUE(rt::parseScaled(c.text, 2, v, exact)) << c.text;
        EXPECT_EQ(v, c.cents) << c.text;
        EXPECT_EQ(exact, c.exact) << c.text;
    }
    std::int64_t v = 0;
    bool exact = true;
    for (const char* bad : {"", "abc", "1e", "nan", "inf", "0x10", "12.3.4", "1e17", "12345678901234567"})
        EXPECT_FALSE(rt::parseScaled(bad, 2, v, exact)) << bad;
}

// ---- Memory -----------------------------------------------------------------

std::string times(const std::string& part, std::size_t n) {
    std::string out;
    out.reserve(part.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += part;
    return out;
}

// A file that grows while it is read is read to the limit and no further:
// grown to exactly the limit it is read, a byte more is refused.
// A read or write interrupted by a signal is made again: neither a load
// nor a save fails for it.
TEST(IniStore, InterruptedReadsAndWritesAreMadeAgain) {
    StoreOn file("[prefs]\ndenom=5\ntheme=2\n");
    int calls = 0;
    auto interrupted = [&] {
        errno = EINTR;
        return ++calls % 2 == 1;
    };
    file.ini.calls.read = [&](int fd, void* data, std::size_t n) -> ssize_t {
        return interrupted() ? -1 : ::read(fd, data, std::min<std::size_t>(n, 3));
    };
    file.ini.calls.write = [&](int fd, const void* data, std::size_t n) -> ssize_t {
        return interrupted() ? -1 : ::write(fd, data, std::min<std::size_t>(n, 3));
    };
    ASSERT_TRUE(file.ini.open()) << file.ini.fault().reason;
    EXPECT_EQ(file.ini.readNumber("prefs", "denom", 0), 5);
    EXPECT_EQ(file.ini.readNumber("prefs", "theme", 0), 2);
    file.ini.writeNumber("prefs", "denom", 10);
    ASSERT_TRUE(file.ini.save()) << file.ini.fault().reason;
    EXPECT_EQ(slurp(file.path), "[prefs]\ndenom=10\ntheme=2\n");
    EXPECT_GT(calls, 20);
}

// Another writer's file at the name of the temporary, made between the
// choice of the name and its creation: it is left as it was, and the save
// lands whole under another name.
TEST(IniStore, AFileMadeAtTheNameOfTheTemporaryIsNeverWrittenInto) {
    StoreOn file("[prefs]\ndenom=5\n");
    ASSERT_TRUE(file.ini.open());
    const std::string theirs(4096, 'x');
    std::string taken;
    const rt::FileCalls real;
    file.ini.calls.create = [&](int dir, const char* name, int flags, mode_t mode) {
        if (taken.empty()) {
            taken = file.dir.file(name);
            spit(taken, theirs);
        }
        return real.create(dir, name, flags, mode);
    };
    file.ini.writeNumber("prefs", "denom", 10);
    ASSERT_TRUE(file.ini.save()) << file.ini.fault().reason;
    EXPECT_EQ(slurp(file.path), "[prefs]\ndenom=10\n");
    EXPECT_EQ(slurp(taken), theirs);
}

// A store handed a folder it cannot keep (no descriptor to be had) reads
// and writes nothing: never the folder at the path instead, which may be
// another by now.
TEST(IniStore, AStoreWhoseFolderCannotBeKeptNeverGoesByThePath) {
    TempDir dir;
    const std::string path = dir.file("s.ini");
    spit(path, "[prefs]\ndenom=5\n");
    const int closed = rt::openFolder(dir.path());
    ASSERT_GE(closed, 0);
    ::close(closed);
    rt::FileIniStore ini(path, closed);
    EXPECT_FALSE(ini.open());
    EXPECT_EQ(ini.fault().reason, std::strerror(EBADF));
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 0);
    ini.writeNumber("prefs", "denom", 10);
    EXPECT_FALSE(ini.save());
    EXPECT_EQ(slurp(path), "[prefs]\ndenom=5\n");
}

TEST(IniStore, AFileThatGrowsWhileItIsReadStopsAtTheLimit) {
    constexpr auto kLimit = static_cast<std::size_t>(rt::FileIniStore::kMaxFileSize);
    for (const std::size_t grown : {1u, 2u}) {
        SCOPED_TRACE(grown);
        TempDir dir;
        const std::string path = dir.file("s.ini");
        spit(path, "; " + std::string(kLimit - 4, 'x') + "\n");  // a byte short of the limit
        rt::FileIniStore ini(path);
        ini.ownKeys({});
        ASSERT_EQ(ini.readLimit(), rt::FileIniStore::kMaxFileSize);
        bool grew = false;
        ini.calls.read = [&](int fd, void* data, std::size_t n) {
            if (!grew) std::ofstream(path, std::ios::app) << std::string(grown, '\n');
            grew = true;
            return ::read(fd, data, n);
        };
        EXPECT_EQ(ini.open(), grown == 1);
        EXPECT_EQ(ini.fault().kind, grown == 1 ? rt::IniFault::None : rt::IniFault::TooLarge);
    }
}

// A load keeps the text once and four bytes for each header and key line:
// nothing for a blank line, and a section's name only where it stands.
TEST(IniStore, ALoadTakesAtMostThreeTimesTheFileWhateverItsShape) {
    const std::string name(2000, 's');
    constexpr std::size_t kLines = 200000;
    struct Shape {
        const char* name;
        std::string text;
    };
    const Shape shapes[] = {
        {"a long section name, then blank lines", "[" + name + "]\n" + std::string(kLines, '\n')},
        {"blank lines", std::string(kLines, '\n')},
        {"short keys", times("a=\n", kLines)},
        {"keys without a name", times("=\n", kLines)},
        {"short headers", times("[]\n", kLines)},
        {"one long line", std::string(kLines, 'x')},
        {"the long section over and over", times("[" + name + "]\nk=1\n", 100)},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        StoreOn file(shape.text);
        std::int64_t peak = 0;
        {
            const testing_support::heap::PeakSince since;
            ASSERT_TRUE(file.ini.open());
            peak = since.bytes();
        }
        EXPECT_LE(peak, 3 * static_cast<std::int64_t>(shape.text.size()) + 65536) << peak << " bytes";
        file.ini.writeNumber(name, "k", 2);
        EXPECT_EQ(file.ini.readNumber(name, "k", 0), 2);
    }
}

// A file there is no memory for is one that cannot be read: kept as it is,
// and told, never the end of the game.
TEST(IniStore, AFileThereIsNoMemoryForIsKeptAndTold) {
    TempDir dir;
    const std::string path = dir.file("savedata.ini");
    const std::string text = "[fakemoney]\ncredit=1234.56\n" + std::string(1 << 20, '\n');
    spit(path, text);
    {
        rt::FileIniStore ini(path);
        const testing_support::heap::Refuse refuse(1 << 19);
        EXPECT_FALSE(ini.open());
        EXPECT_EQ(ini.fault().reason, std::strerror(ENOMEM));
        EXPECT_EQ(ini.readNumber("fakemoney", "credit", 0), 0);
        ini.writeNumber("fakemoney", "credit", 5000, 2);
        EXPECT_FALSE(ini.save());
    }
    std::vector<std::string> told;
    tamberlo::GameState s;
    {
        tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
        settings.tell = [&](const std::string& line) { told.push_back(line); };
        {
            const testing_support::heap::Refuse refuse(1 << 19);
            settings.load(s);
        }
        settings.writePref("music", 2);
        settings.flush();
        EXPECT_FALSE(settings.saving());
    }
    EXPECT_EQ(s.bank.credit, tamberlo::kNewPlayerCredit);
    EXPECT_EQ(told, std::vector<std::string>{"cannot read " + path + " (" + std::strerror(ENOMEM) +
                                             "); playing on the defaults and saving nothing, so that the file stays "
                                             "as it is"});
    EXPECT_EQ(slurp(path), text);
}

// flock(2) as on NFS, which locks only files open for writing.
int nfsFlock(int fd, int operation) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

// The lock is on the folder itself: nothing done to the files in it undoes
// it, another name of the folder is the folder, and it ends with its holder.
TEST(FolderLock, OneHolderOfAFolderAtATimeWhateverBecomesOfTheFilesInIt) {
    TempDir dir;
    const std::string data = dir.file("data");
    fs::create_directory(data);
    spit(data + "/savedata.ini", "[prefs]\n");
    auto first = std::make_unique<rt::FolderLock>();
    ASSERT_EQ(first->take(data), rt::FolderLock::Taken);
    rt::FolderLock second;
    fs::remove(data + "/savedata.ini");
    fs::create_directory(data + "/savedata.ini.lock");
    fs::create_symlink("nowhere", data + "/savedata.ini");
    EXPECT_EQ(second.take(data), rt::FolderLock::Busy);
    EXPECT_EQ(second.error(), EWOULDBLOCK);
    fs::create_directory_symlink(data, dir.file("alias"));
    EXPECT_EQ(second.take(dir.file("alias")), rt::FolderLock::Busy);
    EXPECT_TRUE(first->holds(dir.file("alias")));
    EXPECT_FALSE(first->holds(dir.path()));
    EXPECT_FALSE(second.holds(data));
    first.reset();
    EXPECT_EQ(second.take(data), rt::FolderLock::Taken);
    // A lock taken on another folder lets go of the one it held.
    EXPECT_EQ(second.take(dir.path()), rt::FolderLock::Taken);
    EXPECT_EQ(rt::FolderLock().take(data), rt::FolderLock::Taken);

    // What cannot be opened as a folder cannot be locked.
    spit(dir.file("plain"), "x");
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{dir.file("missing"), ENOENT}, Case{dir.file("plain"), ENOTDIR}}) {
        rt::FolderLock lock;
        EXPECT_EQ(lock.take(c.path), rt::FolderLock::Unopened) << c.path;
        EXPECT_EQ(lock.error(), c.error) << c.path;
    }
    // A file system that locks only files open for writing, as NFS does,
    // refuses the folder; its lock file, made private, keeps a second copy
    // out instead, on that machine and on any other.
    const auto nfs = nfsFlock;
    {
        const mode_t before = ::umask(027);
        auto held = std::make_unique<rt::FolderLock>();
        rt::FolderLock other;
        held->flockCall = nfs;
        other.flockCall = nfs;
        ASSERT_EQ(held->take(data), rt::FolderLock::Taken);
        ::umask(before);
        const std::string file = data + "/" + rt::FolderLock::kLockFile;
        ASSERT_TRUE(fs::is_regular_file(file));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u & ~027u);
        EXPECT_TRUE(held->holds(data));
        EXPECT_EQ(other.take(data), rt::FolderLock::Busy);
        held.reset();
        EXPECT_EQ(other.take(data), rt::FolderLock::Taken);
    }

    // Only a file system without locks is no reason to refuse.
    for (int err : {ENOLCK, EOPNOTSUPP}) EXPECT_EQ(rt::FolderLock::outcomeOf(err), rt::FolderLock::Unsupported) << err;
    for (int err : {EBADF, EINVAL, EACCES, EIO}) EXPECT_EQ(rt::FolderLock::outcomeOf(err), rt::FolderLock::Failed) << err;
    EXPECT_EQ(rt::FolderLock::outcomeOf(EWOULDBLOCK), rt::FolderLock::Busy);
}

// A lock file that is a symbolic link, to a file outside the folder or to
// none, is not followed: nothing outside is made, changed or locked, and
// the lock fails, so that the game does not start.
TEST(FolderLock, ALockFileThatIsASymbolicLinkIsNotFollowed) {
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "to a file" : "to nothing");
        TempDir data, outside;
        const std::string link = data.file(rt::FolderLock::kLockFile), target = outside.file("theirs");
        if (there) spit(target, "theirs\n");
        fs::create_symlink(target, link);
        rt::FolderLock lock;
        lock.flockCall = nfsFlock;
        EXPECT_EQ(lock.take(data.path()), rt::FolderLock::Failed);
        EXPECT_EQ(lock.error(), ELOOP);
        EXPECT_EQ(lock.folder(), -1);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::exists(target), there);
        if (!there) continue;
        EXPECT_EQ(slurp(target), "theirs\n");
        const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the file outside is locked";
        ::close(fd);
    }
}

// Saves go only into the folder that is locked. Moved away, with another in
// its place, its path may now be a second copy's, whose file stays as it
// is; back in its place, it is saved into again.
// A folder is known by its file system and its number there: the roots of
// two file systems often share a number.
TEST(FolderLock, AFolderOfAnotherFileSystemWithTheSameNumberIsAnother) {
    const char* roots[] = {"/proc", "/sys", "/dev", "/dev/shm", "/dev/pts", "/sys/fs/cgroup", "/run"};
    for (const char* a : roots) {
        for (const char* b : roots) {
            struct stat sa {}, sb {};
            if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0 || sa.st_ino != sb.st_ino || sa.st_dev == sb.st_dev) continue;
            rt::FolderLock lock;
            const auto got = lock.take(a);
            if (got != rt::FolderLock::Taken && got != rt::FolderLock::Unsupported) continue;
            EXPECT_TRUE(lock.is(a));
            EXPECT_FALSE(lock.is(b)) << a << " and " << b;
            return;
        }
    }
    GTEST_SKIP() << "no two folders here that may be locked share a number on two file systems";
}

TEST(FolderLock, SavesGoOnlyIntoTheFolderThatIsLocked) {
    TempDir dir;
    const std::string data = dir.file("data"), moved = dir.file("moved");
    fs::create_directory(data);
    rt::FolderLock lock;
    ASSERT_EQ(lock.take(data), rt::FolderLock::Taken);
    rt::FileIniStore ini(data + "/savedata.ini");
    ini.folderHeld = rt::FolderLock::heldBy({&lock}, data);
    ASSERT_TRUE(ini.folderHeld);
    rt::FolderLock none;  // as on a file system without locks
    EXPECT_FALSE(rt::FolderLock::heldBy({&none}, data));
    ASSERT_TRUE(ini.open());
    ini.writeNumber("fakemoney", "credit", 1);
    ASSERT_TRUE(ini.save());

    fs::rename(data, moved);
    fs::create_directory(data);
    spit(data + "/savedata.ini", "[fakemoney]\ncredit=2\n");
    ini.writeNumber("fakemoney", "credit", 3);
    EXPECT_FALSE(ini.save());
    EXPECT_EQ(ini.fault().kind, rt::IniFault::Folder);
    EXPECT_EQ(ini.fault().reason, "its folder was moved or replaced while the game ran");
    EXPECT_EQ(slurp(data + "/savedata.ini"), "[fakemoney]\ncredit=2\n");
    EXPECT_EQ(slurp(moved + "/savedata.ini"), "[fakemoney]\ncredit=1\n");

    fs::remove_all(data);
    fs::rename(moved, data);
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(slurp(data + "/savedata.ini"), "[fakemoney]\ncredit=3\n");
}

}  // namespace
