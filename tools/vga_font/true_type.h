// Reads what drawing a pixel font needs from a TrueType file: the glyph of a character (the
// Unicode cmap), its outline (the glyf table, composites resolved) and the vertical metrics.
// Only what the build's font tool needs; a file it cannot read raises FontError.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tools::vga_font {

struct FontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Point {
    int x = 0;
    int y = 0;
    bool onCurve = true;
};
using Contour = std::vector<Point>;
using Outline = std::vector<Contour>;

class TrueTypeFont {
  public:
    explicit TrueTypeFont(std::vector<std::uint8_t> bytes);

    int unitsPerEm() const { return unitsPerEm_; }
    // Above and below the baseline, in font units (the descender is negative).
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    int advanceOf(int glyph) const;

    // The glyph that shows `c`, if the font has one.
    std::optional<int> glyphOf(char32_t c) const;
    // The glyph's contours in font units, y up.
    Outline outlineOf(int glyph) const;

  private:
    struct Table {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    Table table(std::string_view tag) const;
    std::uint8_t u8(std::size_t at) const;
    std::uint16_t u16(std::size_t at) const;
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const;
    void readHeaders();
    void findUnicodeMap();
    std::pair<std::uint32_t, std::uint32_t> glyphRange(int glyph) const;
    void appendOutline(int glyph, int dx, int dy, int depth, Outline& out) const;
    void appendSimple(std::uint32_t at, int contours, int dx, int dy, Outline& out) const;
    void appendComposite(std::uint32_t at, int dx, int dy, int depth, Outline& out) const;

    std::vector<std::uint8_t> bytes_;
    int unitsPerEm_ = 0;
    int ascender_ = 0;
    int descender_ = 0;
    int glyphCount_ = 0;
    int metricCount_ = 0;
    bool longOffsets_ = false;
    std::uint32_t unicodeMap_ = 0;  // offset of the format 4 subtable
};

}  // namespace tools::vga_font
