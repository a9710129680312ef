#include "hosts/posix/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace platform {
namespace {

// A lone ESC followed by nothing for this long is the Esc key: terminals send a sequence in
// one go, a person cannot type the next key that fast.
constexpr std::chrono::milliseconds kEscapeTimeout{50};
// Reads per call of readAvailable, so that a flood of input cannot keep it from returning.
constexpr int kMaxReads = 16;
// The fewest bytes a read asks for, so that the body of a long control string, which gives no
// keys, is not read a byte at a time while the queue is nearly full.
constexpr std::size_t kMinRead = 64;

}  // namespace

Keyboard::Keyboard(int fd, std::vector<TerminfoKey> keys) : fd_(fd), decoder_(std::move(keys)) {}

std::optional<Key> Keyboard::read() {
    takeAvailableInput();
    while (queue_.empty() && !gone_) waitForKeys();
    return queue_.pop();
}

bool Keyboard::keyWaiting() {
    takeAvailableInput();
    return !queue_.empty();
}

void Keyboard::discardTypedAhead() {
    ::tcflush(fd_, TCIFLUSH);
    decoder_.clear();
    queue_.clear();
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
    if (gone_ || !decoder_.incomplete() || Clock::now() - lastByte_ < kEscapeTimeout) return;
    if (!bytesWait || pollInput(0, false) == Poll::Nothing) queue_.takeTimeoutFrom(decoder_);
}

// Blocks until bytes come, or until bytes that may start a sequence have waited for the rest
// long enough, and queues the keys decoded.
void Keyboard::waitForKeys() {
    int timeoutMs = -1;
    if (decoder_.incomplete()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + kEscapeTimeout - Clock::now());
        timeoutMs =
            static_cast<int>(std::clamp<long long>(left.count(), 0, kEscapeTimeout.count()));
    }
    switch (pollInput(timeoutMs, true)) {
        case Poll::Ready:
            gone_ = !readAvailable();
            break;
        case Poll::Nothing:
            queue_.takeTimeoutFrom(decoder_);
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
        if (n > 0) {
            decoder_.feed({buffer.data(), static_cast<std::size_t>(n)});
            lastByte_ = Clock::now();
            queue_.takeFrom(decoder_);
        }
        if (pollInput(0, false) != Poll::Ready) break;
    }
    return true;
}

// How many bytes the next read may take: each byte completes at most one key, so the queue never
// grows much past kReadAhead. Nothing once it is full.
std::size_t Keyboard::readSize() const {
    if (queue_.size() >= kReadAhead) return 0;
    return std::max(kReadAhead - queue_.size(), kMinRead);
}

}  // namespace platform
