// libFuzzer: any bytes as savedata.ini load into values the game can hold,
// and the file that load wrote back is read, to the same values, writing
// nothing.
// The same bytes as one value: the cents read from its digits agree with the
// number read as a double.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/ini_numbers.hpp"
#include "shell/settings.hpp"

namespace {

using tamberlo::GameState;

std::string gDir;
std::string gPath;

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
}

struct Loaded {
    GameState s;
    int writes = 0;
    bool failed = false;
    bool told = false;
};

void load(Loaded& r) {
    tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(gPath));
    settings.afterWrite = [&r](bool ok) {
        ++r.writes;
        r.failed = r.failed || !ok;
    };
    settings.tell = [&r](const std::string&) { r.told = true; };
    settings.load(r.s);
    settings.flush();
}

bool inMoneyRange(tamberlo::Cents c) {
    constexpr auto kMax = static_cast<tamberlo::Cents>(tamberlo::kMaxStoredDollars * 100);
    return c >= -kMax && c <= kMax;
}

// parseScaled() rounds on the digits, the double rounds on binary: they may
// differ by a hair over half a cent, never more.
void checkScaled(std::string_view text) {
    double v = 0;
    std::int64_t cents = 0;
    bool exact = false;
    const bool number = rt::parseNumber(text, v);
    const bool scaled = rt::parseScaled(text, 2, cents, exact);
    require(number || !scaled, "cents read from what is not a number");
    if (!number) return;
    const double want = v * 100;
    require(scaled || std::fabs(want) > 9e17, "a number in range gave no cents");
    if (!scaled) return;
    require(std::fabs(static_cast<double>(cents) - want) <= 0.5 + 1e-9 * std::fabs(want) + 1e-9,
            "cents disagree with the number");
    require(!exact || std::fabs(static_cast<double>(cents) - want) <= 1e-9 * std::fabs(want) + 1e-9,
            "exact cents disagree with the number");
}

void removeDir() {
    std::error_code ec;
    std::filesystem::remove_all(gDir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // tmpfs where there is one: the store syncs every write, and a disk would
    // make that the whole cost of an input.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    gDir = std::string(base) + "/tamberlo-fuzz-" + std::to_string(::getpid());
    removeDir();
    require(::mkdir(gDir.c_str(), 0700) == 0, "cannot make the work folder");
    gPath = gDir + "/savedata.ini";
    std::atexit(removeDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkScaled(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        std::ofstream f(gPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(f), "cannot write the input");
    }
    auto first = std::make_unique<Loaded>();
    load(*first);
    require(!first->failed, "a write-back failed");
    const tamberlo::Prefs& p = first->s.prefs;
    const tamberlo::Bankroll& b = first->s.bank;
    require(tamberlo::isDenomination(p.denom), "denom");
    require(p.music == 1 || p.music == 2, "music");
    require(p.theme >= 1, "theme");
    require(p.speedpick >= 1 && p.speedpick <= 3, "speedpick");
    require(p.showcredits == 1 || p.showcredits == 2, "showcredits");
    require(b.credit > 0, "credit");
    require(b.bestwin >= 0, "bestwin");
    require(b.allcardswin >= 0, "allcardswin");
    require(inMoneyRange(b.credit) && inMoneyRange(b.overall) && inMoneyRange(b.bestwin) && inMoneyRange(b.allcardswin),
            "money out of range");

    auto again = std::make_unique<Loaded>();
    load(*again);
    require(first->told || !again->told, "the game could not read what it wrote");
    require(again->writes == 0, "loading a file the game wrote wrote again");
    const tamberlo::Prefs& q = again->s.prefs;
    const tamberlo::Bankroll& c = again->s.bank;
    require(q.denom == p.denom && q.music == p.music && q.theme == p.theme && q.speedpick == p.speedpick &&
                q.showcredits == p.showcredits,
            "prefs differ after the write-back");
    require(c.credit == b.credit && c.overall == b.overall && c.bestwin == b.bestwin && c.allcardswin == b.allcardswin,
            "money differs after the write-back");
    return 0;
}
