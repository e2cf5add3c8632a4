// Numbers as the game shows them: no grouping, no leading zeros; money
// without decimals when whole and with two decimals otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "shell/state.hpp"

namespace tamberlo {

std::string moneyText(Cents cents);
inline std::string num(std::int64_t v) { return std::to_string(v); }

}  // namespace tamberlo
