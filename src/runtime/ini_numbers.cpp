#include "runtime/ini_numbers.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace rt {

namespace {

// The value text without its quotes and its plus sign.
std::string_view bareNumber(std::string_view text) {
    std::string_view t = trimBlanks(text);
    // Blanks inside the quotes go too. A lone quote is shorter than two characters, stays, and
    // fails to parse later.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = trimBlanks(t.substr(1, t.size() - 2));
    // std::from_chars takes a minus sign but no plus sign.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    return t;
}

}  // namespace

std::string_view trimBlanks(std::string_view s) {
    // Asked of every header and key name as a file is read: no search of a
    // set of characters for each one. Tab, LF, VT, FF and CR are 9 to 13.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string formatNumber(double value, int decimals) {
    char buf[64];
    if (decimals >= 0) {
        // Round first, so that a value that rounds to zero has no sign.
        double scale = std::pow(10.0, decimals);
        double r = std::round(value * scale) / scale;
        // Negative zero equals 0, so this drops its sign: -0.004 with 2 decimals gives "0.00", not
        // "-0.00".
        if (r == 0) r = 0;
        auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
        return std::string(buf, res.ptr);
    }
    if (value == 0) value = 0;
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

bool parseNumber(std::string_view text, double& out) {
    std::string_view t = bareNumber(text);
    if (t.empty()) return false;
    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used, so "12abc" fails; from_chars also accepts "inf" and "nan",
    // which the last test turns away.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseScaled(std::string_view text, int decimals, std::int64_t& out, bool& exact) {
    double check = 0;
    if (!parseNumber(text, check)) return false;
    // What from_chars took: [-]digits[.digits][(e|E)[+-]digits].
    std::string_view t = bareNumber(text);
    const bool negative = t.front() == '-';
    if (negative) t.remove_prefix(1);
    std::string digits;
    std::size_t i = 0;
    long point = -1;  // digits before the decimal point
    for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); ++i) {
        if (t[i] == '.')
            point = static_cast<long>(digits.size());
        else
            digits.push_back(t[i]);
    }
    if (point < 0) point = static_cast<long>(digits.size());
    long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool down = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000L);
        if (down) exponent = -exponent;
    }
    // The scaled value is 0.digits times 10^whole.
    long whole = point + exponent + decimals;
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    // Each leading zero removed moves the point too: "0.05" with 2 decimals goes from "005" and 3
    // to "5" and 1, giving 5.
    whole -= static_cast<long>(lead);
    if (digits.empty()) {
        out = 0;
        exact = true;
        return true;
    }
    // Eighteen digits fit in an int64_t, even after rounding up.
    if (whole > 18) return false;
    std::int64_t v = 0;
    for (long d = 0; d < whole; ++d)
        v = v * 10 + (d < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(d)] - '0' : 0);
    const std::size_t rest = whole > 0 ? static_cast<std::size_t>(whole) : 0;
    exact = rest >= digits.size() || digits.find_first_not_of('0', rest) == std::string::npos;
    // The first dropped digit decides; it is a 0 when the value starts
    // further down than one step below the last kept one.
    if (whole >= 0 && rest < digits.size() && digits[rest] >= '5') ++v;
    // The sign comes last, so halves round away from zero: "-12.345" gives -1235.
    out = negative ? -v : v;
    return true;
}

}  // namespace rt
