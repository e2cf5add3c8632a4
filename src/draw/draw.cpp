/*
 * Plays one game as a chain of timers started by START. onPress takes the stake and sets
 * ispicking, drawTick places the balls one at a time until kBalls stand, settle pays the cards,
 * and countUp raises the shown win. Meanwhile the balls overlap marks, and Ball::onOverlap adds up
 * the hits that settle reads. ispicking stays 1 until the loss is settled or the count-up is done,
 * which keeps a second START out. draw.marked is the current ball position and draw.z holds the
 * numbers drawn.
 */
#include "draw/draw.hpp"

#include "board/cell.hpp"
#include "cards/cards.hpp"
#include "cards/marks.hpp"
#include "draw/choice.hpp"
#include "draw/paytable.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

namespace {

constexpr Cents kRefillBelow = 50000;  // 500 dollars
constexpr Cents kRefill = 500000;      // 5000 dollars

CardState& card(GameState& s, int k) { return s.cards[static_cast<std::size_t>(k)]; }

void destroyBalls(rt::Runtime& r) {
    for (int pos = 1; pos <= kBalls; ++pos) r.destroyAll(ballKind(pos));
}

}  // namespace

// ---- START ------------------------------------------------------------------

int StartRoll::speedDelay(int speedpick) {
    switch (speedpick) {
        case 2: return rt::framesFor(0.5);
        case 3: return rt::framesFor(0.2);
        default: return rt::framesFor(0.75);
    }
}

bool StartRoll::refused() const {
    const GameState& st = s();
    if (st.flow.ispicking == 1 || st.flow.bettotal == 0) return true;
    if (st.quick.shuffleup != 0) return true;  // a quick pick shares z and same with the draw
    for (int k = 1; k <= kCards; ++k) {
        const CardState& c = st.cards[static_cast<std::size_t>(k)];
        // A card without a bet is ignored whatever its spots; a single card with a bet and 1 spot
        // blocks the whole game.
        if (c.bet > 0 && c.numberspicked < 2) return true;
    }
    return false;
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
    // session grows by each stake, so above 0 it means an earlier game has left results to clear.
    if (st.flow.session > 0) {
        r.destroyAll(KCrown);
        for (int k = 1; k <= kCards; ++k) card(st, k).hit = 0;
        // settle writes paid only for a paying card, so a win left here would be paid again.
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
    destroyBalls(r);
    st.flow.ispicking = 1;
    if (st.flow.kenocard != 0) {
        st.flow.kenocard = 0;
        marks::showView(r, 0);
    }
    // The top-up comes before the stake and is not booked in overall: 49999 cents become 549999,
    // then the stake goes off.
    if (st.bank.credit < kRefillBelow) st.bank.credit += kRefill;
    const Cents stake = static_cast<Cents>(st.flow.bettotal) * st.bank.denom2;
    // The stake counts as lost until the settlement pays, so that the
    // books balance at every instant, also when the draw is abandoned.
    st.bank.credit -= stake;
    st.bank.overall -= stake;
    st.bank.credits = creditsFor(st.bank.credit, st.bank.denom2);
    g.settings.writeCreditAndOverall(st.bank);
    st.flow.session += stake;
    st.draw.marked = 0;
    setTimer(kDraw, speedDelay(st.prefs.speedpick));
}

void StartRoll::onTimer(int i) {
    switch (i) {
        case kDraw: drawTick(); break;
        case kSettle: settle(); break;
        case kCleanUp: destroyBalls(runtime()); break;
        case kCountUp: countUp(); break;
        default: break;
    }
}

void StartRoll::drawTick() {
    GameState& st = s();
    st.draw.marked += 1;
    // The tick after the last ball ends the draw, so that ball too has its full delay in which to
    // meet the marks.
    if (st.draw.marked > kBalls) {
        st.draw.marked = 0;
        st.flow.gameover = 1;
        setTimer(kSettle, 1);
        return;
    }
    pickBalls();
    if (st.draw.same == 1) {
        st.draw.same = 0;
        // A rejected number gives its position back and is retried in the next frame, not after
        // the full delay.
        st.draw.marked -= 1;
        setTimer(kDraw, 1);
        return;
    }
    play(SDong);
    setTimer(kDraw, speedDelay(st.prefs.speedpick));
}

void StartRoll::pickBalls() {
    GameState& st = s();
    const int k = st.draw.marked;
    // k - 1 is how many numbers this draw has stored so far, 0 for the first ball.
    const int p = chooseNumber(runtime().random(), st.draw.z, k - 1);
    if (p == 0) {
        st.draw.same = 1;
        return;
    }
    st.draw.z[static_cast<std::size_t>(k)] = p;
    float bx = layout::game::boardX(p), by = layout::game::boardY(p);
    if (Cell* c = findCell(runtime(), p)) {
        bx = c->x;
        by = c->y;
    }
    runtime().create<Ball>(g, k, p, bx, by);
    st.board.n[static_cast<std::size_t>(p)] = 1;
}

void StartRoll::settle() {
    GameState& st = s();
    Bankroll& b = st.bank;
    runtime().create<Crown>(g, layout::game::kCrown.x, layout::game::kCrown.y);
    for (int k = 1; k <= kCards; ++k) {
        CardState& c = card(st, k);
        if (c.bet <= 0) continue;
        const int m = paytable::multiplier(c.numberspicked, c.hit);
        // A bet of 3 on 5 spots with 4 hits gives 3 * 12 = 36 credits; at 25 cents a credit that
        // adds 900 to the balance.
        if (m > 0) c.paid = static_cast<std::int64_t>(c.bet) * m;
        // START already took the bet from both; a card without a pay has
        // nothing more to settle.
        if (c.paid > 0) {
            const Cents won = c.paid * b.denom2;
            b.credit += won;
            b.overall += won;
            if (won > b.bestwin) b.bestwin = won;
        }
    }
    std::int64_t total = 0;
    for (int k = 1; k <= kCards; ++k) total += card(st, k).paid;
    st.flow.totalwin = total;
    if (total * b.denom2 > b.allcardswin) b.allcardswin = total * b.denom2;
    g.settings.writeRecords(b);
    // A loss ends the game here; after a win ispicking stays 1 and z stays filled until countUp
    // finishes.
    if (total == 0) {
        if (st.prefs.theme == 1) play(SLose);
        st.flow.ispicking = 0;
        st.draw.z.fill(0);
    } else {
        setTimer(kCountUp, 1);
    }
    b.credits = creditsFor(b.credit, b.denom2);
    setTimer(kCleanUp, 1);
}

// Changes only the shown win, as settle has already paid the balance. wincountup must start at 0,
// because the end is found by equality with totalwin.
void StartRoll::countUp() {
    GameFlow& f = s().flow;
    const Cents denom2 = s().bank.denom2;
    auto finish = [&] {
        f.ispicking = 0;
        s().draw.z.fill(0);
    };
    if (f.totalwin > 100) {
        play(SBigWin);
        f.wincountup = f.totalwin;
        f.wincountupmoney = f.wincountup * denom2;
        finish();
        return;
    }
    play(SWin);
    f.wincountup += 1;
    f.wincountupmoney = f.wincountup * denom2;
    if (f.wincountup == f.totalwin) {
        finish();
        return;
    }
    // A win of 20 takes 19 gaps of 0.05 s, about a second; one of 21 takes 20 gaps of 0.02 s,
    // under half a second.
    setTimer(kCountUp, f.totalwin < 21 ? rt::framesFor(0.05) : rt::framesFor(0.02));
}

// ---- Balls ----------------------------------------------------

Ball::Ball(Game& game, int position, int number, float px, float py)
    : GameObject(game, ballKind(position)), position_(position), number_(number) {
    x = px;
    y = py;
    useSprite("sBall" + std::to_string(number));
    box = layout::game::kPointBox;
    layer = layout::kBallLayer;
    for (int k = 1; k <= kCards; ++k) listenOverlap(markKind(k));
    listenOverlap(KStarMarker);
}

void Ball::onOverlap(rt::Instance& other) {
    if (other.kind() == KStarMarker) {
        marks::light(other, 1);
        return;
    }
    GameState& st = s();
    if (st.flow.ispicking != 1) return;
    CardState& c = card(st, cardOfMarkKind(other.kind()));
    int& flag = c.didhit[static_cast<std::size_t>(position_)];
    // The ball stays on the mark after the first meeting, and this flag lets it count once per
    // card. Two cards that mark the same number have separate flags, so both score.
    if (flag == 1) return;
    flag = 1;
    c.hit += 1;
    play(SDing);
    marks::light(other, 1);
}

}  // namespace tamberlo
