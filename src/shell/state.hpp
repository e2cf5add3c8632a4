// The game's shared records. Every handler reads and writes them directly.
// Arrays over numbers (1..80), draw positions (1..20) and cards (1..20)
// keep index 0 unused, so the code reads like the rules.
// Money is in cents (rules/keno.hpp); the settings file still holds
// dollars with cents.
#pragma once

#include <array>
#include <cstdint>

#include "rules/books.hpp"
#include "rules/keno.hpp"

namespace tamberlo {

enum MarkState : std::uint8_t { Unmarked = 0, UnmarkPending = 1, Marked = 2 };

struct CardState {
    int bet = 0;            // credits, 0 or 1..10
    int numberspicked = 0;  // spots, 0..10
    std::array<MarkState, kNumbers + 1> remove{};
    int hit = 0;
    std::int64_t paid = 0;  // credits won in the last settled game
    std::array<int, kBalls + 1> didhit{};
};

struct GameFlow {
    int kenocard = 0;  // 0: the all-cards view
    int ispicking = 0;
    int gameover = 0;
    Cents session = 0;
    int bet = 0;            // mirror of the current card's bet
    int numberspicked = 0;  // mirror of the current card's spots
    int bettotal = 0;
    std::int64_t totalwin = 0;
    std::int64_t wincountup = 0;
    Cents wincountupmoney = 0;
    // A settled game's result is on show: set by the settlement, cleared by
    // START and by a bet after the game; the crown stands while it is set.
    bool resultOnShow = false;
};

struct DrawState {
    std::array<int, kBalls + 1> z{};
    int marked = 0;
    int same = 0;
};

struct BoardState {
    std::array<int, kNumbers + 1> n{};
};

struct QuickPickState {
    int shuffleup = 0;
};

struct Bankroll {
    Cents credit = 0;
    std::int64_t credits = 0;
    Cents denom2 = 0;  // cents per credit
    Cents overall = 0;
    Cents bestwin = 0;
    Cents allcardswin = 0;

    // The saved part, for the books of START and the settlement.
    Books books() const { return {credit, overall, bestwin, allcardswin}; }
    void setBooks(const Books& b) {
        credit = b.credit;
        overall = b.overall;
        bestwin = b.bestwin;
        allcardswin = b.allcardswin;
    }
};

// Preference values. The two-valued ones take 1 and 2; a 0 read from the
// file means the key is missing.
inline constexpr int kMusicOn = 1;
inline constexpr int kMusicOff = 2;
inline constexpr int kTheme = 1;       // the game's one theme
inline constexpr int kAlienTheme = 2;  // only from a file edited by hand
inline constexpr int kSlowestSpeed = 1;
inline constexpr int kFastestSpeed = 3;
inline constexpr int kShowCredits = 1;
inline constexpr int kShowCash = 2;

struct Prefs {
    int denom = 0;
    int music = 0;
    int theme = 0;
    int speedpick = 0;
    int showcredits = 0;
};

struct ScreenState {
    int payoutcoins = 1;
    int scrollleft = 980;
};

struct GameState {
    std::array<CardState, kCards + 1> cards{};
    GameFlow flow;
    DrawState draw;
    BoardState board;
    QuickPickState quick;
    Bankroll bank;
    Prefs prefs;
    ScreenState screen;
};

}  // namespace tamberlo
