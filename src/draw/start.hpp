// START: its press, its guards and its look. The game itself is the
// round's.
#pragma once

#include "draw/round.hpp"
#include "shell/button.hpp"

namespace tamberlo {

class StartRoll : public Button {
public:
    StartRoll(rt::Runtime& r, Game& game, Round& round, float px, float py)
        : Button(r, game, KStartRoll, "sStart", px, py), round_(round) {}
    void onStep() override;
    void onPress() override;

private:
    bool refused() const;
    Round& round_;
};

}  // namespace tamberlo
