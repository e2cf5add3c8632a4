// The settings file "savedata.ini": sections "prefs" and "fakemoney".
//
// Read once at start-up; after that only written, each change at the
// moment it is made. Every save writes every key the game has written this
// run into the file as it was read, so that a file deleted meanwhile comes
// back whole. START puts "credit" and "overall" into one save, the
// settlement the four money keys.
//
// Saves are written on a thread of their own, so that a slow disk or a
// large file never holds up a frame. The writer always takes the newest
// state the game handed it and skips those it had no time for: the file is
// at every instant a state the game was in, with its books balanced. What
// became of the saves reaches the game's thread at poll() and flush().
// Where no thread can be had, saves are written on the game's thread.
//
// A file that is there but cannot be read is left as it is: the game plays
// on the defaults and saves nothing for the rest of the run.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ini.hpp"
#include "shell/state.hpp"

namespace tamberlo {

class Settings {
public:
    explicit Settings(std::unique_ptr<rt::IniStore> store);
    // Waits until the last save is written; tells nothing more.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Fills Prefs and the stored money from the file and writes back each
    // default it applied, one key at a time. A value the game never writes
    // (not a finite number, out of range) counts as missing; money with
    // more than two decimals is rounded to the cent and written back so.
    // Once, before any other write.
    void load(GameState& s);

    void writePref(const char* key, int value);     // "prefs"
    void writeMoney(const char* key, Cents value);  // "fakemoney"
    // "credit" and "overall" in one save.
    void writeCreditAndOverall(const Bankroll& b);
    // "credit", "overall", "bestwin" and "allcardswin" in one save.
    void writeRecords(const Bankroll& b);

    // Hands the saves finished since the last call to afterWrite and tell,
    // on the calling thread: once a frame. Throws what ended the writer
    // (std::bad_alloc, where not even a failed save could be told).
    void poll();
    // Waits until every save asked for is written, then polls.
    void flush();

    // The file, for messages.
    const std::string& path() const { return path_; }
    // Called from poll() for every save the writer finished, with whether
    // it reached the disk.
    std::function<void(bool)> afterWrite;
    // One line for the player the first time a fault of its kind keeps the
    // file from being read or written; it names the file and the reason.
    std::function<void(const std::string&)> tell;
    // False from a failed save until one succeeds; for the whole run when
    // the file could not be read.
    bool saving() const { return saving_; }

private:
    struct Value {
        const char* section;
        const char* key;
        double value;
        int decimals;
    };
    struct Done {
        bool ok = false;
        rt::IniFault fault;
    };
    void put(const char* section, const char* key, double value, int decimals);
    void putMoney(const char* key, Cents value);  // dollars with cents
    void commit();
    Done write(const std::vector<Value>& values);
    void report(const char* what, const rt::IniFault& fault, const char* consequence);
    void writeLoop();

    std::unique_ptr<rt::IniStore> store_;  // the writer's alone once load() is done
    const std::string path_;
    // Every key written this run, with its newest value, in the order
    // first written.
    std::vector<Value> written_;
    bool saving_ = true;
    unsigned told_ = 0;  // kinds of fault already told, one bit each

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::vector<Value>> next_;  // the newest state not yet taken by the writer
    bool busy_ = false;                       // the writer is saving
    bool stop_ = false;
    std::vector<Done> done_;  // finished saves not yet polled
    std::exception_ptr lost_; // what ended the writer, for the game's thread
    std::thread writer_;      // none when no thread could be had
    std::string noWriter_;    // why not
};

// The largest amount of money, in dollars, that a file may hold; larger
// values are edits, not the game's, and read as missing.
inline constexpr double kMaxStoredDollars = static_cast<double>(kMaxStoredCents) / 100;

}  // namespace tamberlo
