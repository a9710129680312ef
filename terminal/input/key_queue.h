// The keyboard buffer: decoded keys in the order they were typed. Ctrl+Break throws away the
// keys typed before it, as the PC's break handler does. Shared by every keyboard that feeds a
// key decoder (the terminal's, the browser page's).
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "terminal/input/key_decoder.h"
#include "terminal/keys.h"

namespace platform {

class KeyQueue {
  public:
    void push(Key key) {
        if (key.name == KeyName::Break) keys_.clear();
        keys_.push_back(key);
    }
    // Every key the decoder has complete.
    void takeFrom(KeyDecoder& decoder) {
        while (std::optional<Key> key = decoder.next()) push(*key);
    }
    // The wait for the rest of a sequence ran out: what the decoder makes of what it holds.
    void takeTimeoutFrom(KeyDecoder& decoder) {
        if (std::optional<Key> key = decoder.timeout()) push(*key);
        takeFrom(decoder);
    }
    std::optional<Key> pop() {
        if (keys_.empty()) return std::nullopt;
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }

  private:
    std::deque<Key> keys_;
};

}  // namespace platform
