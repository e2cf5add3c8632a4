#include "runtime/quit.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <iterator>

#include "runtime/say.hpp"

namespace rt {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gOld[std::size(kSignals)];
bool gCaught = false;

std::atomic<bool> gSignalled{false};
constexpr std::int64_t kNotYet = -1;
std::atomic<std::int64_t> gFirst{kNotYet};  // the first signal's CLOCK_MONOTONIC, in ns
std::atomic<const std::string*> gInFlight{nullptr};
std::string gNothingInFlight;  // made before any handler can read it
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<const std::string*>::is_always_lock_free,
              "read in a signal handler");

std::int64_t now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// When the first signal came: `at`, when this is it.
std::int64_t first(std::int64_t at) {
    std::int64_t was = kNotYet;
    return gFirst.compare_exchange_strong(was, at) ? at : was;
}

[[noreturn]] void giveUp() {
    const std::string* line = gInFlight.load();
    if (line == nullptr) line = &gNothingInFlight;
    sayMade(line->data(), line->size());
    ::_exit(1);
}

extern "C" void onQuitSignal(int) {
    const int saved = errno;
    const std::int64_t at = now();
    if (at - first(at) >= std::chrono::nanoseconds(kQuitGrace).count()) giveUp();
    gSignalled.store(true);
    errno = saved;
}

}  // namespace

void catchQuitSignals() {
    gSignalled.store(false);
    gFirst.store(kNotYet);
    if (gNothingInFlight.empty())
        gNothingInFlight = sayLine("asked again to quit, " + std::to_string(kQuitGrace.count()) +
                                   " s or more after the first time: ending at once, with no save in flight");
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    // Still ours after a quit before (tests start the back end again): what
    // stood before that is what is given back.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (!gCaught) ::sigaction(kSignals[i], nullptr, &gOld[i]);
        // One ignored when the program started (nohup) stays so.
        if (gOld[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &sa, nullptr);
    }
    gCaught = true;
}

void releaseQuitSignals() {
    if (!gCaught || gFirst.load() != kNotYet) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gOld[i], nullptr);
    gCaught = false;
}

std::atomic<bool>& quitSignalled() { return gSignalled; }

SaveInFlight::SaveInFlight(const std::string& line) : outer_(gInFlight.exchange(&line)) {}

SaveInFlight::~SaveInFlight() { gInFlight.store(outer_); }

}  // namespace rt
