// Numbers as the settings file holds them: written in the shortest form
// that reads back the same, read to the cent without going through a
// double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Formats a number the way the store writes it.
std::string formatNumber(double value, int decimals);
// Parses a whole value text (optionally in double quotes) as a finite
// number; false when it is not one.
bool parseNumber(std::string_view text, double& out);
// Parses a value text as parseNumber() does, scaled by 10^decimals and
// rounded half away from zero on the decimal digits themselves.
bool parseScaled(std::string_view text, int decimals, std::int64_t& out, bool& exact);

// The text without the blanks around it.
std::string_view trimBlanks(std::string_view s);

}  // namespace rt
