/*
 * Plays one game as a chain of timer events over one shared GameState. Draw ticks fill z slot by
 * slot and put a Ball on each number's cell; the balls then raise a card's hit count when they
 * overlap its marks. The settlement turns those counts into money through the plain functions of
 * the books. ispicking stays 1 until the result is final or the win has been shown, and START is
 * refused for that long.
 */
#include "draw/round.hpp"

#include "board/cell.hpp"
#include "cards/marks.hpp"
#include "draw/crown.hpp"
#include "rules/books.hpp"
#include "rules/choice.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

namespace {

CardState& card(GameState& s, int k) { return s.cards[static_cast<std::size_t>(k)]; }

}  // namespace

CardPlays cardPlays(const GameState& s) {
    CardPlays plays{};
    for (int k = 1; k <= kCards; ++k) {
        const CardState& c = s.cards[static_cast<std::size_t>(k)];
        plays[static_cast<std::size_t>(k)] = {c.bet, c.numberspicked, c.hit};
    }
    return plays;
}

// ---- The round ----------------------------------------------------------------

int Round::speedDelay(int speedpick) {
    switch (speedpick) {
        case 2: return rt::framesFor(0.5);
        case 3: return rt::framesFor(0.2);
        default: return rt::framesFor(0.75);
    }
}

int Round::countUpDelay(std::int64_t totalwin) {
    // A win of 20 credits steps every 0.05 s, one of 21 every 0.02 s.
    return totalwin < kSlowCountUpBelow ? rt::framesFor(0.05) : rt::framesFor(0.02);
}

void Round::begin() {
    s().draw.marked = 0;
    setTimer(kDraw, speedDelay(s().prefs.speedpick));
}

void Round::clearBalls() {
    for (int pos = 1; pos <= kBalls; ++pos) runtime().destroyAll(ballKind(pos));
}

void Round::onTimer(int i) {
    switch (i) {
        case kDraw: drawTick(); break;
        case kSettle: settle(); break;
        case kCleanUp: clearBalls(); break;
        case kCountUp: countUp(); break;
        default: break;
    }
}

void Round::drawTick() {
    GameState& st = s();
    // Counted up before the pick, so balls use slots 1 to 20 and the tick that reaches 21 ends the
    // draw.
    st.draw.marked += 1;
    if (st.draw.marked > kBalls) {
        st.draw.marked = 0;
        st.flow.gameover = 1;
        setTimer(kSettle, 1);
        return;
    }
    pickBalls();
    if (st.draw.same == 1) {
        st.draw.same = 0;
        // Gives the slot back after a repeat: with marked at 5 and the number already in slot 2,
        // it returns to 4, and the next frame tries slot 5 again.
        st.draw.marked -= 1;
        setTimer(kDraw, 1);
        return;
    }
    play(SDong);
    setTimer(kDraw, speedDelay(st.prefs.speedpick));
}

void Round::pickBalls() {
    GameState& st = s();
    const int k = st.draw.marked;
    // Only slots 1 to k - 1 are compared, so whatever slot k holds cannot cause a repeat.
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
    runtime().create<Ball>(game(), k, p, bx, by);
    st.board.n[static_cast<std::size_t>(p)] = 1;
}

void Round::settle() {
    GameState& st = s();
    Bankroll& b = st.bank;
    st.flow.resultOnShow = true;
    runtime().create<Crown>(game(), layout::game::kCrown.x, layout::game::kCrown.y);
    // Qualified, since the member settle() hides the free function. A bet of 2 on 3 spots, all
    // hit, pays 2 * 46 = 92 credits, or 460 cents at denom2 = 5.
    const Settlement paid = tamberlo::settle(cardPlays(st), b.denom2, b.books());
    for (int k = 1; k <= kCards; ++k)
        if (card(st, k).bet > 0) card(st, k).paid = paid.paid[static_cast<std::size_t>(k)];
    b.setBooks(paid.books);
    st.flow.totalwin = paid.total;
    game().settings().writeRecords(b);
    if (paid.total == 0) {
        if (st.prefs.theme == kTheme) play(SLose);
        st.flow.ispicking = 0;
        st.draw.z.fill(0);
    } else {
        setTimer(kCountUp, 1);
    }
    b.credits = creditsFor(b.credit, b.denom2);
    setTimer(kCleanUp, 1);
}

void Round::countUp() {
    GameFlow& f = s().flow;
    const Cents denom2 = s().bank.denom2;
    auto finish = [&] {
        f.ispicking = 0;
        s().draw.z.fill(0);
    };
    if (f.totalwin > kBigWinAbove) {
        play(SBigWin);
        f.wincountup = f.totalwin;
        f.wincountupmoney = f.wincountup * denom2;
        finish();
        return;
    }
    play(SWin);
    f.wincountup += 1;
    f.wincountupmoney = f.wincountup * denom2;
    // The equality test needs a count that starts below the total; START sets it back to 0 between
    // games.
    if (f.wincountup == f.totalwin) {
        finish();
        return;
    }
    setTimer(kCountUp, countUpDelay(f.totalwin));
}

// ---- Balls ----------------------------------------------------

Ball::Ball(rt::Runtime& r, Game& game, int position, int number, float px, float py)
    : GameObject(r, game, ballKind(position)), position_(position), number_(number) {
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
    // An overlap may be reported again for the same ball and card; this flag makes it count once
    // until START clears it.
    if (flag == 1) return;
    flag = 1;
    c.hit += 1;
    play(SDing);
    marks::light(other, 1);
}

}  // namespace tamberlo
