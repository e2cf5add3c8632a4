// The settings file "savedata.ini": sections "prefs" and "fakemoney".
//
// Read once at start-up; after that only written, each change at the
// moment it is made. A one-key write opens the file, writes one key and
// closes it (one atomic replace); START puts "credit" and "overall" into
// one replace, and the record write the four money keys.
//
// A file that is there but cannot be read is left as it is: the game plays
// on the defaults and saves nothing for the rest of the run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ini.hpp"
#include "shell/state.hpp"

namespace tamberlo {

class Settings {
public:
    explicit Settings(std::unique_ptr<rt::IniStore> store);

    // Fills Prefs and the stored money from the file and writes back each
    // default it applied, one key at a time. A value the game never writes
    // (not a finite number, out of range) counts as missing; money with
    // more than two decimals is rounded to the cent and written back so.
    void load(GameState& s);

    void writePref(const char* key, int value);     // "prefs"
    void writeMoney(const char* key, Cents value);  // "fakemoney"
    // "credit" and "overall" in one opening.
    void writeCreditAndOverall(const Bankroll& b);
    // "credit", "overall", "bestwin" and "allcardswin" in one opening.
    void writeRecords(const Bankroll& b);

    rt::IniStore& store() { return *store_; }
    // Called after every write with whether it reached the disk.
    std::function<void(bool)> afterWrite;
    // One line for the player the first time a fault of its kind keeps the
    // file from being read or written; it names the file and the reason.
    std::function<void(const std::string&)> tell;
    // False from a failed write until one succeeds; for the whole run when
    // the file could not be read.
    bool saving() const { return saving_; }

private:
    struct Pending {
        const char* section;
        const char* key;
        double value;
        int decimals;
    };
    void put(const char* section, const char* key, double value, int decimals);
    void putMoney(const char* key, Cents value);  // dollars with cents
    void commit();
    void report(const char* what, const char* consequence);
    std::unique_ptr<rt::IniStore> store_;
    // Keys of this opening, and of earlier ones whose write failed: those
    // go out again with the next write, so the file catches up.
    std::vector<Pending> pending_;
    bool readOnly_ = false;  // the file could not be read at load
    bool saving_ = true;
    unsigned told_ = 0;  // kinds of fault already told, one bit each
};

// The largest amount of money, in dollars, that a file may hold; larger
// values are edits, not the game's, and read as missing.
inline constexpr double kMaxStoredDollars = 1e12;

}  // namespace tamberlo
