#include "hosts/posix/standard_streams.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "hosts/posix/bounded_write.h"
#include "hosts/posix/retry.h"

namespace hosts::posix {
namespace {

// The buffer of the redirected output, in static storage so that a signal handler can write it
// out. `filled` grows only after the bytes are in; `written` says how far the writes got, so
// that a handler interrupting a flush writes only the rest.
constexpr std::size_t kOutputBufferSize = 64 * 1024;
char outputBuffer[kOutputBufferSize];
std::atomic<std::size_t> filled = 0;
std::atomic<std::size_t> written = 0;
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by signal handlers");

// Writes of at most PIPE_BUF bytes are whole or nothing on a pipe: a signal that cuts a write
// short never leaves the handler unsure how much went.
constexpr std::size_t kWriteChunk = PIPE_BUF;

}  // namespace

void OpenClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower numbers are open, so the lowest free one is this.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
    }
}

void WriteOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        if (filled == kOutputBufferSize) FlushOutput();
        const std::size_t at = filled;
        const std::size_t n = std::min(bytes.size(), kOutputBufferSize - at);
        std::memcpy(outputBuffer + at, bytes.data(), n);
        filled = at + n;
        bytes.remove_prefix(n);
    }
}

void FlushOutput() {
    while (written < filled) {
        const std::size_t at = written;
        const std::size_t n = std::min(filled - at, kWriteChunk);
        const ssize_t done =
            RetryOnInterrupt([&] { return ::write(STDOUT_FILENO, outputBuffer + at, n); });
        if (done <= 0) break;  // the rest is lost, as a failed write would lose it
        written = at + static_cast<std::size_t>(done);
    }
    // Emptied in this order, so that a handler never sees written bytes as waiting.
    filled = 0;
    written = 0;
}

void FlushOutputFromSignal() {
    const std::size_t at = written, end = filled;
    if (at < end) WriteWithin(STDOUT_FILENO, outputBuffer + at, end - at);
}

std::size_t ReadInput(char* buffer, std::size_t size) {
    const ssize_t n = RetryOnInterrupt([&] { return ::read(STDIN_FILENO, buffer, size); });
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// In one write, so that it stays one line, and without memory of its own: it may report that
// memory has run out.
void WriteErrorLine(std::string_view line) {
    char newline = '\n';
    iovec parts[] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
    RetryOnInterrupt([&] { return ::writev(STDERR_FILENO, parts, 2); });
}

}  // namespace hosts::posix
