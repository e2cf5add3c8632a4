/*
 * Builds a headless game from the options and drives it frame by frame. The input helpers put a
 * press or key into a FrameInput and pass it to run(), which advances the runtime and then settles
 * the settings, so input takes effect only by spending frames. The query helpers read what those
 * frames left in the canvas, the sound log or the ini file and change nothing.
 */
#include "support/harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "draw/kinds.hpp"
#include "shell/layout.hpp"

namespace testing_support {

Harness::Harness() : Harness(Options{}) {}

// A scripted value is returned as it is, whatever lo and hi are, and leaves mt_ untouched until
// the script is used up.
int Harness::ScriptedRandom::uniform(int lo, int hi) {
    if (next < script.size()) return script[next++];
    return mt_.uniform(lo, hi);
}

Harness::Harness(Options o) : opts_(std::move(o)) {
    random_.script = opts_.script;
    // The inner scope closes the stream, so the text has reached the file before the store is made
    // on the same path.
    if (!opts_.iniBefore.empty()) {
        std::ofstream f(iniPath(), std::ios::binary);
        f << opts_.iniBefore;
    }
    std::unique_ptr<rt::IniStore> store =
        opts_.store ? opts_.store(iniPath()) : std::make_unique<rt::FileIniStore>(iniPath());
    w_ = std::make_unique<HeadlessGame>(std::move(store), random_, opts_.platform, opts_.canvas);
    const std::uint64_t seed = opts_.seed;
    w_->session.game.seed = [seed] { return seed; };
    if (opts_.start) start();
}

Harness::~Harness() = default;

void Harness::run(const rt::FrameInput& in) {
    if (opts_.draw) {
        w_->session.runtime.runFrame(in);
    } else {
        w_->session.runtime.tick(in);
        w_->session.runtime.finish();
    }
    settle();
}

// flush() waits for the writer and poll() does not, so with waitForSaves off the file may lag
// behind the frame.
void Harness::settle() {
    if (opts_.waitForSaves)
        w_->session.settings.flush();
    else
        w_->session.settings.poll();
}

void Harness::start() {
    w_->session.runtime.start(GameStart);
    settle();
}

// Counts from 0 in forEach order: nth = 1 among three instances keeps the second. Null when there
// are too few.
rt::Instance* Harness::find(rt::KindId kind, int nth) const {
    rt::Instance* found = nullptr;
    int i = 0;
    w_->session.runtime.forEach(kind, [&](rt::Instance& in) {
        if (i++ == nth) found = &in;
    });
    return found;
}

void Harness::pressAt(float x, float y) {
    rt::FrameInput in;
    in.press = rt::Point{x, y};
    run(in);
}

void Harness::press(rt::KindId kind, int nth) {
    rt::Instance* in = find(kind, nth);
    // A missing instance fails the test without stopping it, and one frame still runs, as it would
    // for a real press.
    if (in == nullptr) {
        ADD_FAILURE() << "no instance of " << kindName(kind) << " to press";
        frames(1);
        return;
    }
    rt::Rect b = in->worldBox();
    pressAt(b.x + b.w / 2, b.y + b.h / 2);
}

void Harness::pressCell(int number) {
    pressAt(layout::game::boardX(number), layout::game::boardY(number));
}

void Harness::backspace() {
    rt::FrameInput in;
    in.backspace = true;
    run(in);
}

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) run({});
}

void Harness::enterGame() {
    press(KPlay);
    frames(1);
}

// Each press is a frame of its own: a bet of 3 on five numbers takes 1 + 3 + 5 + 1 = 10 frames.
void Harness::setUpCard(int k, int bet, const std::vector<int>& numbers) {
    press(cardButtonKind(k));
    for (int i = 0; i < bet; ++i) press(KBetOne);
    for (int n : numbers) pressCell(n);
    frames(1);
}

void Harness::playGame() {
    press(KStartRoll);
    EXPECT_EQ(state().flow.ispicking, 1) << "START was refused";
    // The cap of 5000 frames turns a game that never ends into a test failure instead of a hang.
    for (int i = 0; i < 5000 && state().flow.ispicking == 1; ++i) frames(1);
    EXPECT_EQ(state().flow.ispicking, 0) << "the game did not end";
    frames(1);
}

// Fills up from 80 downwards: {1, 2, 3} avoiding {80} goes on with 79 down to 63.
std::vector<int> twentyBalls(std::vector<int> first, const std::set<int>& avoid) {
    std::set<int> used(first.begin(), first.end());
    for (int n = 80; first.size() < 20; --n)
        if (!used.count(n) && !avoid.count(n)) {
            first.push_back(n);
            used.insert(n);
        }
    return first;
}

int Harness::soundCount(const std::string& name, std::int64_t fromFrame) const {
    int c = 0;
    for (const auto& e : w_->audio.log)
        if (e.name == name && e.frame >= fromFrame && e.action != rt::SoundEvent::Stop) ++c;
    return c;
}

std::vector<rt::DrawnText> Harness::textsEqual(const std::string& s) const {
    std::vector<rt::DrawnText> out;
    for (const auto& t : w_->canvas.texts)
        if (t.text == s) out.push_back(t);
    return out;
}

std::vector<rt::DrawnText> Harness::textsStarting(const std::string& prefix) const {
    std::vector<rt::DrawnText> out;
    for (const auto& t : w_->canvas.texts)
        if (t.text.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
}

// A negative frame counts the sprite in any of its frames.
int Harness::countSprites(const std::string& name, int frame) const {
    int c = 0;
    for (const auto& s : w_->canvas.sprites)
        if (s.name == name && (frame < 0 || s.frame == frame)) ++c;
    return c;
}

std::string Harness::iniText() const {
    std::ifstream f(iniPath(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace testing_support
