// The VGA text mode's character set as the page draws it: 256 glyphs of 9 x 16 pixels, made at
// build time from a TrueType conversion of the VGA ROM font whose outlines are pixel squares.
#pragma once

#include <array>
#include <cstdint>

#include "tools/vga_font/true_type.h"

namespace tools::vga_font {

inline constexpr int kGlyphWidth = 9;
inline constexpr int kGlyphHeight = 16;

// One row per scan line, top first; bit x is column x counted from the left.
using GlyphRows = std::array<std::uint16_t, kGlyphHeight>;
using VgaFont = std::array<GlyphRows, 256>;

// Where the pixel grid lies in font units: the size of a pixel and the top of the cell.
struct PixelGrid {
    int unitsPerPixel = 0;
    int top = 0;
};

// The pixels of one cell whose centres lie inside the outline (nonzero winding).
GlyphRows Rasterise(const Outline& outline, PixelGrid grid);

// Every PC code's glyph. The ROM holds 8 columns; the ninth is the VGA's own: blank, except for
// the line-drawing codes 0xC0 to 0xDF, whose eighth column repeats into it so that lines join.
VgaFont BuildVgaFont(const TrueTypeFont& font);

}  // namespace tools::vga_font
