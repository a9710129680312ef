// Writes for the ends of the program: each waits a bounded time for a reader that has stopped
// taking bytes (a hung terminal, a stalled pipe), so that nothing can keep a signal from ending
// the process. Async-signal-safe: only clock_gettime, setitimer, the signal calls, poll and
// write.
#pragma once

#include <cstddef>

namespace hosts::posix {

// How long one end waits for a reader to take its bytes: a fraction of a second.
inline constexpr int kEndWaitMs = 300;

// Writes all `length` bytes to `fd` unless its reader takes none for the rest of `waitMs`, or
// the descriptor fails. True when every byte went. The descriptor is left as it is: its flags
// are shared with whoever else has it open (the shell), so the writes block, and a timer's
// SIGALRM cuts each short. For a signal handler, which runs with SIGALRM blocked; a SIGALRM
// sent from outside meanwhile is raised again for after it.
bool WriteWithin(int fd, const char* bytes, std::size_t length, int waitMs = kEndWaitMs);

// Writes all `length` bytes, waiting as long as the reader needs; gives up only when the
// descriptor fails (a terminal that is gone takes nothing more).
void WriteAll(int fd, const char* bytes, std::size_t length);

}  // namespace hosts::posix
