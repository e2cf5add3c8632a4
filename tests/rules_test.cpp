// The game's arithmetic as plain functions: no runtime, no screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rules/books.hpp"
#include "rules/keno.hpp"
#include "rules/paytable.hpp"

namespace {

using namespace tamberlo;

// Checks the keno arithmetic by passing plain values in and comparing the returned books, with no
// state between calls. A round is split in two: takeStake refills a low bankroll and takes the
// bets, then settle adds the wins, so the books given to settle already lack the stake. Amounts
// are counted in credits until the denomination turns them into cents. Cards are numbered from 1
// and index their arrays directly, which leaves element 0 unused, and this helper makes the signed
// card number an index.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Every spot count, hit count, bet and denomination a card can settle with,
// as the only card with a bet among twenty: what it is paid, and that the
// books move by exactly its win and its bet.
TEST(Settle, OneCardOverSpotsHitsBetsAndDenominations) {
    // The two records lie far apart so that a win can pass one and not the other: 4 of 4 with bet
    // 2 at 25 wins 4550, above bestwin 4000 but below allcardswin 90000.
    const Books before{123456, -7890, 4000, 90000};
    int paying = 0;
    for (int spots = kMinSpots; spots <= kMaxSpots; ++spots)
        for (int hits = 0; hits <= spots; ++hits)
            for (int bet = 1; bet <= kMaxBet; ++bet)
                for (int denom : kDenominations) {
                    SCOPED_TRACE(std::to_string(hits) + " of " + std::to_string(spots) + ", bet " +
                                 std::to_string(bet) + " at " + std::to_string(denom));
                    CardPlays plays{};
                    plays[7] = {bet, spots, hits};
                    // It holds the same spots and hits as card 7, so settling it by mistake would
                    // show in paid whenever the hits pay.
                    plays[12] = {0, spots, hits};  // no bet: not settled, whatever it holds
                    const Settlement s = settle(plays, denom, before);
                    const Credits paid = static_cast<Credits>(bet) * paytable::multiplier(spots, hits);
                    // Counts each pair of spots and hits once, at bet 1 and denomination 1, and
                    // not again for the other bets and denominations.
                    paying += paid > 0 && bet == 1 && denom == 1;
                    for (int k = 1; k <= kCards; ++k) EXPECT_EQ(s.paid[at(k)], k == 7 ? paid : 0) << k;
                    EXPECT_EQ(s.total, paid);
                    const Cents won = paid * denom;
                    // START took the stake from both; the settlement adds the win to both.
                    EXPECT_EQ(s.books.credit, before.credit + won);
                    EXPECT_EQ(s.books.overall, before.overall + won);
                    EXPECT_EQ(s.books.bestwin, std::max(before.bestwin, won));
                    EXPECT_EQ(s.books.allcardswin, std::max(before.allcardswin, won));
                }
    EXPECT_EQ(paying, 35);  // the table's paying entries
}

TEST(Settle, CardsInLetterOrderAndRecordsRaisedOnlyByMore) {
    struct Case {
        const char* what;
        CardPlays plays;
        Cents denom2;
        Books before;
        Credits total;
        Books after;
    };
    // Cards not listed stay zeroed, which means no bet.
    auto cards = [](std::initializer_list<std::pair<int, CardPlay>> l) {
        CardPlays p{};
        for (const auto& [k, c] : l) p[at(k)] = c;
        return p;
    };
    // The first case pays 182 credits for bet 2, and 182 * 25 = 4550 cents goes to both credit and
    // overall: 100000 becomes 104550 and -50 becomes 4500. With two winning cards the records
    // part: bestwin takes the larger single win, allcardswin the sum, as in 1 and 2 for even
    // money.
    const Case cases[] = {
        {"4 of 4 at a quarter", cards({{1, {2, 4, 4}}}), 25, {100000, -50, 1000, 0}, 182, {104550, 4500, 4550, 4550}},
        {"even money is a win: the stakes come back", cards({{1, {1, 7, 3}}, {2, {1, 9, 4}}}), 1, {499998, -2, 0, 0}, 2,
         {500000, 0, 1, 2}},
        {"an equal win leaves the records", cards({{3, {1, 2, 2}}, {4, {1, 2, 2}}}), 1, {0, -2, 15, 30}, 30,
         {30, 28, 15, 30}},
        {"nothing won: the stakes stay lost", cards({{1, {5, 3, 0}}, {2, {2, 2, 1}}}), 1, {499993, -7, 9, 9}, 0,
         {499993, -7, 9, 9}},
        {"twenty top prizes at a dollar", [] {
             CardPlays p{};
             // Each card wins 100000 credits, or 10000000 cents, and twenty of them make
             // 200000000.
             for (int k = 1; k <= kCards; ++k) p[at(k)] = {kMaxBet, 10, 10};
             return p;
         }(),
         100, {0, -20000, 0, 0}, 2000000, {200000000, 199980000, 10000000, 200000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Settlement s = settle(c.plays, c.denom2, c.before);
        EXPECT_EQ(s.total, c.total);
        EXPECT_EQ(s.books, c.after);
    }
}

TEST(Stake, PlayMoneyBelowFiveHundredDollarsThenTheStakeFromBankrollAndWinLoss) {
    struct Case {
        Cents credit;
        int bettotal;
        Cents denom2, stake, after;
    };
    // The limit is exclusive: 49999 is refilled with 500000, 50000 is not. The largest stake here,
    // 200 credits at 100 cents, takes 50000 down to 30000.
    for (const Case& c : {Case{49999, 200, 1, 200, 49999 + 500000 - 200}, Case{50000, 200, 1, 200, 50000 - 200},
                          Case{50000, 200, 100, 20000, 30000}, Case{0, 1, 25, 25, 500000 - 25}}) {
        SCOPED_TRACE(c.credit);
        const Books before{c.credit, -5, 6, 7};
        const Stake s = takeStake(before, c.bettotal, c.denom2);
        EXPECT_EQ(s.stake, c.stake);
        // Only the stake moves overall; the refill is not counted as a win. Both records pass
        // through unchanged.
        EXPECT_EQ(s.books, (Books{c.after, -5 - c.stake, 6, 7}));
    }
}

TEST(Credits, NearestWholeCreditWithHalvesAwayFromZero) {
    struct Case {
        Cents credit, denom2;
        Credits credits;
    };
    // 5 / 2 is the telling half: 2.5 gives 3, where rounding to even would give 2. The negative
    // half mirrors it with -3, and a denomination of 0 yields 0 credits instead of a division.
    for (const Case& c : {Case{500000, 1, 500000}, Case{1240, 25, 50}, Case{5, 2, 3}, Case{3, 2, 2},
                          Case{30060, 100, 301}, Case{30049, 100, 300}, Case{-5, 2, -3}, Case{-49, 100, 0},
                          Case{12, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.credit) + " / " + std::to_string(c.denom2));
        EXPECT_EQ(creditsFor(c.credit, c.denom2), c.credits);
    }
    // Checked while compiling, so both functions must stay constexpr.
    static_assert(creditsFor(250, 100) == 3 && isDenomination(25) && !isDenomination(20));
}

}  // namespace
