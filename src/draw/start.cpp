#include "draw/start.hpp"

#include "cards/cards.hpp"
#include "cards/marks.hpp"
#include "rules/books.hpp"

namespace tamberlo {

namespace {

CardState& card(GameState& s, int k) { return s.cards[static_cast<std::size_t>(k)]; }

}  // namespace

bool StartRoll::refused() const {
    const GameState& st = s();
    if (st.flow.ispicking == 1 || st.flow.bettotal == 0) return true;
    if (st.quick.shuffleup != 0) return true;  // a quick pick shares z and same with the draw
    for (int k = 1; k <= kCards; ++k) {
        const CardState& c = st.cards[static_cast<std::size_t>(k)];
        if (c.bet > 0 && c.numberspicked < kMinSpots) return true;
    }
    // Money the settings file could not hold back (only an edited file
    // comes near it) would unbalance the books at the next start.
    return !staysInRange(st.bank.books(), cardPlays(st), st.flow.bettotal, st.bank.denom2);
}

void StartRoll::onStep() {
    if (refused()) {
        frame = 0;
        animSpeed = 0;
    } else {
        animSpeed = 0.1;
    }
}

void StartRoll::onPress() {
    if (refused()) return;
    GameState& st = s();
    rt::Runtime& r = runtime();
    play(SMenuSelect);
    if (AllWord* l = cards::label(r)) l->show(0);
    st.flow.gameover = 0;
    if (st.flow.session > 0) {
        st.flow.resultOnShow = false;
        for (int k = 1; k <= kCards; ++k) card(st, k).hit = 0;
        for (int k = 1; k <= kCards; ++k) card(st, k).paid = 0;
        st.flow.wincountup = 0;
        st.flow.wincountupmoney = 0;
        st.board.n.fill(0);
        for (int k = 1; k <= kCards; ++k) card(st, k).didhit.fill(0);
        for (int k = 1; k <= kCards; ++k) r.forEach(markKind(k), [](rt::Instance& m) { marks::light(m, 0); });
        r.forEach(KStarMarker, [](rt::Instance& m) { marks::light(m, 0); });
    }
    // Balls of the last game still stand in its settlement's frame; they
    // must count nothing for this one.
    round_.clearBalls();
    st.flow.ispicking = 1;
    if (st.flow.kenocard != 0) {
        st.flow.kenocard = 0;
        marks::showView(r, 0);
    }
    const Stake taken = takeStake(st.bank.books(), st.flow.bettotal, st.bank.denom2);
    st.bank.setBooks(taken.books);
    st.bank.credits = creditsFor(st.bank.credit, st.bank.denom2);
    game().settings().writeCreditAndOverall(st.bank);
    st.flow.session += taken.stake;
    round_.begin();
}

}  // namespace tamberlo
