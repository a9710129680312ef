#include "hosts/web/typing_field.h"

namespace hosts::web {

void TypingField::typed(std::optional<KeyNumber> key) {
    characters_.push_back({key, key.has_value()});
}

bool TypingField::takeBack() {
    if (characters_.empty()) return false;
    const bool inLine = characters_.back().inLine;
    characters_.pop_back();
    return inLine;
}

// The refused characters are the last ones read: the field's latest that the editor has read,
// passing over those it never got.
void TypingField::refused(std::size_t count, KeyNumber unread) {
    for (auto it = characters_.rbegin(); it != characters_.rend() && count > 0; ++it) {
        if (!it->key || *it->key >= unread) continue;
        it->inLine = false;
        --count;
    }
}

}  // namespace hosts::web
