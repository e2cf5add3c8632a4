// What the game writes on stderr: its own lines only, one line each, with
// the control bytes of outside text (a path, an option, a library's error)
// shown rather than obeyed by the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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
        {"lead past F4 \xf5\x80\x80\x80", "lead past F4 \\xf5\\x80\\x80\\x80"},
        {"overlong of four \xf0\x8f\xbf\xbf", "overlong of four \\xf0\\x8f\\xbf\\xbf"},
        {"cut in the middle \xe6\x97.", "cut in the middle \\xe6\\x97."},
        // The last of each length: U+07FF, U+FFFD (what a library puts for
        // a byte it could not read), U+10000 and U+10FFFF.
        {"\xdf\xbf \xef\xbf\xbd \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", "\xdf\xbf \xef\xbf\xbd \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"},
        {"caf\xc3\xa9 \xc2\xa0 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xc2\xa0 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb2"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::shown(c.text), c.shown) << c.shown;
    EXPECT_EQ(rt::sayLine("x\ny"), "tamberlo: x\\ny\n");
}

// A signal whose handler does not restart calls, as the quit signals' does
// not, cuts a write on a stderr that is full (a paused terminal, a logger
// that lags behind): after some of its bytes, then before any. The line
// still goes out whole, and once.
TEST(Say, ALineCutBySignalsWhileStderrIsFullGoesOutWholeAndOnce) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Full, and then a page read: room for the start of a line longer than
    // a page, which the pipe then takes a page at a time.
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const std::string chunk(512, '.');
    std::size_t filler = 0;
    while (::write(fds[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size())) filler += chunk.size();
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, 0), 0);
    std::string page(4096, '\0');
    ASSERT_EQ(::read(fds[0], page.data(), page.size()), static_cast<ssize_t>(page.size()));
    filler -= page.size();
    std::string text;
    for (int i = 0; i < 6000; ++i) text += static_cast<char>('0' + i % 10);

    const pid_t pid = ::fork();
    if (pid == 0) {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        ::sigaction(SIGUSR1, &sa, nullptr);
        ::dup2(fds[1], STDERR_FILENO);
        rt::say(text);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    ::close(fds[1]);
    // Each signal once the writer waits in a write(2) of another length than
    // the one cut before, and the pipe drained only once it has taken the
    // last: waiting again (it has slept once more since), or gone.
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto writing = [&] {
        std::istringstream call(slurp(proc + "/syscall"));
        std::string number, fd, data, length;
        call >> number >> fd >> data >> length;
        return number == std::to_string(SYS_write) ? length : "";
    };
    const auto sleeps = [&] {
        const std::string status = slurp(proc + "/status");
        const std::size_t at = status.find("\nvoluntary_ctxt_switches:");
        return at == std::string::npos ? -1L : std::stol(status.substr(status.find(':', at) + 1));
    };
    const auto until = [&](const auto& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && slurp(proc + "/stat").find(") Z ") == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    std::string cut;
    long slept = -1;
    for (int n = 0; n < 2; ++n) {
        until([&] { return !writing().empty() && writing() != cut; });
        cut = writing();
        slept = sleeps();
        ::kill(pid, SIGUSR1);
    }
    until([&] { return !writing().empty() && sleeps() > slept; });
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(exitCode(waitFor(pid, 30)), 0);
    ASSERT_GE(out.size(), filler);
    EXPECT_EQ(out.substr(0, filler), std::string(filler, '.'));
    EXPECT_EQ(out.substr(filler), rt::sayLine(text));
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
