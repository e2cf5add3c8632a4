// The crown: it stands while a settled game's result is on show, as the
// record says (GameFlow::resultOnShow), and goes in the step of the frame
// that clears it, before anything is drawn.
#pragma once

#include "draw/kinds.hpp"
#include "shell/game.hpp"

namespace tamberlo {

class Crown : public GameObject {
public:
    Crown(rt::Runtime& r, Game& game, float px, float py);
    void onStep() override;
};

}  // namespace tamberlo
