#include "shell/text.hpp"

namespace tamberlo {

std::string moneyText(Cents cents) {
    // Work on the magnitude as unsigned so the most negative value is safe.
    const bool negative = cents < 0;
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string out = negative ? "-" : "";
    out += std::to_string(mag / 100);
    if (const std::uint64_t frac = mag % 100; frac != 0) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        out += static_cast<char>('0' + frac % 10);
    }
    return out;
}

}  // namespace tamberlo
