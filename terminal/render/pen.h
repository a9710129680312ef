// How a cell looks on the terminal, and the pen that draws it: the graphic rendition the
// terminal has, and the shortest SGR that makes it right for a cell.
#pragma once

#include <cstdint>
#include <string>

#include "pc/frame.h"
#include "terminal/colours.h"

namespace terminal::render {

using pc::Cell;

inline bool IsBlank(std::uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255;
}
inline int Fg(const Cell& c) {
    return c.attr & 0x0F;
}
inline int Bg(const Cell& c) {
    return (c.attr >> 4) & 0x07;
}
inline bool Blinks(const Cell& c) {
    return (c.attr & 0x80) != 0;
}
inline Cell Blank(int bg) {
    return Cell{' ', static_cast<std::uint8_t>(bg << 4)};
}

// How a cell looks: a blank shows nothing but its background, whatever its code, foreground
// or blink bit.
inline Cell LookOf(const Cell& c) {
    return IsBlank(c.ch) ? Blank(Bg(c)) : c;
}
inline bool IsBlankLook(const Cell& look) {
    return look.ch == ' ';
}

// The terminal's graphic rendition. A colour of -1 is the terminal's default, one we did not set.
struct Pen {
    bool known = false;  // false: anything may be set, including attributes we never use
    int fg = -1;
    int bg = -1;
    bool blink = false;
    bool operator==(const Pen&) const = default;
};

// Whether cells that look like `look` can be written with `pen` as it is.
inline bool Fits(const Pen& pen, const Cell& look) {
    if (!pen.known || pen.bg != Bg(look)) return false;
    return IsBlankLook(look) || (pen.fg == Fg(look) && pen.blink == Blinks(look));
}

struct PenChange {
    std::string sequence;
    Pen pen;
};

// The shortest SGR that makes `pen` fit `look`: either the components that differ, or a reset
// followed by what the cell needs. A blank needs only its background.
PenChange ChangePen(const Pen& pen, const Cell& look, ColourTier tier);

}  // namespace terminal::render
