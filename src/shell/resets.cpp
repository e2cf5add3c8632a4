/*
 * Puts the shared records back to known values at start-up, on entering the game screen and on
 * leaving for the title. None of these touches the money in bank.credit or the preferences, so
 * both outlast a visit to the game screen.
 */
#include "shell/resets.hpp"

#include "shell/kinds.hpp"

namespace tamberlo {

void startupValues(GameState& s) {
    s.flow.bet = 0;
    s.flow.gameover = 0;
    s.draw.marked = 0;
    s.screen.scrollleft = 980;
}

void gameScreenReset(GameState& s) {
    s.board.n.fill(0);
    s.draw.z.fill(0);
    for (int k = 1; k <= kCards; ++k) s.cards[static_cast<std::size_t>(k)].didhit.fill(0);
    for (int k = 1; k <= kCards; ++k) s.cards[static_cast<std::size_t>(k)].remove.fill(Unmarked);
    // denom2 before credits: the one order that matters. The load keeps
    // denom to the seven denominations, so this is always one of them.
    s.bank.denom2 = isDenomination(s.prefs.denom) ? s.prefs.denom : kDenominations.front();
    s.bank.credits = creditsFor(s.bank.credit, s.bank.denom2);
    GameFlow& f = s.flow;
    f.ispicking = 0;
    f.numberspicked = 0;
    f.session = 0;
    s.draw.same = 0;
    s.quick.shuffleup = 0;
    f.kenocard = 0;
    f.gameover = 0;
    s.draw.marked = 0;
    // Cards count from 1, because a kenocard of 0 means none is current.
    for (int k = 1; k <= kCards; ++k) {
        CardState& c = s.cards[static_cast<std::size_t>(k)];
        c.numberspicked = 0;
        c.bet = 0;
        c.hit = 0;
        c.paid = 0;
    }
    f.bettotal = 0;
    f.totalwin = 0;
    f.wincountup = 0;
    f.wincountupmoney = 0;
    f.resultOnShow = false;
}

// The cleared bet lasts because ControllerGame::onEndStep skips its mirrors while a screen switch
// is pending.
void leaveToTitle(GameState& s, rt::Runtime& r) {
    s.flow.bet = 0;
    s.flow.gameover = 0;
    r.gotoScreen(GameStart);
}

}  // namespace tamberlo
