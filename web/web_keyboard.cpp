#include "web/web_keyboard.h"

namespace web {
namespace {

// How long the decoder waits for the rest of a sequence before a lone ESC is the Esc key. The
// page's terminal sends a key's bytes in one piece, so this only has to be longer than a tick.
constexpr double kEscapeWaitMs = 50;

}  // namespace

WebKeyboard::WebKeyboard(Now now) : now_(std::move(now)) {}

void WebKeyboard::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    decoder_.feed(bytes);
    lastByte_ = now_();
    decodeAvailable();
}

void WebKeyboard::decodeAvailable() {
    while (std::optional<platform::Key> key = decoder_.next()) enqueue(*key);
    if (decoder_.incomplete() && now_() - lastByte_ >= kEscapeWaitMs) {
        if (std::optional<platform::Key> key = decoder_.timeout()) enqueue(*key);
        while (std::optional<platform::Key> key = decoder_.next()) enqueue(*key);
    }
}

// Ctrl+Break throws away the keys typed before it, as the PC's break handler does.
void WebKeyboard::enqueue(platform::Key key) {
    if (key.name == platform::KeyName::Break) queue_.clear();
    queue_.push_back(key);
}

std::optional<platform::Key> WebKeyboard::take() {
    decodeAvailable();
    if (queue_.empty()) return std::nullopt;
    platform::Key key = queue_.front();
    queue_.pop_front();
    return key;
}

bool WebKeyboard::keyWaiting() {
    decodeAvailable();
    return !queue_.empty();
}

void WebKeyboard::discard() {
    decoder_.clear();
    queue_.clear();
}

}  // namespace web
