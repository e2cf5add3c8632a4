// The crown: while one stands, a settled game's result is on show.
#pragma once

#include "shell/game.hpp"

namespace tamberlo {

class Crown : public GameObject {
public:
    Crown(Game& game, float px, float py);
};

}  // namespace tamberlo
