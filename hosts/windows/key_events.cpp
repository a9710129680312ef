#include "hosts/windows/key_events.h"

#include <windows.h>

#include "pc/glyphs.h"

namespace hosts::windows {
namespace {

using pc::Key;
using pc::KeyName;

// The keys without a character, by virtual key and by the PC's own scan code. The scan code
// stands in where a console gives no virtual key.
struct NamedKey {
    std::uint16_t virtualKey;
    std::uint16_t scanCode;
    KeyName name;
};
constexpr NamedKey kNamedKeys[] = {
    {VK_HOME, 0x47, KeyName::Home},     {VK_UP, 0x48, KeyName::Up},
    {VK_PRIOR, 0x49, KeyName::PageUp},  {VK_LEFT, 0x4B, KeyName::Left},
    {VK_CLEAR, 0x4C, KeyName::Center},  {VK_RIGHT, 0x4D, KeyName::Right},
    {VK_END, 0x4F, KeyName::End},       {VK_DOWN, 0x50, KeyName::Down},
    {VK_NEXT, 0x51, KeyName::PageDown}, {VK_INSERT, 0x52, KeyName::Insert},
    {VK_DELETE, 0x53, KeyName::Delete},
};

// Keys whose character some consoles leave out of the event (Wine's gives Esc without it).
struct CharacterKeyOfVirtualKey {
    std::uint16_t virtualKey;
    std::uint8_t character;
};
constexpr CharacterKeyOfVirtualKey kCharacterKeys[] = {
    {VK_ESCAPE, 27},
    {VK_BACK, 8},
    {VK_TAB, 9},
    {VK_RETURN, 13},
};

constexpr char16_t kCtrlC = 3;

// F1 to F10 have scan codes 0x3B to 0x44, F11 and F12 0x57 and 0x58.
constexpr std::uint16_t kF1Scan = 0x3B;
constexpr std::uint16_t kF11Scan = 0x57;

std::uint8_t ModifiersOf(std::uint32_t state) {
    std::uint8_t mods = 0;
    if (state & SHIFT_PRESSED) mods |= pc::Shift;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) mods |= pc::Alt;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) mods |= pc::Ctrl;
    return mods;
}

// AltGr is reported as Right Alt with Left Ctrl; a character typed with it is just that
// character.
bool IsAltGr(std::uint32_t state) {
    return (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED);
}

int FunctionNumber(const KeyEvent& event) {
    if (event.virtualKey >= VK_F1 && event.virtualKey <= VK_F12)
        return event.virtualKey - VK_F1 + 1;
    if (event.virtualKey != 0) return 0;
    if (event.scanCode >= kF1Scan && event.scanCode < kF1Scan + 10)
        return event.scanCode - kF1Scan + 1;
    if (event.scanCode >= kF11Scan && event.scanCode < kF11Scan + 2)
        return event.scanCode - kF11Scan + 11;
    return 0;
}

// The named key of the event: by virtual key, or by scan code when the event carries neither a
// virtual key nor a character (a keypad digit with NumLock carries its digit).
std::optional<KeyName> NamedKeyOf(const KeyEvent& event) {
    for (const NamedKey& key : kNamedKeys)
        if (key.virtualKey == event.virtualKey) return key.name;
    if (event.virtualKey != 0 || event.character != 0) return std::nullopt;
    for (const NamedKey& key : kNamedKeys)
        if (key.scanCode == event.scanCode) return key.name;
    return std::nullopt;
}

// A character as a key: ASCII is itself (the control codes included, as Ctrl folds them in);
// past it the character is a glyph of the PC character set, or nothing.
std::optional<Key> CharacterKey(char16_t c, std::uint8_t mods) {
    if (c < 0x80) return Key::character(static_cast<std::uint8_t>(c), mods);
    if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;  // half of a pair: no PC glyph
    if (std::optional<std::uint8_t> code = pc::PcCodeOf(c)) return Key::glyphOf(*code);
    return std::nullopt;
}

// The break: Ctrl+Break itself where a console passes it on as a key (Wine's window does; on
// Windows it is the control handler's, and a second one in a row is the same break), and
// Ctrl+Alt+C, which stands for it as in the terminal program, where the layout gives it no
// character of its own.
bool IsBreak(const KeyEvent& event, std::uint8_t mods) {
    if (event.virtualKey == VK_CANCEL) return true;
    const auto ctrlAlt = static_cast<std::uint8_t>(pc::Ctrl | pc::Alt);
    return event.virtualKey == 'C' && (mods & ctrlAlt) == ctrlAlt &&
           (event.character == 0 || event.character == kCtrlC);
}

}  // namespace

std::optional<Key> PcKeyOf(const KeyEvent& event) {
    if (!event.down) return std::nullopt;
    const std::uint8_t mods = ModifiersOf(event.controlState);
    if (IsBreak(event, mods)) return Key::named(KeyName::Break);
    const auto ctrlAlt = static_cast<std::uint8_t>(mods & (pc::Ctrl | pc::Alt));
    if (int number = FunctionNumber(event)) return Key::function(number, mods);
    // Shift alone on a grey key is dropped, as on the PC.
    if (std::optional<KeyName> name = NamedKeyOf(event)) return Key::named(*name, ctrlAlt);
    if (event.virtualKey == VK_TAB && (mods & pc::Shift))
        return Key::named(KeyName::ShiftTab, ctrlAlt);
    if (event.virtualKey == VK_RETURN && (mods & pc::Ctrl))
        return Key::named(KeyName::Enter, ctrlAlt);
    if (event.character == 0) {
        // Ctrl+2 is the PC's character 0, which the console reports without a character.
        if (event.virtualKey == '2' && (mods & pc::Ctrl)) return Key::character(0);
        for (const CharacterKeyOfVirtualKey& key : kCharacterKeys)
            if (key.virtualKey == event.virtualKey)
                return Key::character(key.character, mods & pc::Alt);
        return std::nullopt;
    }
    // Ctrl is already folded into the character; Alt stays on the key, but not AltGr's.
    const bool alt = (mods & pc::Alt) && !IsAltGr(event.controlState);
    return CharacterKey(event.character, alt ? pc::Alt : 0);
}

}  // namespace hosts::windows
