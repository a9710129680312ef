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
                   bool escHeldByMultiplexer, bool utf8)
    : fd_(fd), input_(Now, std::move(keys)) {
    input_.setEscHeldByMultiplexer(escHeldByMultiplexer);
    input_.setUtf8(utf8);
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

// What waits in the kernel is read through the decoder, a bounded amount, for the answers in it.
void Keyboard::discardTypedAhead() {
    for (int round = 0; round < kMaxReads && !gone_ && pollInput(0, false) == Poll::Ready;
         ++round) {
        std::array<char, kReadAhead> buffer;
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n <= 0) break;
        read_.append(buffer.data(), static_cast<std::size_t>(n));
        feedRead();
        input_.discardKeys();
    }
    ::tcflush(fd_, TCIFLUSH);
    read_.clear();
    input_.discardKeys();
}

void Keyboard::setInterruptHandler(std::function<void()> handler, int wakeFd) {
    onInterrupt_ = std::move(handler);
    wakeFd_ = wakeFd;
}

void Keyboard::setReplyHandler(std::function<void(std::string_view)> handler) {
    onReply_ = std::move(handler);
}

// A signal that cuts the wait short only makes it go on with the time that is left.
void Keyboard::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && !gone_ && readSize() > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        switch (pollInput(static_cast<int>(left.count()), false)) {
            case Poll::Ready:
                gone_ = !readAvailable();
                break;
            case Poll::Gone:
                gone_ = true;
                break;
            case Poll::Nothing:
            case Poll::Interrupted:
                break;
        }
    }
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

// One poll for input. A signal that interrupts the wait for a key, or wakes it through the
// wake descriptor, is reported to the owner; the caller then waits again, with the Esc deadline
// worked out afresh.
Keyboard::Poll Keyboard::pollInput(int timeoutMs, bool reportInterrupt) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const nfds_t watched = reportInterrupt && wakeFd_ >= 0 ? 2 : 1;
    const int n = ::poll(p, watched, timeoutMs);
    if (n < 0 && errno != EINTR) return Poll::Gone;
    if (n < 0 || (watched == 2 && p[1].revents != 0)) {
        if (!reportInterrupt) return Poll::Nothing;
        interrupted();
        return Poll::Interrupted;
    }
    if (n == 0) return Poll::Nothing;
    return (p[0].revents & POLLIN) ? Poll::Ready : Poll::Gone;
}

void Keyboard::interrupted() {
    if (wakeFd_ >= 0) {
        char drained[64];
        while (::read(wakeFd_, drained, sizeof drained) > 0) {
        }
    }
    if (onInterrupt_) onInterrupt_();
}

// Reads the bytes that are there (poll said the first read will not block) while the queue has
// room, and queues the keys they complete. False when the terminal is gone: end of input or a
// read error.
// A read that filled the buffer was cut by it, not by the terminal: its bytes and the next
// read's are one read to the decoder, which tells a person's Esc from Alt by where reads end.
bool Keyboard::readAvailable() {
    for (int round = 0; round < kMaxReads && readSize() > 0; ++round) {
        std::array<char, kReadAhead> buffer;
        const std::size_t asked = std::min(readSize(), buffer.size());
        const ssize_t n = ::read(fd_, buffer.data(), asked);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            feedRead();
            return false;
        }
        if (n > 0) read_.append(buffer.data(), static_cast<std::size_t>(n));
        if (n > 0 && (static_cast<std::size_t>(n) < asked || read_.size() >= kReadAhead))
            feedRead();
        if (pollInput(0, false) != Poll::Ready) break;
    }
    feedRead();
    return true;
}

// Hands the bytes of one read to the decoder, and on the replies they complete.
void Keyboard::feedRead() {
    if (read_.empty()) return;
    input_.feed(read_);
    read_.clear();
    while (std::optional<std::string> reply = input_.takeReply()) {
        if (onReply_) onReply_(*reply);
    }
}

// How many bytes the next read may take: each byte completes at most one key, so the queue never
// grows much past kReadAhead. Nothing once it is full.
std::size_t Keyboard::readSize() const {
    if (input_.queued() >= kReadAhead) return 0;
    return std::max(kReadAhead - input_.queued(), kMinRead);
}

}  // namespace hosts::posix
