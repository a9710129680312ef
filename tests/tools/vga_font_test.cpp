// The VGA glyphs, made from the TrueType VGA font of Debian's fonts-pc: the ROM's pixels with
// the VGA's ninth column, and the outline reader on shapes made here and on broken files.
#include "tools/vga_font/vga_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../cannot_run.h"

namespace tools {
namespace {

constexpr char kFontPath[] = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

std::vector<std::uint8_t> FontFile() {
    std::ifstream in(kFontPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A glyph as a picture, one string per scan line, '#' for a lit pixel.
std::vector<std::string> Picture(const vga_font::GlyphRows& rows) {
    std::vector<std::string> lines;
    for (std::uint16_t row : rows) {
        std::string line;
        for (int x = 0; x < vga_font::kGlyphWidth; ++x) line += (row >> x & 1) ? '#' : '.';
        lines.push_back(line);
    }
    return lines;
}

class VgaFontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes_ = FontFile();
        if (!bytes_.empty()) return;
        CANNOT_RUN(kFontPath << " is missing: install fonts-pc to run these tests");
    }
    std::vector<std::uint8_t> bytes_;
};

struct GlyphCase {
    int code;
    std::vector<std::string> picture;
};

// The letter as the ROM has it; line drawing that runs on through the ninth column; a shade whose
// eighth column is lit while its ninth stays blank, as outside 0xC0-0xDF it always does.
const std::vector<GlyphCase> kGlyphs = {
    {0x41,
     {".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..",
      "#######..", "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........",
      ".........", "........."}},
    {0xC4,
     {".........", ".........", ".........", ".........", ".........", ".........", ".........",
      "#########", ".........", ".........", ".........", ".........", ".........", ".........",
      ".........", "........."}},
    {0xDA,
     {".........", ".........", ".........", ".........", ".........", ".........", ".........",
      "...######", "...##....", "...##....", "...##....", "...##....", "...##....", "...##....",
      "...##....", "...##...."}},
    {0xB1,
     {".#.#.#.#.", "#.#.#.#..", ".#.#.#.#.", "#.#.#.#..", ".#.#.#.#.", "#.#.#.#..", ".#.#.#.#.",
      "#.#.#.#..", ".#.#.#.#.", "#.#.#.#..", ".#.#.#.#.", "#.#.#.#..", ".#.#.#.#.", "#.#.#.#..",
      ".#.#.#.#.", "#.#.#.#.."}},
};

TEST_F(VgaFontTest, GlyphsAreTheRomsWithTheNinthColumnOfLineDrawing) {
    const vga_font::VgaFont glyphs = vga_font::BuildVgaFont(vga_font::TrueTypeFont(bytes_));
    for (const GlyphCase& glyph : kGlyphs)
        EXPECT_EQ(Picture(glyphs[glyph.code]), glyph.picture) << "code " << glyph.code;
    for (int blank : {0x00, 0x20, 0xFF}) EXPECT_EQ(glyphs[blank], vga_font::GlyphRows{}) << blank;
}

TEST_F(VgaFontTest, BrokenFileIsRefusedNotRead) {
    const std::vector<std::size_t> lengths = {0, 11, 200, bytes_.size() / 2};
    for (std::size_t length : lengths) {
        std::vector<std::uint8_t> cut(bytes_.begin(), bytes_.begin() + length);
        EXPECT_THROW(vga_font::BuildVgaFont(vga_font::TrueTypeFont(cut)), vga_font::FontError)
            << length;
    }
}

TEST(RasteriseTest, FillsThePixelsInsideAndLeavesHolesOpen) {
    // A square of 3 x 3 pixels from column 1, row 1, with the middle pixel cut out by a contour
    // wound the other way; pixels of 100 units, the cell's top at 1600.
    const vga_font::Outline ring = {
        {{100, 1500}, {400, 1500}, {400, 1200}, {100, 1200}},
        {{200, 1400}, {200, 1300}, {300, 1300}, {300, 1400}},
    };
    const vga_font::GlyphRows rows = vga_font::Rasterise(ring, {100, 1600});
    EXPECT_EQ(Picture(rows)[0], ".........");
    EXPECT_EQ(Picture(rows)[1], ".###.....");
    EXPECT_EQ(Picture(rows)[2], ".#.#.....");
    EXPECT_EQ(Picture(rows)[3], ".###.....");
    EXPECT_EQ(Picture(rows)[4], ".........");

    const vga_font::Outline curved = {{{100, 1500}, {400, 1500, false}, {400, 1200}}};
    EXPECT_THROW(vga_font::Rasterise(curved, {100, 1600}), vga_font::FontError);
}

}  // namespace
}  // namespace tools
