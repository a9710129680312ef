// One retry loop for the system calls that a signal may interrupt before they did anything.
#pragma once

#include <cerrno>

namespace hosts::posix {

// Calls `call` again while it fails with EINTR; gives back its last result. For calls that
// report failure as -1 with errno (read, write, open, ftruncate, fsync, poll, ...). Not for
// close, which must never be retried on Linux.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR) result = call();
    return result;
}

}  // namespace hosts::posix
