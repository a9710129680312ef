// What the page's text field has typed into the line, character by character: a phone's soft
// keyboard types into that field, and its own backspace takes back characters of the field,
// which the page passes on. A character the PC has no code for never reached the program, and
// one the line editor refused (the line was full) never reached the line: taking either back
// must not erase a character of the line, so each is remembered with whether it got there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace hosts::web {

class TypingField {
  public:
    // Each key the host queues for the program has a number, counted from 0 in the order queued.
    using KeyNumber = std::uint64_t;

    // The field typed a character, queued as key `key`; std::nullopt where the PC has no code
    // for it and nothing was queued.
    void typed(std::optional<KeyNumber> key);
    // The field took its last character back: whether the program is to get a Backspace for it.
    bool takeBack();
    // The line editor refused the last `count` characters it read as typing; every key numbered
    // below `unread` had been read then.
    void refused(std::size_t count, KeyNumber unread);
    // The line goes on from elsewhere (another key, the end of the line): nothing the field holds
    // stands at its end any more.
    void forget() { characters_.clear(); }

  private:
    struct Character {
        std::optional<KeyNumber> key;
        bool inLine;
    };
    std::vector<Character> characters_;
};

}  // namespace hosts::web
