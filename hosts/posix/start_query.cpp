#include "hosts/posix/start_query.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <new>
#include <string>

#include "hosts/posix/bounded_write.h"
#include "hosts/posix/retry.h"
#include "terminal/sequences.h"
#include "terminal/start_replies.h"

namespace hosts::posix {
namespace {

using Clock = std::chrono::steady_clock;

// Reads answers until DA1's has come or the time is up.
void ReadReplies(int fd, terminal::StartReplies& replies) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartReplyWaitMs);
    char buffer[256];
    while (!replies.fenced()) {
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

// The queries and their answers.
terminal::FoundAtStart Ask(int keyboardFd, int screenFd, const terminal::Capabilities& caps) {
    std::string queries = std::string(terminal::seq::kQueryCursorStyle) +
                          std::string(terminal::seq::kQueryCursorColour);
    // The palette entries the run changes, where they are set by number.
    if (caps.palette == terminal::PaletteSetting::Indexed) {
        for (int entry = 0; entry < terminal::kPaletteEntries; ++entry)
            queries += std::string(terminal::seq::kQueryPaletteEntry) + std::to_string(entry) +
                       std::string(terminal::seq::kQueryEnd);
    }
    queries += terminal::seq::kQueryDeviceAttributes;
    terminal::StartReplies replies;
    WriteAll(screenFd, queries.data(), queries.size());
    ReadReplies(keyboardFd, replies);
    return replies.found();
}

}  // namespace

terminal::FoundAtStart QueryTerminal(int keyboardFd, int screenFd,
                                     const terminal::Capabilities& caps) {
    if (keyboardFd < 0 || screenFd < 0 || !caps.queriesAtStart) return {};
    termios found = {};
    if (tcgetattr(keyboardFd, &found) != 0) return {};
    // No echo and no line editing, so that the answers are neither shown nor held for a line.
    termios quiet = found;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(keyboardFd, TCSANOW, &quiet) != 0) return {};
    // The answers are worth no more than the fallbacks: memory that runs out while they are read
    // only leaves them unasked.
    terminal::FoundAtStart answers;
    try {
        answers = Ask(keyboardFd, screenFd, caps);
    } catch (const std::bad_alloc&) {
        answers = {};
    }
    tcsetattr(keyboardFd, TCSANOW, &found);
    return answers;
}

}  // namespace hosts::posix
