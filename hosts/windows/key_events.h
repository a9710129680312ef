// The console's key events as PC keys: a key event of the Windows console (virtual key, scan
// code, character and the state of the modifier keys) becomes the key the PC keyboard reports.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/keys.h"

namespace hosts::windows {

// The fields of a console key event that tell the key (KEY_EVENT_RECORD's, in plain types).
struct KeyEvent {
    bool down = true;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t character = 0;
    std::uint32_t controlState = 0;
};

// The PC key of a key press; nothing for a release, a modifier alone or a character the PC
// character set lacks. Ctrl+Break and Ctrl+Alt+C are the break key.
std::optional<pc::Key> PcKeyOf(const KeyEvent& event);

}  // namespace hosts::windows
