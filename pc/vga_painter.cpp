/*
 * Draws a text frame into a pixel buffer, repainting the cells whose look has changed. A look
 * combines character, attribute, blink phase and cursor; paint() picks the cells that may differ,
 * lookOf() works out their look, and paintIfChanged() compares it with the one last drawn. The
 * buffer must therefore keep its pixels from one paint() to the next. The returned spans live in a
 * member that the next call overwrites.
 */
#include "pc/vga_painter.h"

#include <algorithm>

namespace pc {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint32_t kLit = 0xFFFFFFFFu;

enum CursorLook : std::uint8_t { kNoCursor = 0, kUnderline = 1, kHalfBlock = 2 };

std::int64_t FrameAt(std::int64_t microseconds) {
    return microseconds * kFramesPerSecond / kMicrosecondsPerSecond;
}

ScanLines LinesOf(std::uint8_t cursor) {
    return cursor == kHalfBlock ? kHalfBlockLines : kUnderlineLines;
}

}  // namespace

BlinkPhase BlinkPhaseAt(std::int64_t microseconds) {
    const std::int64_t frame = FrameAt(microseconds);
    // Even-numbered stretches show and odd ones hide, so both start out shown at time 0.
    return {frame / kCursorBlinkFrames % 2 == 0, frame / kTextBlinkFrames % 2 == 0};
}

// The first microsecond at which the frame count reaches the next multiple of the cursor's 8.
std::int64_t NextBlinkChange(std::int64_t microseconds) {
    const std::int64_t next = (FrameAt(microseconds) / kCursorBlinkFrames + 1) * kCursorBlinkFrames;
    // Rounded up, as rounding down could land in the frame before. At 70 frames a second, for
    // example, frame 8 starts at 114285.7 microseconds: 114285 still counts as frame 7, 114286 as
    // frame 8.
    return (next * kMicrosecondsPerSecond + kFramesPerSecond - 1) / kFramesPerSecond;
}

VgaPainter::VgaPainter(const VgaFont& font, const PixelColours& colours)
    : font_(font), colours_(colours) {
    // Bit 0 of a pattern is the leftmost pixel.
    for (std::size_t pattern = 0; pattern < masks_.size(); ++pattern)
        for (int x = 0; x < kCellWidth; ++x) masks_[pattern][x] = (pattern >> x & 1) ? kLit : 0;
}

bool VgaPainter::blinks() const {
    // Tells of the frame last painted, so it is of use after paint().
    return cursorShown_ || textBlinks_;
}

VgaPainter::Look VgaPainter::lookOf(const Frame& frame, int row, int col, BlinkPhase phase) const {
    const Cell& cell = frame.at(row + 1, col + 1);
    // Text without the blink bit counts as shown in either phase, so a phase change leaves its
    // look equal and costs no repaint.
    Look look{cell.ch, cell.attr, !(cell.attr & kBlinkBit) || phase.textShown, kNoCursor};
    if (frame.cursorVisible && phase.cursorShown && frame.cursorRow == row + 1 &&
        frame.cursorCol == col + 1) {
        look.cursor = frame.cursorShape == CursorShape::HalfBlock ? kHalfBlock : kUnderline;
    }
    return look;
}

// With the blink attribute the background has three bits and bit 7 blinks the text; a hidden
// phase shows the background alone. The cursor takes the text colour.
void VgaPainter::paintCell(const Look& look, int row, int col, const PixelBuffer& out) const {
    const std::uint32_t background = colours_[(look.attr >> 4) & 7];
    const std::uint32_t foreground = colours_[look.attr & 15];
    // The XOR of both colours turns background into foreground where the mask is lit: b ^ (f ^ b)
    // = f. Hidden text gets ink 0, which leaves the background everywhere.
    const std::uint32_t ink = (look.textShown ? foreground : background) ^ background;
    const GlyphRows& glyph = font_[look.ch];
    const ScanLines cursor = LinesOf(look.cursor);
    std::uint32_t* line = &out.at(col * kCellWidth, row * kCellHeight);
    for (int y = 0; y < kCellHeight; ++y, line += out.stride) {
        const bool underCursor = look.cursor != kNoCursor && y >= cursor.first && y <= cursor.last;
        if (underCursor) {
            // Uses the foreground rather than the ink, so the cursor stays visible over text in
            // its hidden phase.
            std::fill_n(line, kCellWidth, foreground);
            continue;
        }
        const auto& mask = masks_[glyph[static_cast<std::size_t>(y)] & 0x1FF];
        for (int x = 0; x < kCellWidth; ++x) line[x] = background ^ (ink & mask[x]);
    }
}

void VgaPainter::paintIfChanged(const Frame& frame, int row, int col, BlinkPhase phase,
                                const PixelBuffer& out, CellSpan& span) {
    const Look look = lookOf(frame, row, col, phase);
    Look& shown = shown_[static_cast<std::size_t>(row * frame.width + col)];
    if (look == shown) return;
    paintCell(look, row, col, out);
    shown = look;
    span.left = std::min(span.left, col);
    span.right = std::max(span.right, col);
}

const std::vector<CellSpan>& VgaPainter::paint(const Frame& frame, BlinkPhase phase,
                                               const PixelBuffer& out) {
    const std::size_t cells = static_cast<std::size_t>(frame.width * frame.height);
    // The width is compared too: 80 x 25 and 40 x 50 both have 2000 cells, but in different
    // places.
    if (shown_.size() != cells || shownWidth_ != frame.width) {
        shown_.assign(cells, Look{});
        shownWidth_ = frame.width;
        cells_.clear();
        // Nothing matches a look no cell can have, so every cell is painted.
        for (Look& look : shown_) look.cursor = 0xFF;
    }
    painted_.clear();
    // The cells as they were and no text that blinks: only the cursor's cells can look new (a
    // blink of the cursor, a move), so only they are looked at.
    if (frame.cells == cells_ && !textBlinks_) {
        // The old cursor row comes first, then the new. Both columns are tried on each row; a cell
        // that held no cursor and gets none compares equal and is skipped.
        for (int row : {cursorRow_, frame.cursorRow - 1}) {
            if (row < 0 || row >= frame.height) continue;
            if (!painted_.empty() && painted_.back().row == row) continue;
            // An empty span: left starts past the last column and right before the first, so the
            // first painted cell sets both. Changes in columns 3 and 40 give 3 to 40, unchanged
            // cells between them included.
            CellSpan span{row, frame.width, -1};
            for (int col : {cursorCol_, frame.cursorCol - 1})
                if (col >= 0 && col < frame.width)
                    paintIfChanged(frame, row, col, phase, out, span);
            if (span.right >= 0) painted_.push_back(span);
        }
        // Keeps the spans in row order from the top, as the full scan yields them.
        if (painted_.size() == 2 && painted_[0].row > painted_[1].row)
            std::swap(painted_[0], painted_[1]);
    } else {
        // A cell as it was, with no blink bit and away from the cursor, looks as it did.
        const bool known = cells_.size() == cells;
        for (int row = 0; row < frame.height; ++row) {
            CellSpan span{row, frame.width, -1};
            for (int col = 0; col < frame.width; ++col) {
                const std::size_t at = static_cast<std::size_t>(row * frame.width + col);
                const Cell& cell = frame.cells[at];
                // The cell the cursor left must lose it and the one it reached must gain it,
                // though neither cell's content changed.
                const bool nearCursor = (row == cursorRow_ && col == cursorCol_) ||
                                        (row == frame.cursorRow - 1 && col == frame.cursorCol - 1);
                if (known && cells_[at] == cell && !(cell.attr & kBlinkBit) && !nearCursor)
                    continue;
                paintIfChanged(frame, row, col, phase, out, span);
            }
            if (span.right >= 0) painted_.push_back(span);
        }
        // Remembered in this branch alone: in the other the cells were equal, so the copy and
        // textBlinks_ still hold.
        cells_ = frame.cells;
        textBlinks_ = std::any_of(cells_.begin(), cells_.end(),
                                  [](const Cell& cell) { return cell.attr & kBlinkBit; });
    }
    cursorRow_ = frame.cursorRow - 1;
    cursorCol_ = frame.cursorCol - 1;
    cursorShown_ = frame.cursorVisible;
    return painted_;
}

}  // namespace pc
