// Card selection, the bet buttons, clearing a card and quick pick.
#pragma once

#include "cards/kinds.hpp"
#include "shell/button.hpp"

namespace tamberlo {

// The label that names the view: sCardA … sCardT, or sAllWord.
class AllWord : public GameObject {
public:
    AllWord(rt::Runtime& r, Game& game, float px, float py);
    // Each time it is set the sprite starts again at frame 0.
    void show(int card);
};

namespace cards {
// Whether a current card with a bet and fewer than 2 spots blocks leaving it.
bool currentCardHeld(const GameState& s, int except = 0);
AllWord* label(rt::Runtime& r);
}  // namespace cards

class CardButton : public Button {
public:
    CardButton(rt::Runtime& r, Game& game, int card, float px, float py);
    void onPress() override;

private:
    int card_;
};

class Switch : public Button {
public:
    Switch(rt::Runtime& r, Game& game, float px, float py);
    void onStep() override;
    void onPress() override;
};

// BetOne adds one credit, BetMax sets ten; after a game the first press
// also clears the shown result.
class BetButton : public Button {
public:
    BetButton(rt::Runtime& r, Game& game, bool max, float px, float py);
    void onStep() override;
    void onPress() override;

private:
    bool max_;
};

class TrashButton : public Button {
public:
    TrashButton(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KTrashButton, "sTrash", px, py) {}
    void onPress() override;
};

class Erase : public Button {
public:
    Erase(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KErase, "sErase", px, py) {}
    void onStep() override;
    void onPress() override;

private:
    bool refused() const;
};

class QuickPick : public Button {
public:
    QuickPick(rt::Runtime& r, Game& game, float px, float py) : Button(r, game, KQuickPick, "sQuickPick", px, py) {}
    void onStep() override;
    void onPress() override;
    void onTimer(int i) override;

private:
    bool refused() const;
    void pickShuffle();
};

}  // namespace tamberlo
