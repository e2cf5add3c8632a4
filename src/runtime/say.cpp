/*
 * Turns text into a single printable line and writes it to stderr: printable() decides what may
 * pass, shown() escapes the rest, sayLine() frames it, and sayMade() does the writing without
 * allocating.
 */
#include "runtime/say.hpp"

#include <unistd.h>

#include <cerrno>

namespace rt {

namespace {

// The length of the valid UTF-8 sequence at `s[i]` that is no control
// character, or 0.
std::size_t printable(std::string_view s, std::size_t i) {
    // Through unsigned char, since a signed char would make bytes from 0x80 up negative and break
    // the range tests.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c >= 0x20 && c < 0x7f) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        if (c == 0xc2) lo = 0xa0;  // U+0080 to U+009F are the C1 controls
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;  // overlong
        if (c == 0xed) hi = 0x9f;  // surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;  // overlong
        if (c == 0xf4) hi = 0x8f;  // past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text returns 0 before a
    // byte past it is read.
    if (i + n > s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
    return n;
}

}  // namespace

std::string shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = printable(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // Takes one byte only, so scanning resumes right behind it: E2 82 41 comes out as
        // \xe2\x82A, the A kept.
        const auto c = static_cast<unsigned char>(text[i++]);
        if (c == '\n') {
            out += "\\n";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

std::string sayLine(std::string_view line) { return "tamberlo: " + shown(line) + "\n"; }

void sayMade(const char* line, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, line, size);
        if (n < 0 && errno == EINTR) continue;
        // Gives up on an error other than EINTR; a short write instead goes round again with the
        // rest.
        if (n <= 0) return;
        line += n;
        size -= static_cast<std::size_t>(n);
    }
}

void say(std::string_view line) {
    const std::string made = sayLine(line);
    sayMade(made.data(), made.size());
}

}  // namespace rt
