// The scripts in scripts/: each answers -h and --help with its usage and
// does none of its work, and a wrong option is told on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/paths.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::spit;
using testing_support::TempDir;

struct Ran {
    int status = -1;
    std::string out, err, called;
};

// Runs scripts/`name` with `args` from scripts/, as ./`name`, which is no
// path to it from where it goes to work; with stand-ins first on PATH for
// the tools the scripts work with, each noting its name in `called` when
// run. With a `display`, with-xvfb takes it instead of starting a server.
Ran run(const std::string& name, const std::vector<std::string>& args, const std::string& display = "") {
    TempDir dir;
    fs::create_directory(dir.file("bin"));
    for (const std::string tool : {"cmake", "ninja", "apt-get", "sudo", "dpkg-query", "Xvfb", "xdotool", "-h"}) {
        spit(dir.file("bin/" + tool), "#!/bin/sh\necho '" + tool + "' >>'" + dir.file("called") + "'\n");
        ::chmod(dir.file("bin/" + tool).c_str(), 0755);
    }
    std::vector<std::string> shArgs{"-c", "exec \"$0\" \"$@\" 2>'" + dir.file("err") + "'", "./" + name};
    shArgs.insert(shArgs.end(), args.begin(), args.end());
    const pid_t pid = testing_support::spawn("/bin/sh", shArgs,
                                             {"PATH=" + dir.file("bin") + ":/usr/bin:/bin",
                                              "TAMBERLO_TEST_X_DISPLAY=" + display},
                                             dir.file("out"), TAMBERLO_SCRIPTS);
    Ran r;
    r.status = testing_support::exitCode(testing_support::waitFor(pid, 30));
    r.out = slurp(dir.file("out"));
    r.err = slurp(dir.file("err"));
    r.called = slurp(dir.file("called"));
    return r;
}

std::vector<std::string> trimmedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Whether `usage` holds no line of the script's own code.
bool noCode(const std::string& name, const std::string& usage) {
    const std::vector<std::string> told = trimmedLines(usage);
    for (const std::string& line : trimmedLines(slurp(std::string(TAMBERLO_SCRIPTS) + "/" + name)))
        if (line[0] != '#' && std::find(told.begin(), told.end(), line) != told.end()) return false;
    return true;
}

const char* const kScripts[] = {"install-deps", "measure-idle", "measure-session", "measure-window", "screenshots",
                                "with-xvfb"};

TEST(Scripts, HelpIsTheUsageOnStdoutWithStatusZeroAndNothingDone) {
    for (const char* name : kScripts) {
        for (const char* ask : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(name) + " " + ask);
            const Ran r = run(name, {ask});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("\n  scripts/" + std::string(name)), std::string::npos) << r.out;
            EXPECT_TRUE(noCode(name, r.out)) << r.out;
            // From the comment's first line: not the line that names the shell.
            const std::string top = slurp(std::string(TAMBERLO_SCRIPTS) + "/" + name);
            const std::size_t second = top.find('\n') + 1;
            EXPECT_EQ(r.out.rfind(top.substr(second + 2, top.find('\n', second) - second - 2), 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.called, "");
        }
    }
}

TEST(Scripts, AWrongOptionIsToldWithTheUsageOnStderrAndStatusTwo) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    for (const Case& c : {Case{"install-deps", {"-x"}}, Case{"install-deps", {"-h", "more"}},
                          Case{"measure-idle", {"-x"}}, Case{"measure-idle", {"--bogus"}},
                          Case{"measure-session", {"-x"}}, Case{"measure-session", {"--bogus"}},
                          Case{"measure-window", {"-o"}}, Case{"measure-window", {"-d"}},
                          Case{"measure-window", {"--bogus"}}, Case{"screenshots", {}},
                          Case{"screenshots", {"-x"}}, Case{"with-xvfb", {}}, Case{"with-xvfb", {"--"}}}) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.args.empty() ? "" : c.args[0]));
        const Ran r = run(c.name, c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("\n  scripts/" + std::string(c.name)), std::string::npos) << r.err;
        EXPECT_EQ(r.called, "");
    }
}

// Without arguments, install-deps does its work: here, with none of its
// packages installed, it asks apt-get for them, through sudo when not root.
TEST(Scripts, InstallDepsWithoutArgumentsInstallsWhatIsMissing) {
    const Ran r = run("install-deps", {});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string by = ::geteuid() == 0 ? "apt-get" : "sudo";
    ASSERT_GT(testing_support::count(r.called, "dpkg-query\n"), 0) << r.called;
    EXPECT_EQ(r.called.substr(r.called.rfind("dpkg-query\n") + 11), by + "\n" + by + "\n") << r.called;
}

// After --, with-xvfb runs what follows, even a command called -h.
TEST(Scripts, WithXvfbRunsACommandOfAnyNameAfterDashes) {
    const Ran r = run("with-xvfb", {"--", "-h"}, ":4321");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.called, "-h\n");
    EXPECT_EQ(r.out, "window tests: on :4321, the display named in TAMBERLO_TEST_X_DISPLAY\n");
}

}  // namespace
