#include "hosts/desktop/key_events.h"

#include <array>

#include "pc/glyphs.h"

namespace hosts::desktop {
namespace {

using pc::Alt;
using pc::Ctrl;
using pc::Key;
using pc::KeyName;
using pc::Shift;

template <class Value>
struct Entry {
    SDL_Scancode scancode;
    Value value;
};

template <class Value, std::size_t N>
std::optional<Value> Find(const std::array<Entry<Value>, N>& table, SDL_Scancode scancode) {
    for (const auto& entry : table)
        if (entry.scancode == scancode) return entry.value;
    return std::nullopt;
}

// The grey keys, which never type.
constexpr std::array<Entry<KeyName>, 10> kGreyKeys = {{
    {SDL_SCANCODE_UP, KeyName::Up},
    {SDL_SCANCODE_DOWN, KeyName::Down},
    {SDL_SCANCODE_LEFT, KeyName::Left},
    {SDL_SCANCODE_RIGHT, KeyName::Right},
    {SDL_SCANCODE_HOME, KeyName::Home},
    {SDL_SCANCODE_END, KeyName::End},
    {SDL_SCANCODE_INSERT, KeyName::Insert},
    {SDL_SCANCODE_DELETE, KeyName::Delete},
    {SDL_SCANCODE_PAGEUP, KeyName::PageUp},
    {SDL_SCANCODE_PAGEDOWN, KeyName::PageDown},
}};

// The keypad's keys without NumLock, when they type no digit.
constexpr std::array<Entry<KeyName>, 11> kKeypadKeys = {{
    {SDL_SCANCODE_KP_8, KeyName::Up},
    {SDL_SCANCODE_KP_2, KeyName::Down},
    {SDL_SCANCODE_KP_4, KeyName::Left},
    {SDL_SCANCODE_KP_6, KeyName::Right},
    {SDL_SCANCODE_KP_7, KeyName::Home},
    {SDL_SCANCODE_KP_1, KeyName::End},
    {SDL_SCANCODE_KP_0, KeyName::Insert},
    {SDL_SCANCODE_KP_PERIOD, KeyName::Delete},
    {SDL_SCANCODE_KP_9, KeyName::PageUp},
    {SDL_SCANCODE_KP_3, KeyName::PageDown},
    {SDL_SCANCODE_KP_5, KeyName::Center},
}};

// The control characters that Ctrl gives with keys other than the letters, by the character the
// key has in the layout.
struct ControlEntry {
    SDL_Keycode symbol;
    std::uint8_t code;
};
constexpr std::array<ControlEntry, 7> kControlCharacters = {{
    {SDLK_2, 0},
    {SDLK_6, 30},
    {SDLK_MINUS, 31},
    {SDLK_LEFTBRACKET, 27},
    {SDLK_BACKSLASH, 28},
    {SDLK_RIGHTBRACKET, 29},
    {SDLK_SPACE, ' '},
}};

std::uint8_t ModifiersOf(Uint16 mod) {
    std::uint8_t mods = 0;
    if (mod & KMOD_SHIFT) mods |= Shift;
    if (mod & KMOD_ALT) mods |= Alt;
    if (mod & KMOD_CTRL) mods |= Ctrl;
    return mods;
}

std::uint8_t Only(std::uint8_t mods, std::uint8_t kept) {
    return static_cast<std::uint8_t>(mods & kept);
}

int FunctionNumber(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return scancode - SDL_SCANCODE_F1 + 1;
    return 0;
}

// Enter, Tab, Backspace and Esc: the PC's control characters, or its own keys with Ctrl or Shift.
std::optional<Key> EditingKey(SDL_Scancode scancode, std::uint8_t mods) {
    const std::uint8_t ctrlAlt = Only(mods, Ctrl | Alt);
    const std::uint8_t alt = Only(mods, Alt);
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return (mods & Ctrl) ? Key::named(KeyName::Enter, ctrlAlt) : Key::character(13, alt);
        case SDL_SCANCODE_TAB:
            return (mods & Shift) ? Key::named(KeyName::ShiftTab, ctrlAlt)
                                  : Key::character(9, ctrlAlt);
        case SDL_SCANCODE_BACKSPACE:
            return Key::character((mods & Ctrl) ? 127 : 8, alt);
        case SDL_SCANCODE_ESCAPE:
            return Key::character(27, ctrlAlt);
        default:
            return std::nullopt;
    }
}

// The letter a key has in the layout, else the one at its place on a US keyboard.
std::optional<char> LetterOf(const SDL_Keysym& press) {
    if (press.sym >= SDLK_a && press.sym <= SDLK_z) return static_cast<char>(press.sym);
    if (press.scancode >= SDL_SCANCODE_A && press.scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (press.scancode - SDL_SCANCODE_A));
    return std::nullopt;
}

// Ctrl with a key: the control character of that key.
std::optional<Key> ControlKey(const SDL_Keysym& press, std::uint8_t mods) {
    const std::uint8_t alt = Only(mods, Alt);
    if (std::optional<char> letter = LetterOf(press))
        return Key::character(static_cast<std::uint8_t>(*letter - 'a' + 1), alt);
    for (const ControlEntry& entry : kControlCharacters)
        if (entry.symbol == press.sym) return Key::character(entry.code, alt);
    return std::nullopt;
}

// The one character of `typed`, if it holds exactly one.
std::optional<char32_t> OnlyCharacter(std::string_view typed) {
    if (typed.empty()) return std::nullopt;
    const char32_t character = TakeCharacter(typed);
    if (!typed.empty()) return std::nullopt;
    return character;
}

// Alt with a key that types. Right Alt is AltGr in many layouts: where the text is not the key's
// own character (the @ of AltGr+Q on a German keyboard), it is that character, typed.
PressResult AltKey(const SDL_Keysym& press, std::string_view typed) {
    const std::optional<char32_t> character = OnlyCharacter(typed);
    const bool ownCharacter = character && press.sym >= 0 && press.sym < 0x80 &&
                              (*character == static_cast<char32_t>(press.sym) ||
                               (press.sym >= SDLK_a && press.sym <= SDLK_z &&
                                *character == static_cast<char32_t>(press.sym - 'a' + 'A')));
    if (character && !ownCharacter && (press.mod & (KMOD_RALT | KMOD_MODE)) &&
        !(press.mod & KMOD_LALT))
        return {};
    char32_t shown = character.value_or(static_cast<char32_t>(press.sym));
    if (shown < ' ' || shown >= 0x7F) return {std::nullopt, character.has_value()};
    if (shown >= 'A' && shown <= 'Z' && !(press.mod & KMOD_SHIFT)) shown = shown - 'A' + 'a';
    return {Key::character(static_cast<std::uint8_t>(shown), Alt), character.has_value()};
}

}  // namespace

PressResult KeyOfPress(const SDL_Keysym& press, std::string_view typed) {
    const std::uint8_t mods = ModifiersOf(press.mod);
    if (int number = FunctionNumber(press.scancode)) return {Key::function(number, mods), false};
    if (press.scancode == SDL_SCANCODE_PAUSE)
        return {(mods & Ctrl) ? std::optional(Key::named(KeyName::Break)) : std::nullopt, false};
    if (std::optional<KeyName> name = Find(kGreyKeys, press.scancode))
        return {Key::named(*name, Only(mods, Ctrl | Alt)), false};
    // With NumLock the keypad types its digits, as text, and that text is the key.
    if (std::optional<KeyName> name = Find(kKeypadKeys, press.scancode)) {
        if (!typed.empty()) return {};
        return {Key::named(*name, Only(mods, Ctrl | Alt)), false};
    }
    if (std::optional<Key> key = EditingKey(press.scancode, mods)) return {key, !typed.empty()};
    if (mods & Ctrl) return {ControlKey(press, mods), !typed.empty()};
    if (mods & Alt) return AltKey(press, typed);
    return {};
}

char32_t TakeCharacter(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const int length = lead < 0x80       ? 1
                       : lead >> 5 == 6  ? 2
                       : lead >> 4 == 14 ? 3
                       : lead >> 3 == 30 ? 4
                                         : 0;
    if (length == 0 || text.size() < static_cast<std::size_t>(length)) {
        text.remove_prefix(1);
        return U'\uFFFD';
    }
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if (next >> 6 != 2) {
            text.remove_prefix(1);
            return U'\uFFFD';
        }
        character = character << 6 | (next & 0x3F);
    }
    text.remove_prefix(static_cast<std::size_t>(length));
    return character;
}

std::optional<Key> KeyOfCharacter(char32_t character) {
    if (character >= ' ' && character < 0x7F)
        return Key::character(static_cast<std::uint8_t>(character));
    if (character < 0x80) return std::nullopt;
    if (std::optional<std::uint8_t> code = pc::PcCodeOf(character)) return Key::glyphOf(*code);
    return std::nullopt;
}

}  // namespace hosts::desktop
