// The PC character set: the glyph of every code 0 to 255 as a Unicode character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The Unicode character that shows PC code `code`. Codes 0, 32 and 255 show as a blank.
char32_t GlyphOf(std::uint8_t code);

// Appends the UTF-8 bytes of the glyph of `code`; with `utf8` false (a locale that is not
// UTF-8) the codes below 32 and above 127 fall back to '?'.
void AppendGlyph(std::string& out, std::uint8_t code, bool utf8);

// The PC code whose glyph is `c`, if there is one. Characters 32 to 126 are themselves.
std::optional<std::uint8_t> PcCodeOf(char32_t c);

// Appends `c` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace pc
