// The page's keys: a key press as the browser reports it (KeyboardEvent.code, the character
// it types, the modifiers) becomes the PC key it is, as the PC's keyboard would report it with
// the user's layout (Ctrl+C is the key that types c). Pure;
// the page collects the presses and the host asks this what each one is.
#pragma once

#include <optional>
#include <string_view>

#include "pc/keys.h"

namespace hosts::web {

// `code` names the physical key ("KeyA", "ArrowLeft", "Numpad8"; empty for text that came
// without a key, such as a paste or a phone's keyboard); `named` is the browser's name of what
// it does when that is not a character ("ArrowUp" for keypad 8 without NumLock, else empty);
// `character` the one character it types, or 0; `mods` the pc::Modifier bits held.
// Nothing for a key the PC has no use for or a character its character set lacks.
std::optional<pc::Key> PageKeyOf(std::string_view code, std::string_view named, char32_t character,
                                 std::uint8_t mods);

}  // namespace hosts::web
