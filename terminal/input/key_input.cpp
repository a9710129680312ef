#include "terminal/input/key_input.h"

#include <algorithm>
#include <utility>

namespace terminal::input {

KeyInput::KeyInput(Clock now, std::vector<TerminfoKey> keys)
    : now_(std::move(now)), decoder_(std::move(keys)) {}

void KeyInput::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    decoder_.feed(bytes);
    lastByte_ = now_();
    takeDecoded();
}

// A sequence waits for the next byte a moment, a control string longer.
std::chrono::milliseconds KeyInput::waitNow() const {
    return decoder_.inControlString() ? kStringWait : kEscapeWait;
}

std::optional<std::chrono::milliseconds> KeyInput::escapeWaitLeft() const {
    if (!decoder_.incomplete()) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + waitNow() - now_());
    return std::clamp(left, std::chrono::milliseconds{0}, waitNow());
}

bool KeyInput::escapeWaitOver() const {
    return decoder_.incomplete() && now_() - lastByte_ >= waitNow();
}

void KeyInput::endEscapeWait() {
    if (std::optional<Key> key = decoder_.timeout()) queue_.push(*key);
    takeDecoded();
}

void KeyInput::takeDecoded() {
    while (std::optional<Key> key = decoder_.next()) queue_.push(*key);
}

void KeyInput::discardKeys() {
    if (!decoder_.inControlString()) decoder_.clear();
    queue_.clear();
}

void KeyInput::clear() {
    decoder_.clear();
    queue_.clear();
}

}  // namespace terminal::input
