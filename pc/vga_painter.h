// The VGA's 720 x 400 text mode as pixels: each cell the 9 x 16 glyph of its code in its
// attribute's colours, the blink attribute and the hardware cursor. Paints a frame into a
// caller's buffer of 32-bit pixels, only the cells that changed since the last paint, and says
// which they were. No clock, no system call: the blink phase is given by the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/frame.h"

namespace pc {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// One row per scan line, top first; bit x is column x counted from the left.
using GlyphRows = std::array<std::uint16_t, kCellHeight>;
using VgaFont = std::array<GlyphRows, 256>;

// The sixteen PC colours as the caller's pixel values, in PC colour order.
using PixelColours = std::array<std::uint32_t, 16>;

// The cursor's scan lines in the 16-line cell: the underline, and the lower half in insert mode.
struct ScanLines {
    int first;
    int last;
};
inline constexpr ScanLines kUnderlineLines = {14, 15};
inline constexpr ScanLines kHalfBlockLines = {8, 15};

// The VGA counts frames of its 70 Hz display: the cursor shows for 8 and hides for 8, text with
// the blink bit shows for 16 and hides for 16, on the same count.
inline constexpr std::int64_t kFramesPerSecond = 70;
inline constexpr std::int64_t kCursorBlinkFrames = 8;
inline constexpr std::int64_t kTextBlinkFrames = 16;

struct BlinkPhase {
    bool cursorShown = true;
    bool textShown = true;
    bool operator==(const BlinkPhase&) const = default;
};

// The phase `microseconds` after the display started counting, and the time of the next change.
BlinkPhase BlinkPhaseAt(std::int64_t microseconds);
std::int64_t NextBlinkChange(std::int64_t microseconds);

// A buffer of 32-bit pixels; `stride` counts pixels from one row to the next.
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    std::uint32_t& at(int x, int y) const { return pixels[y * stride + x]; }
};

// A run of cells on one row, counted from 0, that was painted: columns left to right inclusive.
struct CellSpan {
    int row;
    int left;
    int right;
    bool operator==(const CellSpan&) const = default;
};

class VgaPainter {
  public:
    VgaPainter(const VgaFont& font, const PixelColours& colours);

    // Paints into `out` (at least width x 9 by height x 16 pixels of `frame`) the cells that look
    // different from the last paint, the cursor's cell included, and returns them, one span per
    // row that changed, top first. The first paint, and the first after invalidate, paints all.
    const std::vector<CellSpan>& paint(const Frame& frame, BlinkPhase phase,
                                       const PixelBuffer& out);
    // The buffer no longer shows what was painted (a new window surface): paint it all again.
    void invalidate() { shown_.clear(); }

    // Whether what was painted last changes with the blink phase: a cursor, or text that blinks.
    bool blinks() const;

  private:
    // How a cell was painted: code, attribute, whether its blinking text showed, and the cursor
    // lines painted over it (0 for none).
    struct Look {
        std::uint8_t ch = 0;
        std::uint8_t attr = 0;
        bool textShown = true;
        std::uint8_t cursor = 0;
        bool operator==(const Look&) const = default;
    };

    Look lookOf(const Frame& frame, int row, int col, BlinkPhase phase) const;
    void paintCell(const Look& look, int row, int col, const PixelBuffer& out) const;
    // Paints the cell where its look has changed, and widens `span` to it.
    void paintIfChanged(const Frame& frame, int row, int col, BlinkPhase phase,
                        const PixelBuffer& out, CellSpan& span);

    std::array<std::array<std::uint32_t, kCellWidth>, 512> masks_;  // a glyph row's 9 pixels
    const VgaFont& font_;
    PixelColours colours_;
    std::vector<Look> shown_;  // by cell, row 0 first; empty when nothing is known
    int shownWidth_ = 0;
    std::vector<Cell> cells_;  // the frame's cells at the last paint that looked at them all
    bool textBlinks_ = false;  // some of them have the blink bit
    int cursorRow_ = -1;       // where the cursor was at the last paint, from 0
    int cursorCol_ = -1;
    bool cursorShown_ = false;
    std::vector<CellSpan> painted_;
};

}  // namespace pc
