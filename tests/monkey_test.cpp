// A seeded monkey plays for a long time: it presses random controls and
// cells, hops between the screens, presses Home and Backspace (mid-draw
// too; on the title Backspace quits and the game starts again from the same
// settings file), and kills the game at random moments, mid-draw above all,
// starting it again from what it saved. After every frame the records must
// keep the game's invariants, after every write the file must equal the
// records, money must be conserved to the cent, and the books must balance:
// the bankroll less the top-ups at START is 5000 dollars plus the win/loss.
//
// TAMBERLO_MONKEY_SEED and TAMBERLO_MONKEY_FRAMES replay any other run;
// TAMBERLO_MONKEY_TRACE=n prints every action from frame n on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "runtime/ini.hpp"
#include "shell/layout.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

// The number whose board point is (x, y), as the game places them; 0 for none.
int numberAt(float x, float y) {
    static const std::map<std::pair<float, float>, int> byPoint = [] {
        std::map<std::pair<float, float>, int> m;
        for (int n = 1; n <= kNumbers; ++n) m[{layout::game::boardX(n), layout::game::boardY(n)}] = n;
        return m;
    }();
    const auto it = byPoint.find({x, y});
    return it == byPoint.end() ? 0 : it->second;
}

class Monkey {
public:
    Monkey(std::uint64_t seed, std::int64_t frames) : seed_(seed), frames_(frames), rng_(seed) {}

    void run() {
        boot();
        while (frame_ < frames_ && !failed_) act();
        std::cout << "monkey: seed " << seed_ << ", " << frame_ << " frames, " << checks_ << " invariant checks, "
                  << writes_ << " writes checked against the file, " << starts_ << " games started, " << settled_
                  << " settled, " << leftMidDraw_ << " left mid-draw, " << restarts_ << " restarts, " << kills_
                  << " kills (" << killsMidDraw_ << " mid-draw)\n";
        EXPECT_GT(settled_, 0);
        EXPECT_GT(leftMidDraw_, 0);
        EXPECT_GT(killsMidDraw_, 0);
    }

private:
    // ---- Driving ------------------------------------------------------------

    void boot() {
        Harness::Options o;
        o.seed = seed_ + static_cast<std::uint64_t>(restarts_);
        o.dataDir = dir_.path();
        o.start = false;
        const bool first = !h_;
        h_ = std::make_unique<Harness>(o);
        h_->game().settings().afterWrite = [this](bool ok) { onWrite(ok); };
        h_->start();
        const GameState& s = h_->state();
        if (first) {
            credit_ = s.bank.credit;
            overall_ = s.bank.overall;
            books();
        } else if (s.bank.credit != credit_ || s.bank.overall != overall_ || s.prefs.denom != denom_ ||
                   s.prefs.speedpick != speed_) {
            fail("a new run did not load what the last one saved");
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    void act() {
        const bool drawing = h_->runtime().screen() == ClassicRoom && h_->state().flow.ispicking == 1;
        if (chance(drawing ? 0.001 : 0.0002)) return kill(drawing);
        if (chance(0.75)) return step([&] { h_->frames(1); });
        if (chance(0.08)) {
            const int idle = 1 + pick(chance(0.3) ? 1500 : 120);
            for (int i = 0; i < idle && frame_ < frames_ && !failed_; ++i) step([&] { h_->frames(1); });
            return;
        }
        const auto screen = h_->runtime().screen();
        if (screen == GameStart) return title();
        if (screen == ClassicRoom) return game();
        if (screen == PaysRoom) {
            const int r = pick(10);
            return r < 4 ? press(KPaysSpotsUp) : r < 7 ? press(KPaysSpotsDown) : r < 9 ? press(KReturn) : backspace();
        }
        return pick(2) == 0 ? press(KReturn) : backspace();
    }

    void title() {
        const int r = pick(100);
        if (r < 55) return press(KPlay);
        if (r < 65) return press(KInfo);
        if (r < 75) return press(KPayoutBoard);
        if (r < 82) return press(KDe1);
        if (r < 87) return press(KMusic);
        if (r < 90) return press(KWebsite);
        if (r < 93) return press(KRateGame);
        if (r < 96) return randomPoint();
        // Backspace on the title quits: the next run loads the same file.
        step([&] { h_->backspace(); });
        if (h_->quit()) {
            ++restarts_;
            boot();
        }
    }

    void game() {
        const bool playing = h_->state().flow.ispicking == 1;
        const int r = pick(1000);
        if (r < 330) return step([&] { h_->pressCell(1 + pick(80)); });
        if (r < 470) return press(cardButtonKind(1 + pick(20)));
        if (r < 590) return press(KBetOne);
        if (r < 630) return press(KBetMax);
        if (r < 750) return press(KStartRoll);
        if (r < 800) return press(KQuickPick);
        if (r < 830) return press(KErase);
        if (r < 855) return press(KTrashButton);
        if (r < 900) return press(KSwitch);
        if (r < 920) return press(KSpeedPick);
        if (r < 940) return press(KFalseTop);
        if (r < 980) return randomPoint();
        // Leaving mid-game abandons it; keep that rarer than a whole game.
        if (playing && pick(4) != 0) return step([&] { h_->frames(1); });
        return r < 990 ? press(KHomeButton) : backspace();
    }

    // The process dies between two frames: nothing more is written, and the
    // next run starts from the file.
    void kill(bool drawing) {
        ++kills_;
        killsMidDraw_ += drawing;
        ++restarts_;
        boot();
        books();
    }

    void press(rt::KindId k) {
        if (trace_ > 0 && frame_ + 1 >= trace_) std::cout << "press " << kindName(k) << "\n";
        if (h_->find(k) == nullptr) return step([&] { h_->frames(1); });
        step([&] { h_->press(k); });
    }
    void backspace() { step([&] { h_->backspace(); }); }
    void randomPoint() {
        step([&] { h_->pressAt(static_cast<float>(pick(960)), static_cast<float>(pick(600))); });
    }

    // Runs one frame and checks what it did.
    template <class F>
    void step(F&& frame) {
        if (failed_) return;
        if (trace_ > 0 && frame_ + 1 >= trace_) {
            const GameState& t = h_->state();
            const auto& k = t.cards[static_cast<std::size_t>(std::max(1, t.flow.kenocard))];
            std::cout << "frame " << frame_ + 1 << " card " << t.flow.kenocard << " np " << k.numberspicked << " bet " << k.bet
                      << " mirror np " << t.flow.numberspicked << " shuffleup " << t.quick.shuffleup << "\n";
        }
        const GameState& s = h_->state();
        const bool onGame = h_->runtime().screen() == ClassicRoom;
        const Cents sessionBefore = s.flow.session;
        const int bettotalBefore = s.flow.bettotal;
        const bool crownBefore = h_->runtime().exists(KCrown);
        // The settlement runs one frame after the end tick, even when that
        // frame then leaves the screen.
        const bool settling = onGame && s.flow.ispicking == 1 && s.flow.gameover == 1 && !crownBefore;
        const bool drawing = onGame && s.flow.ispicking == 1 && s.flow.gameover == 0;
        frame();
        ++frame_;
        if (h_->quit()) return;
        denom_ = s.prefs.denom;
        speed_ = s.prefs.speedpick;
        books();
        if (!onGame) return;
        leftMidDraw_ += drawing && h_->runtime().screen() != ClassicRoom;
        if (settling) {
            // Every card with a bet was paid.
            ++settled_;
            for (int k = 1; k <= kCards; ++k) {
                const CardState& c = s.cards[static_cast<std::size_t>(k)];
                if (c.bet == 0) continue;
                credit_ += c.paid * s.bank.denom2;
                overall_ += c.paid * s.bank.denom2;
            }
        }
        if (s.flow.session > sessionBefore) {
            // START was accepted (also in the frame of a settlement without
            // a win): the refill, then the stake, lost until a card wins.
            ++starts_;
            if (credit_ < tamberlo::kRefillBelow) {
                credit_ += tamberlo::kRefill;
                topups_ += tamberlo::kRefill;
            }
            credit_ -= static_cast<Cents>(bettotalBefore) * s.bank.denom2;
            overall_ -= static_cast<Cents>(bettotalBefore) * s.bank.denom2;
            drawn_.clear();
        }
        if (s.bank.credit != credit_) fail("credit is not its start plus refills and wins less the stakes");
        if (s.bank.overall != overall_) fail("win/loss is not the stakes lost less the wins");
        if (h_->runtime().screen() == ClassicRoom) invariants();
    }

    // ---- Checks -------------------------------------------------------------

    // Whatever has happened, games, Homes, kills: every dollar in the
    // bankroll is the first 5000, a top-up, or on the win/loss.
    void books() {
        const Bankroll& b = h_->state().bank;
        if (b.credit - topups_ != tamberlo::kNewPlayerCredit + b.overall) fail("the books do not balance");
    }

    void invariants() {
        const GameState& s = h_->state();
        const GameFlow& f = s.flow;
        rt::Runtime& r = h_->runtime();
        ++checks_;
        const bool crown = r.exists(KCrown);
        // A quick pick runs from its press (timer armed, position still 0)
        // until the expiry that ends it.
        const rt::Instance* qp = r.first(KQuickPick);
        const bool quick = s.quick.shuffleup != 0 || (qp != nullptr && qp->timerArmed(0));
        const bool settingUp = f.ispicking == 0 && f.gameover == 0;
        const bool resultOnShow = f.ispicking == 0 && f.gameover == 1;

        // 1. No card is current while a game is played.
        if (f.ispicking == 1 && f.kenocard != 0) fail("a card is current during a game");

        // 2, 3. Bets, spots, entries and the mark objects agree.
        std::array<std::array<int, kNumbers + 1>, kCards + 1> marks{};
        r.forEachInstance([&](rt::Instance& in) {
            if (isMarkKind(in.kind())) ++marks[static_cast<std::size_t>(cardOfMarkKind(in.kind()))]
                                             [static_cast<std::size_t>(numberAt(in.x, in.y))];
        });
        for (int k = 1; k <= kCards; ++k) {
            const CardState& c = s.cards[static_cast<std::size_t>(k)];
            int markedEntries = 0;
            bool pending = false;
            for (int n = 1; n <= kNumbers; ++n) {
                const MarkState m = c.remove[static_cast<std::size_t>(n)];
                markedEntries += m == Marked;
                pending = pending || m == UnmarkPending;
                const bool choosing = quick && f.kenocard == k;
                if (!choosing && marks[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] != (m == Marked ? 1 : 0))
                    fail("card " + std::string(1, cardLetter(k)) + "'s marks do not follow its entries at " +
                         std::to_string(n));
            }
            if (c.bet == 0 && (c.numberspicked != 0 || markedEntries != 0)) fail("a card without a bet has spots");
            if (pending) fail("a taken-back mark outlived its frame");
            if (!(quick && f.kenocard == k) && markedEntries != c.numberspicked) fail("spots differ from marked entries");
            if (c.numberspicked > kMaxSpots || c.bet > kMaxBet) fail("a card holds too much");
        }

        // 4. Drawn flags: none while setting up, exactly the drawn numbers otherwise.
        if (f.ispicking == 1 && f.gameover == 0) {
            drawn_.clear();
            for (int k = 1; k <= s.draw.marked; ++k) drawn_.insert(s.draw.z[static_cast<std::size_t>(k)]);
        }
        for (int n = 1; n <= kNumbers; ++n) {
            const bool flagged = s.board.n[static_cast<std::size_t>(n)] == 1;
            const bool want = !settingUp && drawn_.count(n) != 0;
            if (flagged != want) fail("drawn flag of " + std::to_string(n) + " is wrong");
        }
        if (!settingUp && (f.gameover == 1) && drawn_.size() != static_cast<std::size_t>(kBalls))
            fail("a settled game did not draw twenty numbers");

        // 5. gameover only after the draw; a crown exactly with a result.
        if (crown && f.gameover != 1) fail("a crown without gameover");
        if (f.gameover == 1 && !crown && !(f.ispicking == 1 && s.draw.marked == 0)) fail("gameover outside its phases");
        if (r.count(KCrown) > 1) fail("two crowns");

        // 6. No draw position without a draw.
        if ((f.ispicking == 0 || f.gameover == 1) && s.draw.marked != 0) fail("marked is set while no draw runs");

        // 7. Bets and the bankroll after START.
        if (f.bettotal > 200) fail("bettotal above 200");
        if (f.session > 0 && s.bank.credit < 30000) fail("the bankroll fell below 300 dollars after START");

        // 8. The credit count follows the bankroll.
        if (s.bank.credits != creditsFor(s.bank.credit, s.bank.denom2)) fail("credits disagree with credit");

        // 9. z is empty between games unless a quick pick runs.
        if ((settingUp || resultOnShow) && !quick)
            for (int z : s.draw.z)
                if (z != 0) fail("z holds numbers between games");
        if (s.quick.shuffleup > kMaxSpots + 1) fail("a quick pick ran past ten choices");
        if (r.count(KStarMarker) > kNumbers) fail("more stars than numbers");
    }

    void onWrite(bool ok) {
        if (!ok || !h_) {
            if (!ok) fail("a write failed on a plain temporary folder");
            return;
        }
        ++writes_;
        rt::FileIniStore file(h_->iniPath());
        file.open();
        const GameState& s = h_->state();
        auto prefIs = [&](const char* key, int v) {
            if (file.readNumber("prefs", key, 0) != v) fail(std::string("file differs on ") + key);
        };
        auto moneyIs = [&](const char* key, Cents v) {
            if (std::llround(file.readNumber("fakemoney", key, 0) * 100) != v) fail(std::string("file differs on ") + key);
        };
        prefIs("denom", s.prefs.denom);
        prefIs("music", s.prefs.music);
        prefIs("theme", s.prefs.theme);
        prefIs("speedpick", s.prefs.speedpick);
        prefIs("showcredits", s.prefs.showcredits);
        moneyIs("credit", s.bank.credit);
        moneyIs("overall", s.bank.overall);
        moneyIs("bestwin", s.bank.bestwin);
        moneyIs("allcardswin", s.bank.allcardswin);
    }

    void fail(const std::string& what) {
        if (failed_) return;
        failed_ = true;
        std::ostringstream os;
        const GameState& s = h_->state();
        os << what << "\n  replay: TAMBERLO_MONKEY_SEED=" << seed_ << " TAMBERLO_MONKEY_FRAMES=" << frame_
           << "\n  screen " << h_->runtime().screen() << ", kenocard " << s.flow.kenocard << ", ispicking "
           << s.flow.ispicking << ", gameover " << s.flow.gameover << ", marked " << s.draw.marked << ", shuffleup "
           << s.quick.shuffleup << ", bettotal " << s.flow.bettotal << ", session " << s.flow.session << "\n  credit "
           << s.bank.credit << " (expected " << credit_ << "), overall " << s.bank.overall << " (expected " << overall_
           << "), denom2 " << s.bank.denom2 << ", credits " << s.bank.credits;
        for (int k = 1; k <= kCards; ++k) {
            const CardState& c = s.cards[static_cast<std::size_t>(k)];
            std::string entries;
            for (int n = 1; n <= kNumbers; ++n)
                if (c.remove[static_cast<std::size_t>(n)] != Unmarked)
                    entries += " " + std::to_string(n) + (c.remove[static_cast<std::size_t>(n)] == Marked ? "" : "?");
            if (c.bet || c.numberspicked || c.hit || c.paid || !entries.empty())
                os << "\n  card " << cardLetter(k) << ": bet " << c.bet << " spots " << c.numberspicked << " hit " << c.hit
                   << " paid " << c.paid << " marks " << h_->runtime().count(markKind(k)) << ", marked:" << entries;
        }
        ADD_FAILURE() << os.str();
    }

    std::uint64_t seed_;
    std::int64_t frames_;
    std::mt19937_64 rng_;
    TempDir dir_;
    std::unique_ptr<Harness> h_;
    std::int64_t frame_ = 0, checks_ = 0, writes_ = 0, starts_ = 0, settled_ = 0, leftMidDraw_ = 0;
    int restarts_ = 0, kills_ = 0, killsMidDraw_ = 0;
    Cents credit_ = 0, overall_ = 0, topups_ = 0;
    int denom_ = 0, speed_ = 0;
    std::set<int> drawn_;
    bool failed_ = false;
    std::int64_t trace_ = static_cast<std::int64_t>(envNumber("TAMBERLO_MONKEY_TRACE", 0));
};

TEST(monkey, PlaysForAMillionFramesKeepingEveryInvariant) {
    Monkey m(envNumber("TAMBERLO_MONKEY_SEED", 20261227), static_cast<std::int64_t>(envNumber("TAMBERLO_MONKEY_FRAMES", 1000000)));
    m.run();
}

}  // namespace
