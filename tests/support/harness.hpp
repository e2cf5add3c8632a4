// Plays the game headless: press a control, run frames, read the records,
// the texts and sprites of the last frame and the log of sounds.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/headless_game.hpp"
#include "draw/kinds.hpp"
#include "support/paths.hpp"

namespace testing_support {

using namespace tamberlo;

class Harness {
public:
    struct Options {
        std::uint64_t seed = 1;
        rt::PlatformKind platform = rt::PlatformKind::Other;
        // Text of savedata.ini before the game starts; empty: no file.
        std::string iniBefore;
        // Makes the store (tests that break writes); default: the file store.
        std::function<std::unique_ptr<rt::IniStore>(const std::string& path)> store;
        bool start = true;
        // Numbers the random source gives first, in order (then it goes on
        // from the seed): lets a test choose the balls and quick picks.
        std::vector<int> script;
        // Draw to this canvas (e.g. the SDL one) instead of the recorder.
        rt::Canvas* canvas = nullptr;
        // Keep savedata.ini in this folder instead of a fresh temporary one.
        std::string dataDir;
        // False: frames run logic only, nothing is drawn.
        bool draw = true;
        // After start() and after every frame, wait until the settings are
        // on the disk (their outcomes told), so that a test reads the file
        // as the frame left it. False: the writer goes at its own pace.
        bool waitForSaves = true;
    };
    Harness();
    explicit Harness(Options o);
    ~Harness();

    void start();
    // One frame with a press on the centre of the nth instance of a kind.
    void press(rt::KindId kind, int nth = 0);
    void pressCell(int number);
    void pressAt(float x, float y);
    void backspace();
    void frames(int n);
    // Presses PLAY on the title screen: the game screen.
    void enterGame();
    // Chooses card k, bets `bet` credits (BetOne presses) and marks numbers.
    void setUpCard(int k, int bet, const std::vector<int>& numbers);
    // Presses START and runs until the game has ended (the count-up too),
    // then one frame more.
    void playGame();

    GameState& state() { return w_->session.game.s; }
    Game& game() { return w_->session.game; }
    rt::Runtime& runtime() { return w_->session.runtime; }
    rt::HeadlessPlatform& platform() { return w_->platform; }
    rt::HeadlessAudio& audio() { return w_->audio; }
    const rt::HeadlessCanvas& canvas() const { return w_->canvas; }
    std::int64_t frame() const { return w_->session.runtime.frameIndex(); }
    bool quit() const { return w_->session.runtime.quitRequested(); }

    const std::vector<rt::SoundEvent>& sounds() const { return w_->audio.log; }
    int soundCount(const std::string& name, std::int64_t fromFrame = 0) const;
    void clearSounds() { w_->audio.log.clear(); }
    // Appends numbers for the random source to give next.
    void script(const std::vector<int>& v) { random_.script.insert(random_.script.end(), v.begin(), v.end()); }
    const std::vector<rt::DrawnText>& texts() const { return w_->canvas.texts; }
    const std::vector<rt::DrawnSprite>& sprites() const { return w_->canvas.sprites; }
    // The texts of the last frame that equal / start with s.
    std::vector<rt::DrawnText> textsEqual(const std::string& s) const;
    bool drew(const std::string& s) const { return !textsEqual(s).empty(); }
    std::vector<rt::DrawnText> textsStarting(const std::string& prefix) const;
    int countSprites(const std::string& name, int frame = -1) const;

    rt::Instance* find(rt::KindId kind, int nth = 0) const;
    int count(rt::KindId kind) const { return w_->session.runtime.count(kind); }
    std::string iniPath() const {
        return (opts_.dataDir.empty() ? dir_.path() : opts_.dataDir) + "/savedata.ini";
    }
    std::string iniText() const;
    const rt::SpriteBank& spriteBank() const { return w_->tables.sprites; }

private:
    void run(const rt::FrameInput& in);
    void settle();
    Options opts_;
    TempDir dir_;
    class ScriptedRandom : public rt::Random {
    public:
        void seed(std::uint64_t v) override { mt_.seed(v); }
        int uniform(int lo, int hi) override;
        std::vector<int> script;
        std::size_t next = 0;

    private:
        rt::Mt64Random mt_;
    };
    ScriptedRandom random_;
    std::unique_ptr<HeadlessGame> w_;
};

// Twenty distinct balls that start with `first` and then avoid `avoid`:
// what a test scripts for the random source to draw.
std::vector<int> twentyBalls(std::vector<int> first, const std::set<int>& avoid = {});

}  // namespace testing_support
