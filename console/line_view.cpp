#include "console/line_view.h"

#include <algorithm>

#include "pc/control_codes.h"

namespace console {

LineView::LineView(TextScreen& screen, bool visible)
    : screen_(screen), visible_(visible), startRow_(screen.row()), startCol_(screen.col()) {}

// A changed text is redrawn from the first changed place, with blanks in the cells that the old
// text covered and the new one does not.
void LineView::show(const LineBuffer& line, const LineChange& change) {
    if (!visible_) return;
    switch (change.kind) {
        case LineChange::Kind::Nothing:
        case LineChange::Kind::Refused:
            return;
        case LineChange::Kind::Changed: {
            const std::size_t length = line.text().size();
            for (std::size_t i = change.firstChanged; i < length; ++i) putAt(i, line.text()[i]);
            for (std::size_t i = std::max(length, change.firstChanged); i < change.oldLength; ++i)
                putAt(i, pc::code::kBlank);
            break;
        }
        case LineChange::Kind::Moved:
            break;
    }
    placeCursor(line);
}

void LineView::placeCursor(const LineBuffer& line) {
    if (!visible_) return;
    const std::size_t index = line.index();
    CellPos pos = cellOf(index);
    if (pos.row > screen_.height() - 1) {
        putAt(index, index < line.text().size() ? line.text()[index] : pc::code::kBlank);
        pos = cellOf(index);
    }
    screen_.setCursor(pos.row, pos.col);
}

LineView::CellPos LineView::cellOf(std::size_t index) const {
    const int width = screen_.width();
    const int offset = startCol_ - 1 + static_cast<int>(index);
    return {startRow_ + offset / width, offset % width + 1};
}

// Writes one character of the text in its cell, as its glyph whatever its code. The cell after
// the bottom right of the text window is reached by scrolling the window, which moves the start
// of the text up a row.
void LineView::putAt(std::size_t index, std::uint8_t code) {
    const CellPos pos = cellOf(index);
    const int bottom = screen_.height() - 1;
    if (pos.row > bottom) {
        screen_.setCursor(bottom, screen_.width() + 1);
        screen_.putGlyph(code);
        --startRow_;
        return;
    }
    if (pos.row < 1) return;  // scrolled off the top of the window
    screen_.setCursor(pos.row, pos.col);
    screen_.putGlyph(code);
}

}  // namespace console
