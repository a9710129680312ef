/*
 * Turns the outlines of a TrueType pixel font into bit rows for the 256 PC codes. BuildVgaFont
 * derives the pixel grid from the font's metrics, finds each code's glyph through its Unicode
 * character and has Rasterise test the centre of every pixel against the outline. It then replaces
 * the ninth column with the VGA's own rule. A missing glyph, a curve or a cell of other
 * proportions ends the build with FontError.
 */
#include "tools/vga_font/vga_font.h"

#include <string>

#include "pc/glyphs.h"

namespace tools::vga_font {
namespace {

constexpr int kRomColumns = 8;
constexpr std::uint16_t kRomMask = (1u << kRomColumns) - 1;
constexpr int kLineDrawingFirst = 0xC0;
constexpr int kLineDrawingLast = 0xDF;

bool IsLineDrawing(int code) {
    return code >= kLineDrawingFirst && code <= kLineDrawingLast;
}

// How many times the outline winds around (x, y): +1 for each edge crossing the ray to the right
// going up, -1 for each going down.
int WindingAt(const Outline& outline, double x, double y) {
    int winding = 0;
    for (const Contour& contour : outline) {
        // The modulo closes the contour from its last point to its first. Counting one end of an
        // edge and not the other makes a shared corner count once, and it drops horizontal edges,
        // so the division below never meets zero.
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const Point& a = contour[i];
            const Point& b = contour[(i + 1) % contour.size()];
            if (!a.onCurve) throw FontError("the font has curves: not a pixel font");
            const bool up = a.y <= y && b.y > y;
            const bool down = b.y <= y && a.y > y;
            if (!up && !down) continue;
            const double crossX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (crossX > x) winding += up ? 1 : -1;
        }
    }
    return winding;
}

// The pixel grid of a 9 x 16 cell font: nine pixels per advance, sixteen from the ascender down
// to the descender.
PixelGrid GridOf(const TrueTypeFont& font) {
    const std::optional<int> letter = font.glyphOf(U'A');
    if (!letter) throw FontError("the font has no letter A");
    const int advance = font.advanceOf(*letter);
    const int height = font.ascender() - font.descender();
    // An advance of 900 gives 100 units per pixel and requires a height of 1600.
    if (advance % kGlyphWidth != 0 || height != advance / kGlyphWidth * kGlyphHeight)
        throw FontError("the font's cell is not 9 x 16 pixels");
    return {advance / kGlyphWidth, font.ascender()};
}

}  // namespace

GlyphRows Rasterise(const Outline& outline, PixelGrid grid) {
    GlyphRows rows{};
    for (int row = 0; row < kGlyphHeight; ++row) {
        // Sampling at centres keeps clear of edges on pixel borders. With 100 units per pixel and
        // top 1200, row 0 samples y = 1150 and row 15 y = -350.
        const double y = grid.top - (row + 0.5) * grid.unitsPerPixel;
        for (int col = 0; col < kGlyphWidth; ++col) {
            const double x = (col + 0.5) * grid.unitsPerPixel;
            if (WindingAt(outline, x, y) != 0) rows[row] |= static_cast<std::uint16_t>(1u << col);
        }
    }
    return rows;
}

VgaFont BuildVgaFont(const TrueTypeFont& font) {
    const PixelGrid grid = GridOf(font);
    VgaFont glyphs{};
    for (int code = 0; code < 256; ++code) {
        const char32_t shown = pc::GlyphOf(static_cast<std::uint8_t>(code));
        const std::optional<int> glyph = font.glyphOf(shown);
        if (!glyph) throw FontError("the font lacks the glyph of code " + std::to_string(code));
        GlyphRows rows = Rasterise(font.outlineOf(*glyph), grid);
        for (std::uint16_t& row : rows) {
            // Row 0x0F0 has bit 7 set, so it becomes 0x1F0 for code 0xC4 but stays 0x0F0 for a
            // letter.
            row &= kRomMask;
            if (IsLineDrawing(code) && (row >> (kRomColumns - 1) & 1)) row |= 1u << kRomColumns;
        }
        glyphs[static_cast<std::size_t>(code)] = rows;
    }
    return glyphs;
}

}  // namespace tools::vga_font
