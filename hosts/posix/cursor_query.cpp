/*
 * Exchanges queries and answers with the terminal over two descriptors. The keyboard's terminal
 * settings are saved and changed before the queries go out, the answers are fed piece by piece to
 * a parser, and the saved settings return before its findings do. Any failure before the queries
 * yields an empty result.
 */
#include "hosts/posix/cursor_query.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "hosts/posix/bounded_write.h"
#include "hosts/posix/retry.h"
#include "terminal/cursor_replies.h"
#include "terminal/sequences.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Reads answers until DA1's has come or the time is up.
void ReadReplies(int fd, CursorReplies& replies) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCursorReplyWaitMs);
    char buffer[256];
    while (!replies.fenced()) {
        // Worked out anew on each pass, so answers that trickle in cannot stretch the total wait;
        // less than a millisecond left rounds down to 0 and ends it.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        const int ready = RetryOnInterrupt([&] { return poll(&p, 1, static_cast<int>(left)); });
        if (ready <= 0 || !(p.revents & POLLIN)) return;
        const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n <= 0) return;
        replies.feed({buffer, static_cast<std::size_t>(n)});
    }
}

}  // namespace

CursorFound QueryCursor(int keyboardFd, int screenFd, const Capabilities& caps) {
    if (keyboardFd < 0 || screenFd < 0 || !caps.queriesCursor) return {};
    termios found = {};
    if (tcgetattr(keyboardFd, &found) != 0) return {};
    // No echo and no line editing, so that the answers are neither shown nor held for a line.
    termios quiet = found;
    // ISIG is not touched, so the keys that send signals keep their setting.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(keyboardFd, TCSANOW, &quiet) != 0) return {};
    // The device attributes query goes last: terminals answer in order, so its answer shows that
    // no cursor answer is still to come.
    const std::string queries = std::string(seq::kQueryCursorStyle) +
                                std::string(seq::kQueryCursorColour) +
                                std::string(seq::kQueryDeviceAttributes);
    CursorReplies replies;
    WriteAll(screenFd, queries.data(), queries.size());
    ReadReplies(keyboardFd, replies);
    tcsetattr(keyboardFd, TCSANOW, &found);
    return replies.found();
}

}  // namespace platform
