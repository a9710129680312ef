#include "vga_screen.h"

#include <map>

#include "pc/palette.h"
#include "pc/vga_glyphs.h"

namespace desktop_test {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kPictureWidth = kCols * kCellWidth;
constexpr int kPictureHeight = kRows * kCellHeight;

// Screen offset i within a box of `box` pixels shows the picture pixel under its centre.
int PictureAt(int i, int box, int picture) {
    return static_cast<int>((2LL * i + 1) * picture / (2LL * box));
}

// A screen pixel that shows picture pixel p: the one whose centre is nearest p's centre.
int ScreenAt(int p, int box, int picture) {
    return static_cast<int>((2LL * p + 1) * box / (2LL * picture));
}

int ColourNumber(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i)
        if (pc::kVgaRgb[static_cast<std::size_t>(i)] == rgb) return i;
    return -1;
}

bool Lit(std::uint8_t ch, int x, int y) {
    return pc::VgaGlyphs()[ch][static_cast<std::size_t>(y)] >> x & 1;
}

// Every glyph by its pixels, printable ASCII first, so that a shape that several codes share
// (the blank of 0, 32 and 255) reads as the plain character.
const std::map<std::vector<bool>, std::uint8_t>& GlyphsByShape() {
    static const std::map<std::vector<bool>, std::uint8_t> shapes = [] {
        std::map<std::vector<bool>, std::uint8_t> byShape;
        auto add = [&](int code) {
            std::vector<bool> shape;
            for (int y = 0; y < kCellHeight; ++y)
                for (int x = 0; x < kCellWidth; ++x)
                    shape.push_back(Lit(static_cast<std::uint8_t>(code), x, y));
            byShape.emplace(shape, static_cast<std::uint8_t>(code));
        };
        for (int code = 32; code < 127; ++code) add(code);
        for (int code = 0; code < 256; ++code) add(code);
        return byShape;
    }();
    return shapes;
}

std::uint32_t PixelOf(const TextScreen& screen, Cursor cursor, int px, int py) {
    const int row = py / kCellHeight + 1, col = px / kCellWidth + 1, line = py % kCellHeight;
    const TextCell& cell = screen.at(row, col);
    const std::uint32_t fg = pc::kVgaRgb[cell.attr & 15];
    const std::uint32_t bg = pc::kVgaRgb[(cell.attr >> 4) & 7];
    if (cursor.shown && row == cursor.row && col == cursor.col && line >= cursor.first &&
        line <= cursor.last)
        return fg;
    return Lit(cell.ch, px % kCellWidth, line) ? fg : bg;
}

}  // namespace

std::string TextScreen::row(int r) const {
    std::string text;
    for (int col = 1; col <= kCols; ++col) text += static_cast<char>(at(r, col).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TextScreen TextScreen::Of(const std::vector<std::string>& rows) {
    TextScreen screen;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < kCols; ++c)
            screen.at(static_cast<int>(r) + 1, static_cast<int>(c) + 1).ch =
                static_cast<std::uint8_t>(rows[r][c]);
    return screen;
}

TextScreen ReadCells(const Screenshot& shot, Box box) {
    TextScreen screen;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            std::vector<std::uint32_t> pixels;
            std::map<std::uint32_t, int> counts;
            for (int y = 0; y < kCellHeight; ++y) {
                for (int x = 0; x < kCellWidth; ++x) {
                    const int sx =
                        box.x + ScreenAt((col - 1) * kCellWidth + x, box.width, kPictureWidth);
                    const int sy =
                        box.y + ScreenAt((row - 1) * kCellHeight + y, box.height, kPictureHeight);
                    pixels.push_back(shot.at(sx, sy));
                    ++counts[pixels.back()];
                }
            }
            std::uint32_t paper = pixels.front();
            for (const auto& [colour, count] : counts)
                if (count > counts[paper]) paper = colour;
            std::uint32_t ink = paper;
            std::vector<bool> shape;
            for (std::uint32_t pixel : pixels) {
                shape.push_back(pixel != paper);
                if (pixel != paper) ink = pixel;
            }
            const auto& shapes = GlyphsByShape();
            auto found = shapes.find(shape);
            // The cursor's cell: the glyph under the cursor's lit scan lines, if one fits.
            for (int first : {14, 8}) {
                if (found != shapes.end()) break;
                std::vector<bool> under = shape;
                for (int y = first; y < kCellHeight; ++y)
                    for (int x = 0; x < kCellWidth; ++x)
                        under[static_cast<std::size_t>(y * kCellWidth + x)] = false;
                found = shapes.find(under);
            }
            TextCell& cell = screen.at(row, col);
            cell.ch = found == shapes.end() || counts.size() > 2 ? '?' : found->second;
            const int fg = counts.size() == 1 ? 7 : ColourNumber(ink);
            const int bg = ColourNumber(paper);
            cell.attr = static_cast<std::uint8_t>((bg & 7) << 4 | (fg & 15));
        }
    }
    return screen;
}

Screenshot Render(const TextScreen& screen, Cursor cursor, int width, int height, Box box) {
    Screenshot shot{width, height,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0)};
    for (int y = box.y; y < box.y + box.height; ++y) {
        const int py = PictureAt(y - box.y, box.height, kPictureHeight);
        for (int x = box.x; x < box.x + box.width; ++x)
            shot.pixels[static_cast<std::size_t>(y * width + x)] =
                PixelOf(screen, cursor, PictureAt(x - box.x, box.width, kPictureWidth), py);
    }
    return shot;
}

long CountWrongPixels(const Screenshot& shot, const TextScreen& screen, Cursor cursor, Box box) {
    if (shot.pixels.empty()) return -1;
    Cursor hidden = cursor;
    hidden.shown = false;
    const Screenshot on = Render(screen, cursor, shot.width, shot.height, box);
    const Screenshot off = Render(screen, hidden, shot.width, shot.height, box);
    long wrong = 0;
    for (std::size_t i = 0; i < shot.pixels.size(); ++i)
        if (shot.pixels[i] != on.pixels[i] && shot.pixels[i] != off.pixels[i]) ++wrong;
    return wrong;
}

std::vector<int> ScreenRowsOf(int y, Box box) {
    std::vector<int> rows;
    for (int i = 0; i < box.height; ++i)
        if (PictureAt(i, box.height, kPictureHeight) == y) rows.push_back(box.y + i);
    return rows;
}

}  // namespace desktop_test
