// What the terminal shows, as far as the renderer knows, and a journal of the changes a painting
// makes to that record, so that a way of painting can be tried, measured and undone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/frame.h"
#include "terminal/render/encoding.h"
#include "terminal/render/pen.h"

namespace terminal::render {

using pc::Cell;
using pc::CursorShape;

// What the terminal shows, as far as we know, in its own coordinates. Cells are kept only for
// the part the renderer writes: the first `shownRows` x `shownCols`, the smaller of terminal
// and grid; beyond them the terminal is never written.
struct TerminalState {
    int rows = 25;
    int cols = 80;
    int shownRows = 0;
    int shownCols = 0;
    // How each kept cell looks, row by row; a blank only by its background. Empty: unknown.
    std::vector<std::optional<Cell>> cells;
    std::optional<Pos> cursor;
    Pen pen;
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> cursorShape;
};

// The columns first..last of a row where the terminal may differ from the frame; none when
// first > last.
struct ColumnSpan {
    int first = 1;
    int last = 0;
    bool empty() const { return first > last; }
};

// What the record holds besides its cells.
struct Scalars {
    std::optional<Pos> cursor;
    Pen pen;
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> cursorShape;
};

using CellChange = std::pair<std::size_t, std::optional<Cell>>;

// Where the painting stood: everything after it can be undone.
struct Mark {
    std::size_t journal = 0;
    std::size_t out = 0;
    Scalars scalars;
};

// A way tried and undone: its bytes and what it left in the record, to be applied if it wins.
struct Outcome {
    std::string bytes;
    std::vector<CellChange> cells;
    Scalars scalars;
};

// The bytes a painting writes and the record of the terminal it keeps in step, with every cell
// change journalled. A cell a change touches marks its row's columns dirty.
class Journal {
  public:
    Journal(TerminalState& terminal, std::vector<ColumnSpan>& dirty)
        : t_(terminal), dirty_(dirty), cols_(terminal.shownCols) {}

    TerminalState& terminal() { return t_; }
    const TerminalState& terminal() const { return t_; }
    const std::string& bytes() const { return out_; }
    std::size_t written() const { return out_.size(); }
    // Writes into the bytes.
    Encoder out() { return Encoder(out_); }

    const std::optional<Cell>& shown(int row, int col) const { return t_.cells[index(row, col)]; }
    void set(int row, int col, const std::optional<Cell>& value);

    Mark mark() const { return {changes_.size(), out_.size(), scalars()}; }
    void rollback(const Mark& to);
    Outcome outcomeSince(const Mark& from) const;
    void apply(const Outcome& outcome);

  private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(col - 1);
    }
    Scalars scalars() const { return {t_.cursor, t_.pen, t_.cursorVisible, t_.cursorShape}; }
    void setScalars(const Scalars& s);

    TerminalState& t_;
    std::vector<ColumnSpan>& dirty_;  // per row, the columns that may need painting
    int cols_;
    std::string out_;
    std::vector<CellChange> changes_;  // cells changed, with the value each had before
};

inline void Journal::set(int row, int col, const std::optional<Cell>& value) {
    std::optional<Cell>& cell = t_.cells[index(row, col)];
    if (cell == value) return;
    changes_.emplace_back(index(row, col), cell);
    cell = value;
    ColumnSpan& changes = dirty_[static_cast<std::size_t>(row - 1)];
    changes.first = std::min(changes.first, col);
    changes.last = std::max(changes.last, col);
}

}  // namespace terminal::render
