// The painting of one frame: writes the bytes that bring the terminal from what it shows to the
// frame, trying the ways it knows (row by row with shifts, erasing the blank end, with the
// frame's scrolls, after clearing the screen) and keeping the shortest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/frame.h"
#include "terminal/render/encoding.h"
#include "terminal/render/journal.h"
#include "terminal/render/moves.h"
#include "terminal/render/options.h"
#include "terminal/render/pen.h"

namespace terminal::render {

using pc::Cell;
using pc::CursorShape;
using pc::Frame;
using pc::Scroll;

// Each bell of a frame is one BEL, up to this many: a flood of them stays short.
inline constexpr int kMaxBellsPerFrame = pc::kMaxBells;

// What the renderer knows of each visible row of the frame, kept while the row is unchanged.
struct RowSummary {
    int textCells = 0;     // cells that are not blank
    int blankRunFrom = 1;  // the row ends with cells blankRunFrom.. that all look like its last
};

// A block of rows that scrolled `count` times.
struct ScrollRun {
    int top, bottom, count;
};

struct RowShift {
    int at, by;
};

// Writes bytes that bring the terminal towards a frame and keeps the record of the terminal in
// step. Ways are tried in place and undone through a journal of the cells they changed; only
// rows marked dirty (the frame changed them, or a way touched them) are examined.
class Painter {
  public:
    Painter(const Frame& frame, const RendererOptions& options, TerminalState& terminal,
            std::vector<ColumnSpan>& dirty, const std::vector<RowSummary>& rows,
            const std::vector<Cell>& looks)
        : frame_(&frame),
          options_(&options),
          t_(terminal),
          journal_(terminal, dirty),
          dirty_(dirty),
          rows_(rows),
          looks_(looks),
          visibleRows_(terminal.shownRows),
          visibleCols_(terminal.shownCols) {}

    const std::string& bytes() const { return journal_.bytes(); }
    void paintFrame();

  private:
    // Erasing and scrolling sequences reach the terminal's right edge (and ED its bottom):
    // use them only when that edge is the grid's. Without background colour erase the cells
    // erased are in the terminal's default colours: erasing is no use.
    bool ownsRowEnds() const { return t_.cols <= frame_->width; }
    bool canEraseRows() const { return options_->backgroundErase && ownsRowEnds(); }
    bool canEraseScreen() const { return canEraseRows() && t_.rows <= frame_->height; }

    // Record and frame.
    const std::optional<Cell>& shown(int row, int col) const { return journal_.shown(row, col); }
    void set(int row, int col, const std::optional<Cell>& value) { journal_.set(row, col, value); }
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(visibleCols_) +
               static_cast<std::size_t>(col - 1);
    }
    Cell wanted(int row, int col) const { return looks_[index(row, col)]; }
    bool changed(int row, int col) const { return shown(row, col) != wanted(row, col); }
    const ColumnSpan& span(int row) const { return dirty_[static_cast<std::size_t>(row - 1)]; }
    bool dirty(int row) const { return !span(row).empty(); }
    std::optional<int> nextChange(int row, int from, int to) const;
    int blankRunFrom(int row, const Cell& look) const;
    std::optional<Cell> blankOfPen() const;
    int commonBackground(int fromRow, int toRow) const;
    const std::optional<Cell>& commonText() const;
    int textToWrite() const;

    // Trying ways.
    Mark mark() const { return journal_.mark(); }
    void rollback(const Mark& to) { journal_.rollback(to); }
    Outcome outcomeSince(const Mark& from) const { return journal_.outcomeSince(from); }
    void apply(const Outcome& outcome) { journal_.apply(outcome); }
    template <class Paint>
    void attempt(std::optional<Outcome>& best, const Mark& from, Paint paint);

    // Cursor moves.
    Move moveTo(Pos to, const Pen& pen) const;
    Move cheapestMove(Pos from, Pos to, const Pen& pen) const;
    Candidates horizontalMoves(int row, int from, int to, const Pen& pen) const;
    std::optional<std::size_t> rewriteLength(int row, int from, int last, const Pen& pen) const;
    void writeMove(const Move& move, Pos to);
    void writeShown(int row, int from, int last);

    // Pen and cursor.
    PenChange penFor(const Cell& look) const;
    void setPen(const Cell& look);
    void placeFor(Pos at, const Cell& look);
    void placeCursor();
    void hideCursorIfHidden();
    void showCursorIfShown();

    // Rows.
    bool paintRows();
    void paintRow(int row);
    std::vector<RowShift> shiftsWorthTrying(int row, int first) const;
    void finishRow(int row);
    void paintSpan(int row, int from, int to);
    void writeCell(int row, int col);
    int eraseCharsIfCheaper(int row, int col, int to);
    void eraseLine(int row, int col);
    void shiftChars(int row, int at, int by);
    void insertChars(int row, int col, int count);
    void deleteChars(int row, int col, int count);

    // The whole screen.
    bool clearingMayPay(std::size_t best) const;
    bool clearScreen();
    std::optional<Pos> tailErasePoint() const;
    bool paintRowsThenEraseTail();
    void eraseTailFrom(Pos erase);
    bool scrollsReachBottom(const std::vector<Scroll>& scrolls) const;
    void applyScrolls(const std::vector<Scroll>& scrolls, bool toBottom);
    std::vector<ScrollRun> visibleScrolls(const std::vector<Scroll>& scrolls, bool toBottom) const;
    Pos lineFeedPos(int bottom) const;
    int visibleBottom(const ScrollRun& run, bool toBottom) const;
    void scrollUp(int top, int bottom, int count);

    const Frame* frame_;
    const RendererOptions* options_;
    TerminalState& t_;
    Journal journal_;
    Encoder out_ = journal_.out();    // into the journal's bytes
    std::vector<ColumnSpan>& dirty_;  // per row, the columns that may need painting
    const std::vector<RowSummary>& rows_;
    const std::vector<Cell>& looks_;  // the frame's visible cells as they look
    int visibleRows_;
    int visibleCols_;
    mutable std::optional<std::optional<Cell>> commonText_;  // the look of most text on screen
};

}  // namespace terminal::render
