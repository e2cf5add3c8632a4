// Every line the game writes on stderr goes through here. A path, a value
// from the environment or a library's error may hold control bytes that
// would split the line or drive the player's terminal: they are shown, not
// obeyed.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// `text` with a newline as "\n", and every other C0 byte, DEL, C1 control
// and byte that is not part of valid UTF-8 as "\xNN" (each byte of it);
// valid UTF-8 stays as it is.
std::string shown(std::string_view text);

// "tamberlo: " + shown(line) + "\n": one line, whatever `line` holds.
std::string sayLine(std::string_view line);

// Writes sayLine(line) on stderr in one write, so that lines of two
// threads never mix.
void say(std::string_view line);

// Writes what sayLine() made, as it is: safe in a signal handler.
void sayMade(const char* line, std::size_t size);

}  // namespace rt
