#include "terminal/render/renderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "terminal/render/pen.h"

namespace terminal::render {
namespace {

// The size of a cell record of rows x cols, or nothing if it would exceed what an index holds.
std::optional<std::size_t> CellCount(int rows, int cols) {
    const auto count = static_cast<unsigned long long>(std::max(rows, 0)) *
                       static_cast<unsigned long long>(std::max(cols, 0));
    if (count > std::vector<std::optional<Cell>>().max_size()) return std::nullopt;
    return static_cast<std::size_t>(count);
}

std::size_t RowStart(int row, int cols) {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols);
}

// Rows are searched for their changes four cells (eight bytes) at a time, then cell by cell.
constexpr int kCellsAtOnce = 4;

bool SameCells(const Cell* now, const Cell* before, int count) {
    return std::memcmp(now, before, static_cast<std::size_t>(count) * sizeof(Cell)) == 0;
}

// The columns where a row of the frame differs from the same row before, or none. A row the
// same as before costs one compare of its bytes: cells are two bytes without padding.
ColumnSpan ChangedColumns(const Cell* now, const Cell* before, int cols) {
    static_assert(sizeof(Cell) == 2);
    if (SameCells(now, before, cols)) return {};
    int first = 0;
    while (first + kCellsAtOnce <= cols && SameCells(now + first, before + first, kCellsAtOnce))
        first += kCellsAtOnce;
    while (now[first] == before[first]) ++first;
    int end = cols;
    while (end >= kCellsAtOnce &&
           SameCells(now + end - kCellsAtOnce, before + end - kCellsAtOnce, kCellsAtOnce))
        end -= kCellsAtOnce;
    int last = end - 1;
    while (now[last] == before[last]) --last;
    return {first + 1, last + 1};
}

// The cells of text, not blank, in the columns of `span` of a row.
int TextCells(const Cell* row, const ColumnSpan& span) {
    return static_cast<int>(std::count_if(row + span.first - 1, row + span.last,
                                          [](const Cell& c) { return !IsBlank(c.ch); }));
}

}  // namespace

Renderer::Renderer(RendererOptions options) : options_(options) {
    invalidate();
}

void Renderer::setTerminalSize(int rows, int cols) {
    rows = std::clamp(rows, 1, kMaxTerminalSide);
    cols = std::clamp(cols, 1, kMaxTerminalSide);
    if (rows == terminal_.rows && cols == terminal_.cols) return;
    terminal_.rows = rows;
    terminal_.cols = cols;
    invalidate();
}

// Keeps the memory it has: after a failed allocation this must still work.
void Renderer::invalidate() {
    std::fill(terminal_.cells.begin(), terminal_.cells.end(), std::nullopt);
    terminal_.cursor.reset();
    terminal_.pen = Pen{};
    terminal_.cursorVisible.reset();
    terminal_.cursorShape.reset();
    paintedValid_ = false;
}

std::size_t Renderer::cellBytes() const {
    return terminal_.cells.capacity() * sizeof(std::optional<Cell>) +
           (painted_.capacity() + looks_.capacity()) * sizeof(Cell) +
           dirty_.capacity() * sizeof(ColumnSpan) + rows_.capacity() * sizeof(RowSummary);
}

// Keeps cells for the part of the terminal the grid covers. Everything is allocated before
// anything changes, so running out of memory leaves the renderer as it was.
void Renderer::fitTo(const Frame& frame) {
    const int rows = std::min(terminal_.rows, frame.height);
    const int cols = std::min(terminal_.cols, frame.width);
    if (rows == terminal_.shownRows && cols == terminal_.shownCols) return;
    const std::optional<std::size_t> count = CellCount(rows, cols);
    if (!count) throw std::bad_alloc();
    std::vector<std::optional<Cell>> cells(*count);
    std::vector<Cell> painted(*count);
    std::vector<Cell> looks(*count);
    std::vector<ColumnSpan> dirty(static_cast<std::size_t>(rows), ColumnSpan{1, cols});
    std::vector<RowSummary> summaries(static_cast<std::size_t>(rows));
    terminal_.cells.swap(cells);
    painted_.swap(painted);
    looks_.swap(looks);
    dirty_.swap(dirty);
    rows_.swap(summaries);
    terminal_.shownRows = rows;
    terminal_.shownCols = cols;
    paintedValid_ = false;
}

// A row needs examining where the frame changed it since the last render: the terminal shows
// the row painted then, so only the columns from its first to its last change can be wrong.
// A frame that notes its writes names the rows that can have changed; the others are not
// compared.
void Renderer::markDirtyRows(const Frame& frame) {
    const int cols = terminal_.shownCols;
    int firstRow = 1;
    int lastRow = terminal_.shownRows;
    if (paintedValid_ && frame.notesWrites) {
        firstRow = std::max(firstRow, frame.firstWritten);
        lastRow = std::min(lastRow, frame.lastWritten);
        std::fill(dirty_.begin(), dirty_.end(), ColumnSpan{});
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const Cell* now = &frame.at(row, 1);
        const Cell* before = &painted_[RowStart(row, cols)];
        ColumnSpan& span = dirty_[static_cast<std::size_t>(row - 1)];
        span = paintedValid_ ? ChangedColumns(now, before, cols) : ColumnSpan{1, cols};
        if (span.empty()) continue;
        Cell* looks = &looks_[RowStart(row, cols)];
        std::transform(now + span.first - 1, now + span.last, looks + span.first - 1, LookOf);
        RowSummary& summary = rows_[static_cast<std::size_t>(row - 1)];
        summary.textCells = paintedValid_
                                ? summary.textCells + TextCells(now, span) - TextCells(before, span)
                                : TextCells(now, span);
        // The cells after the last change were in the closing run and still are: the search for
        // its start goes on from the change. Changes all before the cell in front of the run
        // leave it as it was.
        int from = cols;
        if (paintedValid_ && span.last < cols) {
            if (span.last < summary.blankRunFrom - 1) continue;
            from = span.last + 1;
        }
        const Cell last = looks[cols - 1];
        while (from > 1 && looks[from - 2] == last) --from;
        summary.blankRunFrom = from;
    }
}

void Renderer::rememberPainted(const Frame& frame) {
    const int cols = terminal_.shownCols;
    for (int row = 1; row <= terminal_.shownRows; ++row) {
        if (dirty_[static_cast<std::size_t>(row - 1)].empty()) continue;
        const Cell* now = &frame.at(row, 1);
        std::copy(now, now + cols, &painted_[RowStart(row, cols)]);
    }
    paintedValid_ = true;
}

void Renderer::render(const Frame& frame, std::string& out) {
    try {
        fitTo(frame);
        markDirtyRows(frame);
        Painter painter(frame, options_, terminal_, dirty_, rows_, looks_);
        painter.paintFrame();
        out += painter.bytes();
        rememberPainted(frame);
    } catch (const std::bad_alloc&) {
        invalidate();
        throw;
    }
}

}  // namespace terminal::render
