// The window's keys as PC keys: a key pressed in the window (WM_KEYDOWN, WM_SYSKEYDOWN: its
// virtual key, the PC's scan code and the modifiers held) is a PC key of its own when it has no
// character (arrows, the keypad without NumLock, F1 to F12, Ctrl+Break, ...); every other key
// brings its character through WM_CHAR or WM_SYSCHAR, in the layout's own way (dead keys, AltGr).
// The same mapping as the console's key events (key_events.h).
#pragma once

#include <cstdint>
#include <optional>

#include "pc/keys.h"

namespace hosts::windows {

// The key of a key press that brings no character, or nothing: then the character that the
// press brings, if any, is the key. `controlState` is in the console's bits (SHIFT_PRESSED,
// LEFT_CTRL_PRESSED, ...).
std::optional<pc::Key> KeyOfKeyDown(std::uint16_t virtualKey, std::uint16_t scanCode,
                                    std::uint32_t controlState);

// The key of a character that a key press brought (UTF-16; half of a pair gives nothing).
std::optional<pc::Key> KeyOfCharacter(char16_t character, std::uint32_t controlState);

// Alt+Enter switches between full screen and a window; it is no key of the PC's.
bool SwitchesTheWindow(std::uint16_t virtualKey, std::uint32_t controlState);

}  // namespace hosts::windows
