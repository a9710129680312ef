/*
 * Passes each read through the decoder into the key queue and times how long unfinished bytes may
 * wait. The two wait queries change nothing: once the wait is over, the caller must call
 * endEscapeWait() to settle the held bytes.
 */
#include "terminal/input/key_input.h"

#include <algorithm>
#include <utility>

namespace terminal::input {

KeyInput::KeyInput(Clock now, std::vector<TerminfoKey> keys)
    : now_(std::move(now)), decoder_(std::move(keys)) {}

void KeyInput::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    const std::size_t stringsBefore = decoder_.stringsBegun();
    decoder_.feed(bytes);
    lastByte_ = now_();
    takeDecoded();
    // The count, unlike inControlString(), also shows a string that began in the read that ended
    // another, so its wait starts afresh.
    if (decoder_.stringsBegun() != stringsBefore) stringBegan_ = lastByte_;
}

// A sequence waits a moment from its last byte; a control string waits longer, from its start.
std::chrono::milliseconds KeyInput::waitNow() const {
    return decoder_.inControlString() ? kStringWait : kEscapeWait;
}

KeyInput::Time KeyInput::waitFrom() const {
    return decoder_.inControlString() ? stringBegan_ : lastByte_;
}

std::optional<std::chrono::milliseconds> KeyInput::escapeWaitLeft() const {
    if (!decoder_.incomplete()) return std::nullopt;
    // Rounded up: with 0.4 ms left this gives 1, not a zero wait before escapeWaitOver() holds.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(waitFrom() + waitNow() - now_());
    return std::clamp(left, std::chrono::milliseconds{0}, waitNow());
}

bool KeyInput::escapeWaitOver() const {
    return decoder_.incomplete() && now_() - waitFrom() >= waitNow();
}

void KeyInput::endEscapeWait() {
    // timeout() gives at most one key and may leave bytes behind it, so the rest is drained after.
    if (std::optional<Key> key = decoder_.timeout()) queue_.push(*key);
    takeDecoded();
}

void KeyInput::takeDecoded() {
    while (std::optional<Key> key = decoder_.next()) queue_.push(*key);
}

void KeyInput::discardKeys() {
    // Clearing mid-string would turn the answer's remaining bytes into keys.
    if (!decoder_.inControlString()) decoder_.clear();
    queue_.clear();
}

void KeyInput::clear() {
    decoder_.clear();
    queue_.clear();
}

}  // namespace terminal::input
