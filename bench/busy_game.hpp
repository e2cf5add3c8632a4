// The game played headless into its busiest state (twenty cards of ten
// spots, the all-cards view with its stars, twenty balls), drawing to any
// canvas: what the benchmarks measure.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/headless_game.hpp"
#include "draw/round.hpp"
#include "shell/layout.hpp"

namespace bench {

struct BusyGame {
    rt::Mt64Random random{7};
    std::unique_ptr<tamberlo::HeadlessGame> g;
    std::function<void()> afterFrame;  // e.g. a present

    // drawTo null: the headless recorder.
    explicit BusyGame(rt::Canvas* drawTo, std::function<void()> after = {}) : afterFrame(std::move(after)) {
        g = std::make_unique<tamberlo::HeadlessGame>(std::make_unique<rt::FileIniStore>("/dev/null/none.ini"), random,
                                                     rt::PlatformKind::Other, drawTo);
        g->session.game.seed = [] { return 7; };
        g->session.runtime.start(tamberlo::GameStart);
        pressKind(tamberlo::KPlay);
        frame();
    }
    void frame(std::optional<rt::Point> p = {}) {
        rt::FrameInput in;
        in.press = p;
        g->session.runtime.runFrame(in);
        if (afterFrame) afterFrame();
    }
    void pressKind(rt::KindId k) {
        rt::Instance* in = g->session.runtime.first(k);
        rt::Rect b = in->worldBox();
        frame(rt::Point{b.x + b.w / 2, b.y + b.h / 2});
    }
    void pressCell(int n) { frame(rt::Point{tamberlo::layout::game::boardX(n), tamberlo::layout::game::boardY(n)}); }
    // The numbers card k marks: spread, yet overlapping enough to raise
    // many stars; or every card on the same ten.
    static int cardNumber(int k, int i, bool sameNumbers = false) { return sameNumbers ? i + 1 : (k * 3 + i * 7) % 80 + 1; }
    // Twenty cards of ten spots at speed 3, then the all-cards view.
    void fillCards(bool sameNumbers = false) {
        g->session.game.s.prefs.speedpick = 3;
        for (int k = 1; k <= 20; ++k) {
            pressKind(tamberlo::cardButtonKind(k));
            pressKind(tamberlo::KBetMax);
            for (int i = 0; i < 10; ++i) pressCell(cardNumber(k, i, sameNumbers));
            frame();
        }
        pressKind(tamberlo::KSwitch);
        frame();
    }
    int balls() const {
        int n = 0;
        while (n < 20 && g->session.runtime.count(tamberlo::ballKind(n + 1)) > 0) ++n;
        return n;
    }
    // START, then frames until the 20th ball stands; the draw timer is
    // stopped there so that every later frame is alike.
    void busiest() {
        fillCards();
        pressKind(tamberlo::KStartRoll);
        while (balls() < 20) frame();
        g->session.runtime.first(tamberlo::KRound)->clearTimer(tamberlo::Round::kDraw);
        frame();
    }
};

}  // namespace bench
