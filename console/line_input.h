// Line input: the small line editor that reads one command line on the screen, and the taking
// of one value from the typed text. The editor itself is private to line_input.cpp.
#pragma once

#include <cstddef>
#include <optional>

#include "console/call_site.h"
#include "console/text.h"

namespace console {

// The longest line the editor takes; a key that would make it longer sounds the bell instead.
inline constexpr std::size_t kMaxLineLength = 255;

// Reads a line with the editor, after writing `prompt`, and stores its one value in `target`.
// A line that does not hold exactly one value is answered with "Redo from start" and read again.
// Does not return on a user break or at the end of a redirected input.
void InputLine(const Text& prompt, Text& target, CallSite site = CallSite::here());

// The value of a typed line: leading blanks skipped, then either a quoted string or everything
// up to a comma with trailing blanks dropped. std::nullopt when the line does not hold exactly
// one value.
std::optional<Text> TakeValue(const Text& line);

}  // namespace console
