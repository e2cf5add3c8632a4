// What the game writes on stderr: its own lines only, one line each, with
// the control bytes of outside text (a path, an option, a library's error)
// shown rather than obeyed by the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/say.hpp"
#include "support/paths.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::exitCode;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

TEST(Say, ControlBytesAndBrokenUtf8AreShownEscapedAndValidUtf8StaysAsItIs) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"/home/ann/.local/share", "/home/ann/.local/share"},
        {"a\nb", "a\\nb"},
        {"a\rb\tc", "a\\x0db\\x09c"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b" "2J", "c1 \\xc2\\x9b2J"},  // U+009B, the C1 CSI, in UTF-8
        {"raw \x9b" "2J", "raw \\x9b2J"},         // the same as one byte
        {"bad \xff\xfe", "bad \\xff\\xfe"},
        {"cut \xc3", "cut \\xc3"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
        {"caf\xc3\xa9 \xc2\xa0 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xc2\xa0 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb2"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::shown(c.text), c.shown) << c.shown;
    EXPECT_EQ(rt::sayLine("x\ny"), "tamberlo: x\\ny\n");
}

// One line, none of whose bytes a terminal would obey.
void expectOneShownLine(const std::string& out) {
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    const std::string line = out.substr(0, out.size() - 1);
    EXPECT_EQ(rt::shown(line), line);
}

std::string firstLine(const std::string& out) { return out.substr(0, out.find('\n') + 1); }

TEST(Say, EveryMessageOfTheProgramIsOneLineWhateverBytesItsPathsHold) {
    struct Case {
        const char* name;
        std::string part;  // in the folder's name
    };
    const Case cases[] = {{"newline", "x\ny"},        {"carriage return", "x\ry"}, {"escape", "\x1b[2J\x1b]0;title\x07"},
                          {"delete", "x\x7fy"},       {"C1 in UTF-8", "x\xc2\x9by"}, {"C1 byte", "x\x9by"},
                          {"not UTF-8", "x\xff\xc3y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        // Under /proc no folder can be made.
        const std::string dir = "/proc/tamberlo-" + c.part;
        const pid_t pid = testing_support::spawn(TAMBERLO_BINARY, {"--data-dir", dir}, {"SDL_VIDEODRIVER=dummy"},
                                                 scratch.file("log"));
        EXPECT_EQ(exitCode(waitFor(pid, 30)), 1);
        const std::string out = slurp(scratch.file("log"));
        expectOneShownLine(out);
        EXPECT_NE(out.find("/proc/tamberlo-" + rt::shown(c.part)), std::string::npos) << out;

        // An option is outside text too; the usage follows its line.
        const pid_t bad = testing_support::spawn(TAMBERLO_BINARY, {"--" + c.part}, {}, scratch.file("log2"));
        EXPECT_EQ(exitCode(waitFor(bad, 30)), 2);
        const std::string said = slurp(scratch.file("log2"));
        expectOneShownLine(firstLine(said));
        EXPECT_EQ(firstLine(said), "tamberlo: unknown option '--" + rt::shown(c.part) + "'\n");
    }
}

// With nothing in its environment (env -i, su -, cron): no display, and no
// Wayland to be reached either, which is not tried.
TEST(Say, WithoutAnyEnvironmentTheOnlyLineIsTheGamesOwn) {
    for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"SDL_VIDEODRIVER="}}) {
        SCOPED_TRACE(env.empty() ? "nothing" : env[0]);
        TempDir data, scratch;
        std::vector<std::string> args = {"-i"};
        args.insert(args.end(), env.begin(), env.end());
        args.insert(args.end(), {TAMBERLO_BINARY, "--data-dir", data.path()});
        const pid_t pid = testing_support::spawn("/usr/bin/env", args, {}, scratch.file("log"));
        EXPECT_EQ(exitCode(waitFor(pid, 30)), 1);
        EXPECT_EQ(slurp(scratch.file("log")),
                  "tamberlo: no usable video: no display found (to run without one, set SDL_VIDEODRIVER=dummy)\n");
    }
}

// The one place: no other code of the program writes on stderr, but the
// usage that follows a usage error.
TEST(Say, NothingButItWritesOnStderr) {
    const std::regex kWrites(R"(\bstderr\b|\bstd::cerr\b|\bSTDERR_FILENO\b|\bperror\b|\bstd::clog\b)");
    std::vector<std::string> others;
    for (const auto& e : fs::recursive_directory_iterator(TAMBERLO_SOURCE_DIR)) {
        const std::string ext = e.path().extension().string();
        if (e.path().filename() == "say.cpp" || (ext != ".cpp" && ext != ".hpp")) continue;
        std::ifstream in(e.path());
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, kWrites) && code.find("std::fputs(kUsage, stderr)") == std::string::npos)
                others.push_back(e.path().string() + ":" + std::to_string(n) + ": " + line);
        }
    }
    std::ostringstream all;
    for (const std::string& o : others) all << o << "\n";
    EXPECT_TRUE(others.empty()) << all.str();
}

}  // namespace
