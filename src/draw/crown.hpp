// The crown: while one stands, a settled game's result is on show.
#pragma once

#include "shell/game.hpp"

namespace tamberlo {

class Crown : public GameObject {
public:
    Crown(rt::Runtime& r, Game& game, float px, float py);
};

}  // namespace tamberlo
