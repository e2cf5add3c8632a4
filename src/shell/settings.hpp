// The settings file "savedata.ini": sections "prefs" and "fakemoney".
//
// Read once at start-up; after that only written, each change at the
// moment it is made. A one-key write opens the file, writes one key and
// closes it (one atomic replace); the record write puts the four money
// keys into one replace.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "runtime/ini.hpp"
#include "shell/state.hpp"

namespace tamberlo {

class Settings {
public:
    explicit Settings(std::unique_ptr<rt::IniStore> store);

    // Fills Prefs and the stored money from the file and writes back each
    // default it applied, one key at a time. A value the game never writes
    // (not a finite number, out of range) counts as missing.
    void load(GameState& s);

    void writePref(const char* key, int value);     // "prefs"
    void writeMoney(const char* key, Cents value);  // "fakemoney"
    // "credit", "overall", "bestwin" and "allcardswin" in one opening.
    void writeRecords(const Bankroll& b);

    rt::IniStore& store() { return *store_; }
    // Called after every write with whether it reached the disk.
    std::function<void(bool)> afterWrite;

private:
    struct Pending {
        const char* section;
        const char* key;
        double value;
        int decimals;
    };
    void put(const char* section, const char* key, double value, int decimals);
    void commit();
    std::unique_ptr<rt::IniStore> store_;
    // Keys of this opening, and of earlier ones whose write failed: those
    // go out again with the next write, so the file catches up.
    std::vector<Pending> pending_;
};

// The largest amount of money, in dollars, that a file may hold; larger
// values are edits, not the game's, and read as missing.
inline constexpr double kMaxStoredDollars = 1e12;

}  // namespace tamberlo
