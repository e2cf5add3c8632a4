#include "rules/books.hpp"

#include <algorithm>
#include <cstddef>

#include "rules/paytable.hpp"

namespace tamberlo {

Stake takeStake(const Books& before, int bettotal, Cents denom2) {
    Stake s{before, static_cast<Cents>(bettotal) * denom2};
    if (s.books.credit < kRefillBelow) s.books.credit += kRefill;
    // The stake counts as lost until the settlement pays, so that the
    // books balance at every instant, also when the draw is abandoned.
    s.books.credit -= s.stake;
    s.books.overall -= s.stake;
    return s;
}

Settlement settle(const CardPlays& cards, Cents denom2, const Books& before) {
    Settlement out;
    out.books = before;
    Books& b = out.books;
    for (int k = 1; k <= kCards; ++k) {
        const CardPlay& c = cards[static_cast<std::size_t>(k)];
        if (c.bet <= 0) continue;
        const Credits paid = static_cast<Credits>(c.bet) * paytable::multiplier(c.spots, c.hits);
        out.paid[static_cast<std::size_t>(k)] = paid;
        // START already took the bet from both; a card without a pay has
        // nothing more to settle.
        if (paid > 0) {
            const Cents won = paid * denom2;
            b.credit += won;
            b.overall += won;
            if (won > b.bestwin) b.bestwin = won;
        }
        out.total += paid;
    }
    if (out.total * denom2 > b.allcardswin) b.allcardswin = out.total * denom2;
    return out;
}

Cents largestWin(const CardPlays& cards, Cents denom2) {
    Cents most = 0;
    for (int k = 1; k <= kCards; ++k) {
        const CardPlay& c = cards[static_cast<std::size_t>(k)];
        if (c.bet <= 0) continue;
        int best = 0;
        for (int hits = 0; hits <= c.spots; ++hits) best = std::max(best, paytable::multiplier(c.spots, hits));
        most += static_cast<Cents>(c.bet) * best * denom2;
    }
    return most;
}

bool staysInRange(const Books& before, const CardPlays& cards, int bettotal, Cents denom2) {
    // The stake only lowers the bankroll and the win/loss, a win only
    // raises them; the best wins are at most one game's win.
    const Books after = takeStake(before, bettotal, denom2).books;
    const Cents win = largestWin(cards, denom2);
    return after.overall >= -kMaxStoredCents && after.credit + win <= kMaxStoredCents &&
           after.overall + win <= kMaxStoredCents;
}

}  // namespace tamberlo
