// A lower bound on the bytes any renderer must send for each screen of a session, from the
// screens alone. It relaxes everything but what cannot be avoided:
//   - a glyph the screen shows that the screen before showed nowhere must be sent at least
//     once, in its UTF-8 bytes: a terminal only shows a glyph in a cell that was printed with
//     it, or that scrolling, inserting or deleting moved there from a cell that showed it
//     (the bound assumes no REP repeating a character printed for an earlier screen; neither
//     side uses one that way);
//   - bells (one BEL at most per screen, as both replays send them), a change of the cursor's
//     visibility (DECTCEM, 6 bytes) and of its shape while shown (DECSCUSR, 5 bytes).
// Cursor moves, colours, and every cell after the first of each glyph cost nothing here. The
// terminal's contents before the first screen are unknown, so its glyphs count nothing.
#include <array>
#include <optional>
#include <string>

#include "bench/replay.h"
#include "pc/glyphs.h"

namespace bench {
namespace {

constexpr std::size_t kVisibility = 6;  // ESC [ ? 2 5 h or l
constexpr std::size_t kShape = 5;       // ESC [ n SP q

bool IsBlankCode(std::uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255;
}

// Which glyphs (by PC code) the frame shows somewhere.
std::array<bool, 256> GlyphsOf(const pc::Frame& frame) {
    std::array<bool, 256> shown{};
    for (const pc::Cell& cell : frame.cells)
        if (!IsBlankCode(cell.ch)) shown[cell.ch] = true;
    return shown;
}

std::size_t GlyphBytes(std::uint8_t ch) {
    std::string bytes;
    pc::AppendGlyph(bytes, ch, true);
    return bytes.size();
}

}  // namespace

std::vector<std::size_t> LowerBound(const std::vector<ShownFrame>& frames) {
    std::vector<std::size_t> bound;
    std::optional<std::array<bool, 256>> before;
    std::optional<bool> visible;
    std::optional<pc::CursorShape> shape;
    for (const ShownFrame& shown : frames) {
        const pc::Frame& frame = shown.frame;
        const std::array<bool, 256> now = GlyphsOf(frame);
        std::size_t bytes = frame.bells > 0 ? 1 : 0;
        if (before)
            for (int ch = 0; ch < 256; ++ch)
                if (now[ch] && !(*before)[ch]) bytes += GlyphBytes(static_cast<std::uint8_t>(ch));
        if (visible && *visible != frame.cursorVisible) bytes += kVisibility;
        if (frame.cursorVisible) {
            if (shape && *shape != frame.cursorShape) bytes += kShape;
            shape = frame.cursorShape;
        }
        visible = frame.cursorVisible;
        before = now;
        bound.push_back(bytes);
    }
    return bound;
}

}  // namespace bench
