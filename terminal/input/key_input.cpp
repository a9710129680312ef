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

std::optional<std::chrono::milliseconds> KeyInput::escapeWaitLeft() const {
    if (!decoder_.incomplete()) return std::nullopt;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + kEscapeWait - now_());
    return std::clamp(left, std::chrono::milliseconds{0}, kEscapeWait);
}

bool KeyInput::escapeWaitOver() const {
    return decoder_.incomplete() && now_() - lastByte_ >= kEscapeWait;
}

void KeyInput::endEscapeWait() {
    if (std::optional<Key> key = decoder_.timeout()) queue_.push(*key);
    takeDecoded();
}

void KeyInput::takeDecoded() {
    while (std::optional<Key> key = decoder_.next()) queue_.push(*key);
}

void KeyInput::clear() {
    decoder_.clear();
    queue_.clear();
}

}  // namespace terminal::input
