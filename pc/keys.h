// A key as the PC keyboard reports it: either a character code or a key without a character
// (arrows, Home, F-keys, ...) with the Shift, Alt and Ctrl modifiers held with it.
#pragma once

#include <cstdint>

namespace pc {

enum class KeyName : std::uint8_t {
    Char,  // a character: see Key::ch
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    Center,    // keypad 5 without NumLock
    Function,  // F1..F12: see Key::fn
    ShiftTab,
    Break,  // Ctrl+Break
    Enter,  // Ctrl+Enter arrives as this with Ctrl set; a plain Enter is Char 13
};

enum Modifier : std::uint8_t { Shift = 1, Alt = 2, Ctrl = 4 };

struct Key {
    KeyName name = KeyName::Char;
    std::uint8_t ch = 0;    // the PC character code when name is Char (0 is Ctrl+2)
    std::uint8_t fn = 0;    // 1..12 when name is Function
    std::uint8_t mods = 0;  // Modifier bits
    // The character arrived as its glyph (UTF-8 of a PC picture character such as U+2665), not
    // as a control byte: it is typed into the text even when its code is a control code.
    bool glyph = false;

    static constexpr Key character(std::uint8_t c, std::uint8_t m = 0) {
        return Key{KeyName::Char, c, 0, m};
    }
    static constexpr Key glyphOf(std::uint8_t c) { return Key{KeyName::Char, c, 0, 0, true}; }
    static constexpr Key named(KeyName n, std::uint8_t m = 0) { return Key{n, 0, 0, m}; }
    static constexpr Key function(int number, std::uint8_t m = 0) {
        return Key{KeyName::Function, 0, static_cast<std::uint8_t>(number), m};
    }
    bool operator==(const Key&) const = default;
};

}  // namespace pc
