// The title screen, navigation between the screens, the web links and
// the settings buttons.
#pragma once

#include "shell/button.hpp"

namespace tamberlo {

// Title screen controller: start-up, music, the money ticker, Backspace.
class Controller : public GameObject {
public:
    explicit Controller(Game& game) : GameObject(game, KController) { layer = 50; }
    void onGameStart() override;
    void onScreenStart() override;
    void onTimer(int i) override;
    void onStep() override;
    void onDraw(rt::Canvas& c) const override;
    static std::string tickerText(const GameState& s);
};

// Play, Info, PayoutBoard and Return: a click and another screen.
class NavButton : public Button {
public:
    NavButton(Game& game, rt::KindId kind, const std::string& spriteName, float px, float py, Screen to)
        : Button(game, kind, spriteName, px, py), to_(to) {}
    void onPress() override;

private:
    Screen to_;
};

class HomeButton : public Button {
public:
    HomeButton(Game& game, float px, float py) : Button(game, KHomeButton, "sHome", px, py) {}
    void onPress() override;
};

class Website : public Button {
public:
    Website(Game& game, float px, float py) : Button(game, KWebsite, "sWebsite", px, py) {}
    void onPress() override;
};

class RateGame : public Button {
public:
    RateGame(Game& game, float px, float py) : Button(game, KRateGame, "sRateGame", px, py) {}
    void onPress() override;
};

class De1 : public Button {
public:
    De1(Game& game, float px, float py) : Button(game, KDe1, "sDe1", px, py) {}
    void onStep() override;
    void onPress() override;
};

class Music : public Button {
public:
    Music(Game& game, float px, float py) : Button(game, KMusic, "sMusic", px, py) {}
    void onStep() override;
    void onPress() override;
};

class SpeedPick : public Button {
public:
    SpeedPick(Game& game, float px, float py) : Button(game, KSpeedPick, "sSpeedPick", px, py) {}
    void onStep() override;
    void onPress() override;
};

class FalseTop : public Button {
public:
    FalseTop(Game& game, float px, float py) : Button(game, KFalseTop, "sFalseTop", px, py) {}
    void onPress() override;
};

}  // namespace tamberlo
