// The keyboard as SDL reports it, made into the PC's keys: a key press by its scan code (the
// key's place on the keyboard) and the layout's symbol, and the text that the press typed, which
// the layout, AltGr, dead keys and NumLock have already shaped. Pure: the host reads the events
// and asks this what each one is.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>

#include "pc/keys.h"

namespace hosts::desktop {

// What a key press is. `typed` is the text that came with it (the text input event right
// behind it), empty when it typed nothing.
struct PressResult {
    std::optional<pc::Key> key;  // nothing when the press is not a key of its own
    bool takesText = false;  // the typed text belongs to `key`; else it is a character of its own
};

PressResult KeyOfPress(const SDL_Keysym& press, std::string_view typed);

// Typed text that is no part of a key: each character the PC character set has, as its code.
// Calls `take` for each key.
template <class Take>
void KeysOfText(std::string_view utf8, Take&& take);

// The character of the first UTF-8 sequence at the front of `text`, advancing past it; U+FFFD
// for a broken one.
char32_t TakeCharacter(std::string_view& text);

// A typed character as a key: printable ASCII as itself, anything above as its PC glyph.
std::optional<pc::Key> KeyOfCharacter(char32_t character);

template <class Take>
void KeysOfText(std::string_view utf8, Take&& take) {
    while (!utf8.empty())
        if (std::optional<pc::Key> key = KeyOfCharacter(TakeCharacter(utf8))) take(*key);
}

}  // namespace hosts::desktop
