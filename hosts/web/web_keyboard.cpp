#include "hosts/web/web_keyboard.h"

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
    queue_.takeFrom(decoder_);
    if (decoder_.incomplete() && now_() - lastByte_ >= kEscapeWaitMs)
        queue_.takeTimeoutFrom(decoder_);
}

std::optional<platform::Key> WebKeyboard::take() {
    decodeAvailable();
    return queue_.pop();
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
