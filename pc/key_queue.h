// The keyboard buffer: keys in the order they were typed. Ctrl+Break throws away the keys typed
// before it, as the PC's break handler does. Shared by every keyboard (the terminal's decoded
// keys, the browser page's, the Windows console's).
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "pc/keys.h"

namespace pc {

class KeyQueue {
  public:
    void push(Key key) {
        if (key.name == KeyName::Break) keys_.clear();
        keys_.push_back(key);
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

}  // namespace pc
