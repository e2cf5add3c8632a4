// The books of a game: what START takes and what the settlement pays, as
// plain functions of the cards and the money.
#pragma once

#include <array>

#include "rules/keno.hpp"

namespace tamberlo {

// The saved money, in cents.
struct Books {
    Cents credit = 0;       // the bankroll
    Cents overall = 0;      // win/loss
    Cents bestwin = 0;      // best single-card win
    Cents allcardswin = 0;  // best whole-game win
    friend bool operator==(const Books&, const Books&) = default;
};

// The largest amount, in cents, that the settings file holds either way (a
// trillion dollars): the game never takes a stored amount beyond it.
inline constexpr Cents kMaxStoredCents = 100'000'000'000'000;

// The bankroll of a first run, and the play money added at START when
// the bankroll is below the line.
inline constexpr Cents kNewPlayerCredit = 500000;  // 5000 dollars
inline constexpr Cents kRefillBelow = 50000;       // 500 dollars
inline constexpr Cents kRefill = 500000;           // 5000 dollars

struct Stake {
    Books books;      // after the refill and the stake
    Cents stake = 0;  // bettotal credits at denom2
};

// START: tops a low bankroll up, then takes the stake of all cards from
// the bankroll and the win/loss.
Stake takeStake(const Books& before, int bettotal, Cents denom2);

// One card as the settlement sees it.
struct CardPlay {
    int bet = 0;  // credits; 0: the card does not play
    int spots = 0;
    int hits = 0;
};
// Cards 1 to 20; slot 0 unused.
using CardPlays = std::array<CardPlay, kCards + 1>;

struct Settlement {
    std::array<Credits, kCards + 1> paid{};  // per card; 0 for a card without a bet
    Credits total = 0;                       // all cards
    Books books;                             // after paying every card
};

// Pays every card with a bet from the pay table, in letter order, at
// `denom2` cents per credit: each win goes to the bankroll and the win/loss
// (START took the stakes from both) and may raise the best wins.
Settlement settle(const CardPlays& cards, Cents denom2, const Books& before);

// The most the cards can win in one game, in cents.
Cents largestWin(const CardPlays& cards, Cents denom2);

// Whether START may take the stake: after it, and after whatever the draw
// pays, every stored amount is still within kMaxStoredCents.
bool staysInRange(const Books& before, const CardPlays& cards, int bettotal, Cents denom2);

}  // namespace tamberlo
