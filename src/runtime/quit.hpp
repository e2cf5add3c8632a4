// The quitting signals: SIGINT (Ctrl+C), SIGTERM (kill) and SIGHUP (the
// terminal closing). The first asks for an orderly quit, which waits for
// the save on its way to the disk. Any number more, in any order, are the
// same request, since senders repeat themselves: timeout signals the game
// and then its process group, a player presses Ctrl+C twice. Only one that
// comes kQuitGrace or more after the first ends the game at once, with
// status 1: the way out of a save that hangs (a dead network disk).
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace rt {

inline constexpr std::chrono::seconds kQuitGrace{2};

// Takes the quitting signals, but those ignored when the program started
// (nohup), and clears the flag below.
void catchQuitSignals();
// Gives back what stood before, unless a quit is under way: a repeat must
// still find the handler while the program ends.
void releaseQuitSignals();
// Set by the first quitting signal.
std::atomic<bool>& quitSignalled();

// While one lives, a save is on its way to the disk, and a quit that gives
// up waiting says `line` (made by sayLine), which stays the caller's. With
// none, a quit given up says that no save was in flight.
class SaveInFlight {
public:
    explicit SaveInFlight(const std::string& line);
    ~SaveInFlight();
    SaveInFlight(const SaveInFlight&) = delete;
    SaveInFlight& operator=(const SaveInFlight&) = delete;

private:
    const std::string* outer_;
};

}  // namespace rt
