// The title screen, navigation between the screens, the web links and
// the settings buttons.
#pragma once

#include "shell/button.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

// Title screen controller: start-up, music, the money ticker, Backspace.
class Controller : public GameObject {
public:
    // The text layer, because what this object draws in onDraw is the ticker's text.
    explicit Controller(rt::Runtime& r, Game& game) : GameObject(r, game, KController) { layer = layout::kTextLayer; }
    void onGameStart() override;
    void onScreenStart() override;
    void onTimer(int i) override;
    void onStep() override;
    void onDraw(rt::Canvas& c) const override;
    // Static and fed by its argument alone, so the line can be built for a given state without a
    // controller.
    static std::string tickerText(const GameState& s);
};

// Play, Info, PayoutBoard and Return: a click and another screen.
class NavButton : public Button {
public:
    // Kind, sprite and target screen come from the caller, so a new plain navigation button needs
    // no class of its own.
    NavButton(rt::Runtime& r, Game& game, rt::KindId kind, const std::string& spriteName, float px, float py, Screen to)
        : Button(r, game, kind, spriteName, px, py), to_(to) {}
    void onPress() override;

private:
    // Set once by the constructor and read when the button is pressed.
    Screen to_;
};

// Kept apart from NavButton because leaving goes through leaveToTitle, which is handed the shared
// state as well as the runtime.
class HomeButton : public Button {
public:
    HomeButton(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KHomeButton, "sHome", px, py) {}
    void onPress() override;
};

class Website : public Button {
public:
    Website(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KWebsite, "sWebsite", px, py) {}
    void onPress() override;
};

// Picks the store link by the platform's kind; on PlatformKind::Other a press only clicks.
class RateGame : public Button {
public:
    RateGame(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KRateGame, "sRateGame", px, py) {}
    void onPress() override;
};

// Steps through kDenominations, going from the last amount back to the first.
class De1 : public Button {
public:
    De1(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KDe1, "sDe1", px, py) {}
    void onStep() override;
    void onPress() override;
};

// Shows frame 1 for kMusicOff and frame 0 for other values. A press also stops or starts the loop
// at once.
class Music : public Button {
public:
    Music(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KMusic, "sMusic", px, py) {}
    void onStep() override;
    void onPress() override;
};

// Frames count from 0 and speeds from 1, so speed 3 shows frame 2; a speed out of range leaves the
// frame alone.
class SpeedPick : public Button {
public:
    SpeedPick(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KSpeedPick, "sSpeedPick", px, py) {}
    void onStep() override;
    void onPress() override;
};

// Switches between showing credits and cash. It has no onStep of its own, and like SpeedPick it
// ignores presses while ispicking is 1.
class FalseTop : public Button {
public:
    FalseTop(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KFalseTop, "sFalseTop", px, py) {}
    void onPress() override;
};

}  // namespace tamberlo
