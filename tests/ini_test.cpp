// The INI store: round trips, kept lines, bad input and interrupted writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "runtime/ini.hpp"
#include "support/paths.hpp"

namespace {

using testing_support::TempDir;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

TEST(IniStore, MissingFileReadsAsDefaults) {
    TempDir dir;
    rt::FileIniStore ini(dir.file("savedata.ini"));
    ini.open();
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 0);
    EXPECT_EQ(ini.readNumber("fakemoney", "credit", 7), 7);
    EXPECT_TRUE(ini.close());  // nothing written, nothing created
    EXPECT_FALSE(std::ifstream(dir.file("savedata.ini")).good());
}

TEST(IniStore, MoneyRoundTripsToTheCent) {
    TempDir dir;
    const double values[] = {5000, 4999.93, 0.01, 0.1, -123.45, 312.5, 45.5, 99999.99, 1000000.07, 0, -0.01};
    {
        rt::FileIniStore ini(dir.file("s.ini"));
        ini.open();
        for (std::size_t i = 0; i < std::size(values); ++i) ini.writeNumber("fakemoney", "k" + std::to_string(i), values[i], 2);
        ini.writeNumber("prefs", "denom", 25);
        ASSERT_TRUE(ini.close());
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
    ASSERT_TRUE(ini.close());
    EXPECT_EQ(slurp(path),
              "; written by hand\n"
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
    ASSERT_TRUE(ini.close());
    rt::FileIniStore again(path);
    again.open();
    EXPECT_EQ(again.readNumber("prefs", "denom", 0), 5);
}

// A write stopped before each step leaves the old file whole; one that got
// through the rename leaves the new one. No temporary file is left behind.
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
        ini.faultHook = [stop](rt::WriteStep s) { return s != stop; };
        bool ok = ini.close();
        std::string after = slurp(path);
        if (stop == rt::WriteStep::SyncDir) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(after, "[fakemoney]\ncredit=250.75\n");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(after, before) << static_cast<int>(stop);
        }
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
    namespace fs = std::filesystem;
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(path + ".tmp-old123", old);
    fs::last_write_time(dir.file("other.tmp-old789"), old);
    rt::FileIniStore ini(path);
    ini.open();
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 5);
    EXPECT_FALSE(fs::exists(path + ".tmp-old123"));
    EXPECT_TRUE(fs::exists(path + ".tmp-new456"));
    EXPECT_TRUE(fs::exists(dir.file("other.tmp-old789")));
}

TEST(IniStore, UnwritableFolderFailsQuietly) {
    // A "folder" that is a plain file cannot be written, even by root.
    TempDir dir;
    spit(dir.file("plain"), "x");
    rt::FileIniStore ini(dir.file("plain") + "/s.ini");
    ini.open();
    ini.writeNumber("prefs", "denom", 5);
    EXPECT_FALSE(ini.close());
    EXPECT_EQ(ini.readNumber("prefs", "denom", 0), 5);  // memory keeps the value
}

}  // namespace
