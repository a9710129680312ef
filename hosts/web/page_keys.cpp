#include "hosts/web/page_keys.h"

#include <array>
#include <utility>

#include "pc/glyphs.h"
#include "terminal/input/key_tables.h"

namespace hosts::web {
namespace {

using pc::Alt;
using pc::Ctrl;
using pc::Key;
using pc::KeyName;
using pc::Shift;
// Alt on a key as in the terminal program: Ctrl+Alt+C stands for Ctrl+Break.
using terminal::input::decoding::WithAlt;

template <class Value>
struct Entry {
    std::string_view name;
    Value value;
};

// Keys without a character, by the browser's name of what they do: the grey keys and the
// keypad's keys without NumLock ("Clear" is keypad 5).
constexpr std::array<Entry<KeyName>, 11> kNavigation = {{
    {"ArrowUp", KeyName::Up},
    {"ArrowDown", KeyName::Down},
    {"ArrowLeft", KeyName::Left},
    {"ArrowRight", KeyName::Right},
    {"Home", KeyName::Home},
    {"End", KeyName::End},
    {"Insert", KeyName::Insert},
    {"Delete", KeyName::Delete},
    {"PageUp", KeyName::PageUp},
    {"PageDown", KeyName::PageDown},
    {"Clear", KeyName::Center},
}};

constexpr std::array<Entry<int>, 12> kFunctionKeys = {{
    {"F1", 1},
    {"F2", 2},
    {"F3", 3},
    {"F4", 4},
    {"F5", 5},
    {"F6", 6},
    {"F7", 7},
    {"F8", 8},
    {"F9", 9},
    {"F10", 10},
    {"F11", 11},
    {"F12", 12},
}};

// The control characters that Ctrl gives with the signs that have one, by the sign the layout
// gives the key.
struct ControlSign {
    char32_t sign;
    std::uint8_t control;
};
constexpr std::array<ControlSign, 6> kControlSigns = {{
    {U'@', 0},
    {U'[', 27},
    {U'\\', 28},
    {U']', 29},
    {U'^', 30},
    {U'_', 31},
}};

// The control characters that Ctrl gives with keys other than the letters, by physical key: for
// a key whose character has none.
constexpr std::array<Entry<std::uint8_t>, 7> kControlKeys = {{
    {"Digit2", 0},
    {"Digit6", 30},
    {"Minus", 31},
    {"BracketLeft", 27},
    {"Backslash", 28},
    {"BracketRight", 29},
    {"Space", ' '},
}};

template <class Value, std::size_t N>
std::optional<Value> Find(const std::array<Entry<Value>, N>& table, std::string_view name) {
    for (const auto& entry : table)
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

std::uint8_t Only(std::uint8_t mods, std::uint8_t kept) {
    return static_cast<std::uint8_t>(mods & kept);
}

// Enter, Tab, Backspace and Esc: the PC's control characters, or its own keys with Ctrl or Shift.
std::optional<Key> EditingKey(std::string_view named, std::uint8_t mods) {
    const std::uint8_t ctrlAlt = Only(mods, Ctrl | Alt);
    const std::uint8_t alt = Only(mods, Alt);
    if (named == "Enter")
        return (mods & Ctrl) ? Key::named(KeyName::Enter, ctrlAlt) : Key::character(13, alt);
    if (named == "Tab")
        return (mods & Shift) ? Key::named(KeyName::ShiftTab, ctrlAlt) : Key::character(9, ctrlAlt);
    if (named == "Backspace") return Key::character((mods & Ctrl) ? 127 : 8, alt);
    if (named == "Escape") return Key::character(27, ctrlAlt);
    return std::nullopt;
}

std::optional<std::uint8_t> ControlOfCharacter(char32_t character) {
    if (character >= U'a' && character <= U'z')
        return static_cast<std::uint8_t>(character - U'a' + 1);
    if (character >= U'A' && character <= U'Z')
        return static_cast<std::uint8_t>(character - U'A' + 1);
    for (const ControlSign& sign : kControlSigns)
        if (sign.sign == character) return sign.control;
    return std::nullopt;
}

std::optional<std::uint8_t> ControlOfPlace(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<std::uint8_t>(code[3] - 'A' + 1);
    return Find(kControlKeys, code);
}

// Ctrl with a key: the control character of the letter or sign that the layout gives the key,
// as a terminal takes it; by the key's place only where its character has none (a layout
// without Latin letters, a digit).
std::optional<Key> ControlKey(std::string_view code, char32_t character, std::uint8_t mods) {
    std::optional<std::uint8_t> control = ControlOfCharacter(character);
    if (!control) control = ControlOfPlace(code);
    if (!control) return std::nullopt;
    const Key key = Key::character(*control);
    return (mods & Alt) ? WithAlt(key) : key;
}

// A typed character: its PC code. Past ASCII it is a glyph (U+2665 is the heart, code 3, typed
// as text, never Ctrl+C). Shift is in the character already.
std::optional<Key> CharacterKey(char32_t character, std::uint8_t mods) {
    std::optional<Key> key;
    if (character >= ' ' && character < 0x80)
        key = Key::character(static_cast<std::uint8_t>(character));
    else if (character >= 0x80)
        if (std::optional<std::uint8_t> code = pc::PcCodeOf(character)) key = Key::glyphOf(*code);
    if (key && (mods & Alt)) return WithAlt(*key);
    return key;
}

}  // namespace

std::optional<Key> PageKeyOf(std::string_view code, std::string_view named, char32_t character,
                             std::uint8_t mods) {
    if (std::optional<int> number = Find(kFunctionKeys, named)) return Key::function(*number, mods);
    if (code == "Pause" && (mods & Ctrl)) return Key::named(KeyName::Break);
    if (std::optional<KeyName> name = Find(kNavigation, named))
        return Key::named(*name, Only(mods, Ctrl | Alt));
    if (std::optional<Key> key = EditingKey(named, mods)) return key;
    if (mods & Ctrl) return ControlKey(code, character, mods);
    return CharacterKey(character, mods);
}

}  // namespace hosts::web
