// The standard streams: closed ones opened on /dev/null at start, the redirected output kept in
// a buffer (flushed when full, before every wait for input, at every end), the redirected input
// read in chunks, and one line on standard error.
#pragma once

#include <cstddef>
#include <string_view>

namespace hosts::posix {

// A standard input, output or error that is closed at start is opened on /dev/null, so that no
// descriptor opened later (the terminal, the scratch file) can take its number. First of all.
void OpenClosedStandardStreams();

// Appends to the standard output's buffer; a full buffer is written out first. The bytes and
// their order are as written; a failed write to the output goes unnoticed.
void WriteOutput(std::string_view bytes);
// Writes out what the buffer holds.
void FlushOutput();
// The same from a signal handler about to end the process; async-signal-safe, and waits a
// fraction of a second at most for a reader that takes nothing.
void FlushOutputFromSignal();

// Reads up to `size` bytes of the standard input; 0 at its end or when it fails.
std::size_t ReadInput(char* buffer, std::size_t size);

// Writes `line` and a line end to the standard error.
void WriteErrorLine(std::string_view line);

}  // namespace hosts::posix
