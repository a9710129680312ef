#include "hosts/posix/bounded_write.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "hosts/posix/retry.h"

namespace platform {
namespace {

long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Waits for room until the deadline; false when none came. An interrupted poll waits again for
// what is left of the time, so the retry is worked out here.
bool WaitForRoom(int fd, long deadline) {
    for (;;) {
        const long left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return (p.revents & POLLOUT) != 0;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

// The descriptor's flags are shared with whoever else has it open (the shell), so O_NONBLOCK is
// set only for these writes and put back at once.
bool WriteWithin(int fd, const char* bytes, std::size_t length, int waitMs) {
    const int savedErrno = errno;
    const long deadline = NowMs() + waitMs;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (length > 0) {
        const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, bytes, length); });
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EAGAIN || !WaitForRoom(fd, deadline)) {
            break;
        }
    }
    fcntl(fd, F_SETFL, flags);
    errno = savedErrno;
    return length == 0;
}

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, bytes, length); });
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

}  // namespace platform
