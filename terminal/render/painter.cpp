#include "terminal/render/painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "terminal/sequences.h"

namespace terminal::render {
namespace {

constexpr int kMaxShift = 8;      // most characters inserted or deleted at once in a row
constexpr int kMinShiftGain = 3;  // cells a shift must put right to be worth trying
constexpr int kMaxRewrite = 6;    // most unchanged cells written again to move the cursor
constexpr int kMinErase = 4;      // fewer blanks than this are cheaper to write than to erase

std::string_view CursorShapeSequence(CursorShape shape, bool linuxConsole) {
    const bool underline = shape == CursorShape::Underline;
    if (linuxConsole) return underline ? seq::kLinuxCursorUnderline : seq::kLinuxCursorHalfBlock;
    return underline ? seq::kCursorBlinkingUnder : seq::kCursorBlinkingBlock;
}

std::vector<ScrollRun> GroupScrolls(const std::vector<Scroll>& scrolls) {
    std::vector<ScrollRun> runs;
    for (const Scroll& s : scrolls) {
        if (!runs.empty() && runs.back().top == s.top && runs.back().bottom == s.bottom)
            ++runs.back().count;
        else
            runs.push_back({s.top, s.bottom, 1});
    }
    return runs;
}

std::size_t CupLength(Pos to) {
    return EncodedLength([&](Encoder& out) { Cup(out, to); });
}

}  // namespace

// Tries the ways it knows to reach the frame (with or without the scrolls, clearing the
// screen first, erasing its blank end) and keeps the shortest. A way is left out when the text
// it would still have to write already makes it longer than the best.
void Painter::paintFrame() {
    hideCursorIfHidden();
    const Mark start = mark();
    std::optional<Outcome> best;
    // The way that erases the blank end of the screen paints the rows above it as this one does:
    // what this one did up to there is kept and used again.
    const std::optional<Pos> tail = tailErasePoint();
    std::optional<Outcome> aboveTail;
    attempt(best, start, [&] {
        for (int row = 1; row <= visibleRows_; ++row) {
            if (tail && row == tail->row) aboveTail = outcomeSince(start);
            if (dirty(row)) paintRow(row);
        }
        placeCursor();
        return true;
    });
    auto consider = [&](bool (Painter::*paint)()) {
        if (journal_.written() - start.out + textToWrite() >= best->bytes.size()) return;
        attempt(best, start, [&] {
            if (!(this->*paint)()) return false;
            placeCursor();
            return true;
        });
    };
    if (!best->bytes.empty()) {
        if (tail && journal_.written() - start.out + textToWrite() < best->bytes.size()) {
            attempt(best, start, [&] {
                apply(*aboveTail);
                eraseTailFrom(*tail);
                placeCursor();
                return true;
            });
        }
        if (!frame_->scrolls.empty() && ownsRowEnds()) {
            for (const bool toBottom : {false, true}) {
                if (toBottom && !scrollsReachBottom(frame_->scrolls)) break;
                const Mark unscrolled = mark();
                applyScrolls(frame_->scrolls, toBottom);
                consider(&Painter::paintRows);
                consider(&Painter::paintRowsThenEraseTail);
                rollback(unscrolled);
            }
        }
        if (clearingMayPay(best->bytes.size())) {
            const Mark uncleared = mark();
            if (clearScreen()) consider(&Painter::paintRows);
            rollback(uncleared);
        }
    }
    apply(*best);
    showCursorIfShown();
    // Each bell key sounds: several in one burst of input are several bells.
    for (int bell = 0; bell < std::min(frame_->bells, kMaxBellsPerFrame); ++bell)
        out_.put(seq::kBel);
}

// ---- Record and frame ----

// Only the row's dirty columns can differ: the search keeps to them.
std::optional<int> Painter::nextChange(int row, int from, int to) const {
    const ColumnSpan& changes = span(row);
    for (int col = std::max(from, changes.first); col <= std::min(to, changes.last); ++col)
        if (changed(row, col)) return col;
    return std::nullopt;
}

// Where the row's closing run of cells that look like `look` starts; past the row if it does
// not end in `look`.
int Painter::blankRunFrom(int row, const Cell& look) const {
    if (wanted(row, visibleCols_) != look) return visibleCols_ + 1;
    return rows_[static_cast<std::size_t>(row - 1)].blankRunFrom;
}

// What the terminal fills erased and inserted cells with: blanks in the current background, or
// with no background colour erase, its default colours, which no cell wants.
std::optional<Cell> Painter::blankOfPen() const {
    if (!options_->backgroundErase || !t_.pen.known || t_.pen.bg < 0) return std::nullopt;
    return Blank(t_.pen.bg);
}

// The background of most blanks in the visible part of rows fromRow..toRow, or -1.
int Painter::commonBackground(int fromRow, int toRow) const {
    std::array<int, 8> count{};
    for (int row = fromRow; row <= toRow; ++row)
        for (int col = 1; col <= visibleCols_; ++col)
            if (IsBlankLook(wanted(row, col))) ++count[Bg(wanted(row, col))];
    const auto most = std::max_element(count.begin(), count.end());
    return *most == 0 ? -1 : static_cast<int>(most - count.begin());
}

// The look of most non-blank cells in the visible part of the frame; counted when first asked.
const std::optional<Cell>& Painter::commonText() const {
    if (commonText_) return *commonText_;
    std::array<int, 256> count{};
    for (int row = 1; row <= visibleRows_; ++row)
        for (int col = 1; col <= visibleCols_; ++col)
            if (const Cell look = wanted(row, col); !IsBlankLook(look)) ++count[look.attr];
    const auto most = std::max_element(count.begin(), count.end());
    commonText_.emplace();
    if (*most != 0) *commonText_ = Cell{'x', static_cast<std::uint8_t>(most - count.begin())};
    return *commonText_;
}

// The visible cells of text that the terminal does not show yet: a byte each at least, where
// blanks may go many to a sequence.
int Painter::textToWrite() const {
    int count = 0;
    for (int row = 1; row <= visibleRows_; ++row) {
        for (int col = span(row).first; col <= span(row).last; ++col)
            count += changed(row, col) && !IsBlankLook(wanted(row, col));
    }
    return count;
}

// ---- Trying ways ----

// Paints one way from the current state, keeps what it did in `best` (counted from `from`) if
// it is the shortest yet, and undoes it. A way that returns false does not apply.
template <class Paint>
void Painter::attempt(std::optional<Outcome>& best, const Mark& from, Paint paint) {
    const Mark here = mark();
    if (paint() && (!best || journal_.written() - from.out < best->bytes.size()))
        best = outcomeSince(from);
    rollback(here);
}

// ---- Cursor moves ----

Move Painter::moveTo(Pos to, const Pen& pen) const {
    return t_.cursor ? cheapestMove(*t_.cursor, to, pen) : Move{true, {}, {}, CupLength(to)};
}

// A vertical move keeps the column, so any vertical move combines with any horizontal one.
Move Painter::cheapestMove(Pos from, Pos to, const Pen& pen) const {
    if (from == to) return {false, Step::Stay, Step::Stay, 0};
    Move best{true, {}, {}, CupLength(to)};
    const Candidates horizontal = horizontalMoves(to.row, from.col, to.col, pen);
    for (const Candidate& v : VerticalMoves(from.row, to.row))
        for (const Candidate& h : horizontal)
            if (v.length + h.length < best.length)
                best = {false, v.step, h.step, v.length + h.length};
    return best;
}

// Cells are written again to move right only where they are known, already right and drawn
// with the pen.
Candidates Painter::horizontalMoves(int row, int from, int to, const Pen& pen) const {
    const std::optional<std::size_t> rewrite =
        to > from ? rewriteLength(row, from, to - 1, pen) : std::nullopt;
    const std::optional<std::size_t> fromStart =
        to > 1 && from != to ? rewriteLength(row, 1, to - 1, pen) : std::nullopt;
    return HorizontalMoves(from, to, rewrite, fromStart);
}

// The bytes it takes to write cells from..last again as they are, if they are known, already
// right and drawn with `pen`.
std::optional<std::size_t> Painter::rewriteLength(int row, int from, int last,
                                                  const Pen& pen) const {
    if (last - from + 1 > kMaxRewrite) return std::nullopt;
    std::size_t length = 0;
    for (int col = from; col <= last; ++col) {
        const std::optional<Cell>& cell = shown(row, col);
        if (!cell || *cell != wanted(row, col) || !Fits(pen, *cell)) return std::nullopt;
        length += EncodedLength([&](Encoder& out) { out.glyph(cell->ch, options_->utf8); });
    }
    return length;
}

// Writes a move worked out from where the cursor is now, and puts the cursor at `to`.
void Painter::writeMove(const Move& move, Pos to) {
    if (move.cup) {
        Cup(out_, to);
    } else {
        WriteVertical(out_, move.vertical, t_.cursor->row, to.row);
        WriteHorizontal(out_, move.horizontal, t_.cursor->col, to.col);
        if (move.horizontal == Step::Rewrite) writeShown(to.row, t_.cursor->col, to.col - 1);
        if (move.horizontal == Step::ReturnRewrite) writeShown(to.row, 1, to.col - 1);
    }
    t_.cursor = to;
}

void Painter::writeShown(int row, int from, int last) {
    for (int col = from; col <= last; ++col) out_.glyph(shown(row, col)->ch, options_->utf8);
}

// ---- Pen and cursor ----

// The pen change for `look`. When a blank leaves the foreground unset, the one most text uses
// comes in the same SGR: the text drawn next needs it anyway.
PenChange Painter::penFor(const Cell& look) const {
    PenChange change = ChangePen(t_.pen, look, options_->colours);
    if (IsBlankLook(look) && !change.sequence.empty() && change.pen.fg < 0) {
        if (const std::optional<Cell>& common = commonText()) {
            const Cell text{'x',
                            static_cast<std::uint8_t>((look.attr & 0x70) | (common->attr & 0x8F))};
            change = ChangePen(t_.pen, text, options_->colours);
        }
    }
    return change;
}

void Painter::setPen(const Cell& look) {
    const PenChange change = penFor(look);
    out_.put(change.sequence);
    t_.pen = change.pen;
}

// Moves to `at` and sets the pen for `look`, in the order that lets the move rewrite more.
void Painter::placeFor(Pos at, const Cell& look) {
    const PenChange change = penFor(look);
    const Move moveFirst = moveTo(at, t_.pen);
    // The moves differ only by the cells they write again with the pen: with the pen kept, the
    // move after the change is the same one.
    if (change.pen != t_.pen) {
        if (const Move moveAfter = moveTo(at, change.pen); moveAfter.length < moveFirst.length) {
            out_.put(change.sequence);
            writeMove(moveAfter, at);
            t_.pen = change.pen;
            return;
        }
    }
    writeMove(moveFirst, at);
    out_.put(change.sequence);
    t_.pen = change.pen;
}

// A hidden cursor stays where the painting ended: the next render moves on from there, and
// the cursor is placed exactly once it is shown again.
void Painter::placeCursor() {
    if (!frame_->cursorVisible) return;
    const Pos at{std::clamp(frame_->cursorRow, 1, visibleRows_),
                 std::clamp(frame_->cursorCol, 1, visibleCols_)};
    writeMove(moveTo(at, t_.pen), at);
}

void Painter::hideCursorIfHidden() {
    if (frame_->cursorVisible || t_.cursorVisible == false) return;
    out_.put(seq::kCursorHide);
    t_.cursorVisible = false;
}

void Painter::showCursorIfShown() {
    if (!frame_->cursorVisible) return;
    if (t_.cursorShape != frame_->cursorShape) {
        out_.put(CursorShapeSequence(frame_->cursorShape, options_->linuxConsole));
        t_.cursorShape = frame_->cursorShape;
    }
    if (t_.cursorVisible != true) out_.put(seq::kCursorShow);
    t_.cursorVisible = true;
}

// ---- Rows ----

bool Painter::paintRows() {
    for (int row = 1; row <= visibleRows_; ++row)
        if (dirty(row)) paintRow(row);
    return true;
}

// The row as it is, or after inserting (by > 0) or deleting (by < 0) characters where its text
// moved sideways; the insertion may lie a little before the first change.
void Painter::paintRow(int row) {
    const std::optional<int> first = nextChange(row, 1, visibleCols_);
    if (!first) return;
    const std::vector<RowShift> shifts =
        ownsRowEnds() ? shiftsWorthTrying(row, *first) : std::vector<RowShift>{};
    if (shifts.empty()) {
        finishRow(row);
        return;
    }
    const Mark here = mark();
    std::optional<Outcome> best;
    attempt(best, here, [&] {
        finishRow(row);
        return true;
    });
    for (const RowShift& shift : shifts) {
        attempt(best, here, [&] {
            shiftChars(row, shift.at, shift.by);
            finishRow(row);
            return true;
        });
    }
    apply(*best);
}

// The shifts from `first - kMaxShift` to `first` that put at least kMinShiftGain more cells
// right, in the order they are tried. A shift can only put right cells that are wrong, so a
// row with fewer changes (or fewer known cells) than that has none. The gain of moving the text
// from `at` by `by` is a sum over the columns from max(at, at + by) on, so one suffix sum per `by`
// gives them all.
std::vector<RowShift> Painter::shiftsWorthTrying(int row, int first) const {
    int changes = 0;
    for (int col = first; col <= span(row).last && changes < kMinShiftGain; ++col)
        changes += changed(row, col);
    if (changes < kMinShiftGain) return {};
    // Only cells the terminal is known to show can be moved into place: none after a repaint.
    int known = 0;
    for (int col = 1; col <= visibleCols_ && known < kMinShiftGain; ++col)
        known += shown(row, col).has_value();
    if (known < kMinShiftGain) return {};

    const int low = std::max(1, first - kMaxShift);
    constexpr int kShifts = 2 * kMaxShift + 1;
    const int width = visibleCols_ + 2;
    std::vector<int> gainFrom(static_cast<std::size_t>(kShifts * width), 0);
    for (int by = -kMaxShift; by <= kMaxShift; ++by) {
        if (by == 0) continue;
        int* sums = &gainFrom[static_cast<std::size_t>((by + kMaxShift) * width)];
        const int last = by > 0 ? visibleCols_ : visibleCols_ + by;
        for (int col = last; col >= std::max(low, 1 + std::max(by, 0)); --col)
            sums[col] = sums[col + 1] + (shown(row, col - by) == wanted(row, col)) -
                        (shown(row, col) == wanted(row, col));
    }
    std::vector<RowShift> shifts;
    for (int at = first; at >= low; --at) {
        for (int by = -kMaxShift; by <= kMaxShift; ++by) {
            const int from = std::max(at, at + by);
            if (by == 0 || from > visibleCols_) continue;
            if (gainFrom[static_cast<std::size_t>((by + kMaxShift) * width + from)] >=
                kMinShiftGain)
                shifts.push_back({at, by});
        }
    }
    return shifts;
}

// Writes the changed cells of the row, or erases its blank end with EL if that is shorter.
void Painter::finishRow(int row) {
    std::optional<int> erase;
    if (const Cell last = wanted(row, visibleCols_); canEraseRows() && IsBlankLook(last))
        erase = nextChange(row, blankRunFrom(row, last), visibleCols_);
    if (!erase) {
        paintSpan(row, 1, visibleCols_);
        return;
    }
    const Mark here = mark();
    std::optional<Outcome> best;
    attempt(best, here, [&] {
        paintSpan(row, 1, visibleCols_);
        return true;
    });
    attempt(best, here, [&] {
        paintSpan(row, 1, *erase - 1);
        eraseLine(row, *erase);
        return true;
    });
    apply(*best);
}

// Cells outside the row's dirty columns are right already; erasing and moving look no further
// than the last change, so keeping to those columns changes nothing written.
void Painter::paintSpan(int row, int from, int to) {
    to = std::min(to, span(row).last);
    for (int col = std::max(from, span(row).first); col <= to; ++col) {
        if (!changed(row, col)) continue;
        if (const int erased = eraseCharsIfCheaper(row, col, to)) {
            col = erased;
        } else {
            writeCell(row, col);
        }
    }
}

void Painter::writeCell(int row, int col) {
    const Cell look = wanted(row, col);
    placeFor({row, col}, look);
    out_.glyph(look.ch, options_->utf8);
    set(row, col, look);
    t_.cursor = Pos{row, std::min(col + 1, t_.cols)};  // autowrap is off: the last column stays
}

// Erases a long run of blanks starting at `col` with ECH when that beats writing them,
// counting the move to the next change after it. Returns the last column erased, or 0.
int Painter::eraseCharsIfCheaper(int row, int col, int to) {
    const Cell look = wanted(row, col);
    if (!options_->backgroundErase || !IsBlankLook(look)) return 0;
    int last = col;
    for (int c = col + 1; c <= to && wanted(row, c) == look; ++c)
        if (changed(row, c)) last = c;
    const int count = last - col + 1;
    if (count < kMinErase) return 0;

    const Pen pen = penFor(look).pen;
    const std::optional<int> next = nextChange(row, last + 1, to);
    auto moveOn = [&](int fromCol) {
        return next ? cheapestMove({row, fromCol}, {row, *next}, pen).length : 0;
    };
    const std::size_t byWriting =
        static_cast<std::size_t>(count) + moveOn(std::min(last + 1, t_.cols));
    const std::size_t byErasing =
        EncodedLength([&](Encoder& out) { Csi(out, count, seq::kEchFinal); }) + moveOn(col);
    if (byErasing >= byWriting) return 0;

    placeFor({row, col}, look);
    Csi(out_, count, seq::kEchFinal);
    for (int c = col; c <= last; ++c) set(row, c, look);
    return last;
}

void Painter::eraseLine(int row, int col) {
    const Cell look = wanted(row, col);
    placeFor({row, col}, look);
    out_.put(seq::kEraseLineToEnd);
    for (int c = col; c <= visibleCols_; ++c) set(row, c, look);
}

void Painter::shiftChars(int row, int at, int by) {
    if (by > 0)
        insertChars(row, at, by);
    else
        deleteChars(row, at, -by);
}

// Shifts run only where the grid reaches the terminal's right edge: the record holds the whole
// row then.
void Painter::insertChars(int row, int col, int count) {
    writeMove(moveTo({row, col}, t_.pen), {row, col});
    Csi(out_, count, seq::kIchFinal);
    for (int c = visibleCols_; c >= col + count; --c) set(row, c, shown(row, c - count));
    for (int c = col; c < col + count && c <= visibleCols_; ++c) set(row, c, blankOfPen());
}

void Painter::deleteChars(int row, int col, int count) {
    writeMove(moveTo({row, col}, t_.pen), {row, col});
    Csi(out_, count, seq::kDchFinal);
    for (int c = col; c + count <= visibleCols_; ++c) set(row, c, shown(row, c + count));
    for (int c = std::max(col, visibleCols_ - count + 1); c <= visibleCols_; ++c)
        set(row, c, blankOfPen());
}

// ---- The whole screen ----

// Clearing costs ED and then every cell of text: no use when that alone reaches the best.
bool Painter::clearingMayPay(std::size_t best) const {
    std::size_t text = seq::kEraseScreen.size();
    for (int row = 1; row <= visibleRows_; ++row)
        text += static_cast<std::size_t>(rows_[static_cast<std::size_t>(row - 1)].textCells);
    return text < best;
}

// Clears the screen in its most common background, for painting the rest on top.
bool Painter::clearScreen() {
    if (!canEraseScreen()) return false;
    const int bg = commonBackground(1, visibleRows_);
    if (bg < 0) return false;
    setPen(Blank(bg));
    out_.put(seq::kEraseScreen);
    for (int row = 1; row <= visibleRows_; ++row)
        for (int col = 1; col <= visibleCols_; ++col) set(row, col, Blank(bg));
    return true;
}

// Where the blank end of the screen first needs a change: ED from there leaves the rest right.
std::optional<Pos> Painter::tailErasePoint() const {
    // Nothing to paint, nothing to erase: an unchanged frame is not searched.
    if (std::all_of(dirty_.begin(), dirty_.end(),
                    [](const ColumnSpan& span) { return span.empty(); }))
        return std::nullopt;
    const Cell last = wanted(visibleRows_, visibleCols_);
    if (!canEraseScreen() || !IsBlankLook(last)) return std::nullopt;
    Pos start{visibleRows_, blankRunFrom(visibleRows_, last)};
    while (start.col == 1 && start.row > 1) {
        const int col = blankRunFrom(start.row - 1, last);
        if (col > visibleCols_) break;
        start = {start.row - 1, col};
    }
    for (int row = start.row; row <= visibleRows_; ++row)
        if (dirty(row))
            if (auto col = nextChange(row, row == start.row ? start.col : 1, visibleCols_))
                return Pos{row, *col};
    return std::nullopt;
}

// Paints up to the first change in the blank end of the screen, then erases the rest with ED.
bool Painter::paintRowsThenEraseTail() {
    const std::optional<Pos> erase = tailErasePoint();
    if (!erase) return false;
    for (int row = 1; row < erase->row; ++row)
        if (dirty(row)) paintRow(row);
    eraseTailFrom(*erase);
    return true;
}

void Painter::eraseTailFrom(Pos erase) {
    const Cell last = wanted(visibleRows_, visibleCols_);
    paintSpan(erase.row, 1, erase.col - 1);
    placeFor(erase, last);
    out_.put(seq::kEraseToEnd);
    for (int row = erase.row; row <= visibleRows_; ++row)
        for (int col = row == erase.row ? erase.col : 1; col <= visibleCols_; ++col)
            set(row, col, last);
}

// The last row of a scroll run that the terminal shows. With `toBottom`, a run of rows 1..R-1
// takes in the bottom row R as well, so that it can scroll without a region: the right picture
// for fewer bytes when row R is blank in the colour the scroll fills with, or gets repainted
// anyway. Only a bottom row of the grid's: rows of the terminal below the grid stay untouched.
int Painter::visibleBottom(const ScrollRun& run, bool toBottom) const {
    const int bottom = std::min(run.bottom, visibleRows_);
    if (toBottom && run.top <= 1 && bottom == t_.rows - 1 && t_.rows <= frame_->height)
        return t_.rows;
    return bottom;
}

bool Painter::scrollsReachBottom(const std::vector<Scroll>& scrolls) const {
    return std::ranges::any_of(GroupScrolls(scrolls), [&](const ScrollRun& run) {
        return visibleBottom(run, true) != visibleBottom(run, false);
    });
}

// The scroll runs cut to the visible rows; one of a single visible row is left to the repaint.
std::vector<ScrollRun> Painter::visibleScrolls(const std::vector<Scroll>& scrolls,
                                               bool toBottom) const {
    std::vector<ScrollRun> runs;
    for (const ScrollRun& run : GroupScrolls(scrolls)) {
        const int top = std::max(run.top, 1);
        const int bottom = visibleBottom(run, toBottom);
        if (bottom <= top) continue;
        if (!runs.empty() && runs.back().top == top && runs.back().bottom == bottom)
            runs.back().count += run.count;
        else
            runs.push_back({top, bottom, run.count});
    }
    for (ScrollRun& run : runs) run.count = std::min(run.count, run.bottom - run.top + 1);
    return runs;
}

// Where LF scrolls the region up: its bottom row, in the column the cursor is in.
Pos Painter::lineFeedPos(int bottom) const {
    return {bottom, t_.cursor ? t_.cursor->col : 1};
}

// Moves the rows the frame scrolled, so that they need no repainting: the whole screen with
// SU or LF at its bottom row, a block of rows with a scroll region. The rows brought in are
// blank in the current background; without background colour erase they are repainted.
void Painter::applyScrolls(const std::vector<Scroll>& scrolls, bool toBottom) {
    bool regionSet = false;
    for (const ScrollRun& run : visibleScrolls(scrolls, toBottom)) {
        const int top = run.top;
        const int bottom = run.bottom;
        const int count = run.count;
        if (const int bg = commonBackground(bottom - count + 1, bottom);
            bg >= 0 && options_->backgroundErase)
            setPen(Blank(bg));

        const bool whole = top == 1 && bottom == t_.rows;
        if (whole && regionSet) {
            out_.put(seq::kScrollRegionReset);
            regionSet = false;
            t_.cursor = Pos{1, 1};  // DECSTBM homes the cursor
        } else if (!whole) {
            ScrollRegion(out_, top, bottom, t_.rows);
            regionSet = true;
            t_.cursor = Pos{1, 1};
        }
        // The Linux console has no SU: LF at the region's bottom. Elsewhere LF when it is shorter,
        // counting the way back, as the painting often goes on where the cursor was.
        const Pos at = lineFeedPos(bottom);
        const Move down = moveTo(at, t_.pen);
        const std::size_t lineFeeds = down.length + static_cast<std::size_t>(count);
        const std::size_t back = t_.cursor ? cheapestMove(at, *t_.cursor, t_.pen).length : 0;
        if (options_->linuxConsole || lineFeeds + back < EncodedLength([&](Encoder& out) {
                                          Csi(out, count, seq::kSuFinal);
                                      })) {
            writeMove(down, at);
            out_.repeat(static_cast<std::size_t>(count), seq::kLineFeed);
        } else {
            Csi(out_, count, seq::kSuFinal);
        }
        scrollUp(top, bottom, count);
    }
    if (regionSet) {
        out_.put(seq::kScrollRegionReset);
        t_.cursor = Pos{1, 1};
    }
}

void Painter::scrollUp(int top, int bottom, int count) {
    const int keptBottom = std::min(bottom, visibleRows_);
    for (int row = top; row <= keptBottom; ++row)
        for (int col = 1; col <= visibleCols_; ++col)
            set(row, col, row + count <= keptBottom ? shown(row + count, col) : blankOfPen());
}

}  // namespace terminal::render
