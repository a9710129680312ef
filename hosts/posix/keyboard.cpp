#include "hosts/posix/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

namespace hosts::posix {
namespace {

// Reads per call of readAvailable, so that a flood of input cannot keep it from returning.
constexpr int kMaxReads = 16;
// The fewest bytes a read asks for, so that the body of a long control string, which gives no
// keys, is not read a byte at a time while the queue is nearly full.
constexpr std::size_t kMinRead = 64;

terminal::input::KeyInput::Time Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace

Keyboard::Keyboard(int fd, std::vector<terminal::input::TerminfoKey> keys,
                   bool escHeldByMultiplexer)
    : fd_(fd), input_(Now, std::move(keys)) {
    input_.setEscHeldByMultiplexer(escHeldByMultiplexer);
}

std::optional<pc::Key> Keyboard::read() {
    takeAvailableInput();
    while (input_.empty() && !gone_) waitForKeys();
    return input_.take();
}

bool Keyboard::keyWaiting() {
    takeAvailableInput();
    return !input_.empty();
}

void Keyboard::discardTypedAhead() {
    ::tcflush(fd_, TCIFLUSH);
    input_.clear();
}

void Keyboard::setInterruptHandler(std::function<void()> handler) {
    onInterrupt_ = std::move(handler);
}

// Takes in what has been typed without waiting, as far as the queue has room, so that a
// Ctrl+Break typed since the last call has emptied the queue before anyone reads from it. Bytes
// that wait in the kernel may finish a sequence begun: the timeout strikes only when none wait.
void Keyboard::takeAvailableInput() {
    if (gone_) return;
    bool bytesWait = false;
    switch (pollInput(0, false)) {
        case Poll::Ready:
            bytesWait = true;
            if (readSize() > 0) gone_ = !readAvailable();
            break;
        case Poll::Gone:
            gone_ = true;
            break;
        case Poll::Nothing:
        case Poll::Interrupted:
            break;
    }
    if (gone_ || !input_.escapeWaitOver()) return;
    if (!bytesWait || pollInput(0, false) == Poll::Nothing) input_.endEscapeWait();
}

// Blocks until bytes come, or until bytes that may start a sequence have waited for the rest
// long enough, and queues the keys decoded.
void Keyboard::waitForKeys() {
    const std::optional<std::chrono::milliseconds> left = input_.escapeWaitLeft();
    switch (pollInput(left ? static_cast<int>(left->count()) : -1, true)) {
        case Poll::Ready:
            gone_ = !readAvailable();
            break;
        case Poll::Nothing:
            input_.endEscapeWait();
            break;
        case Poll::Gone:
            gone_ = true;
            break;
        case Poll::Interrupted:
            break;
    }
}

// One poll for input. A signal that interrupts a wait is reported to the owner; the caller
// then waits again, with the Esc deadline worked out afresh.
Keyboard::Poll Keyboard::pollInput(int timeoutMs, bool reportInterrupt) {
    pollfd p{fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n > 0) return (p.revents & POLLIN) ? Poll::Ready : Poll::Gone;
    if (n == 0) return Poll::Nothing;
    if (errno != EINTR) return Poll::Gone;
    if (!reportInterrupt) return Poll::Nothing;
    if (onInterrupt_) onInterrupt_();
    return Poll::Interrupted;
}

// Reads the bytes that are there (poll said the first read will not block) while the queue has
// room, and queues the keys they complete. False when the terminal is gone: end of input or a
// read error.
bool Keyboard::readAvailable() {
    for (int round = 0; round < kMaxReads && readSize() > 0; ++round) {
        std::array<char, kReadAhead> buffer;
        const ssize_t n = ::read(fd_, buffer.data(), std::min(readSize(), buffer.size()));
        if (n == 0) return false;
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (n > 0) input_.feed({buffer.data(), static_cast<std::size_t>(n)});
        if (pollInput(0, false) != Poll::Ready) break;
    }
    return true;
}

// How many bytes the next read may take: each byte completes at most one key, so the queue never
// grows much past kReadAhead. Nothing once it is full.
std::size_t Keyboard::readSize() const {
    if (input_.queued() >= kReadAhead) return 0;
    return std::max(kReadAhead - input_.queued(), kMinRead);
}

}  // namespace hosts::posix
