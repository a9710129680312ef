#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "terminal/glyphs.h"
#include "terminal/palette.h"
#include "terminal/sequences.h"

namespace platform {
namespace {

constexpr int kMaxShift = 8;      // most characters inserted or deleted at once in a row
constexpr int kMinShiftGain = 3;  // cells a shift must put right to be worth trying
constexpr int kMaxRewrite = 6;    // most unchanged cells written again to move the cursor
constexpr int kMinErase = 4;      // fewer blanks than this are cheaper to write than to erase

// ---- Cells ----

bool IsBlank(std::uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255;
}
int Fg(const Cell& c) {
    return c.attr & 0x0F;
}
int Bg(const Cell& c) {
    return (c.attr >> 4) & 0x07;
}
bool Blinks(const Cell& c) {
    return (c.attr & 0x80) != 0;
}
Cell Blank(int bg) {
    return Cell{' ', static_cast<std::uint8_t>(bg << 4)};
}

// How a cell looks: a blank shows nothing but its background, whatever its code, foreground
// or blink bit.
Cell LookOf(const Cell& c) {
    return IsBlank(c.ch) ? Blank(Bg(c)) : c;
}
bool IsBlankLook(const Cell& look) {
    return look.ch == ' ';
}

// ---- Sequences ----

// CSI sequences with a count or position parameter; 1 is the default and is left out.
void AppendCsi(std::string& out, int n, char final) {
    out += seq::kCsi;
    if (n != 1) out += std::to_string(n);
    out += final;
}
void AppendCup(std::string& out, Pos p) {
    out += seq::kCsi;
    if (p.row != 1) out += std::to_string(p.row);
    if (p.col != 1) {
        out += seq::kParamSeparator;
        out += std::to_string(p.col);
    }
    out += seq::kCupFinal;
}
// The bytes a glyph takes, as AppendGlyph writes it.
std::size_t GlyphLength(std::uint8_t code, bool utf8) {
    if (!utf8 || (code >= 32 && code < 127) || code == 0 || code == 255) return 1;
    std::string glyph;
    AppendGlyph(glyph, code, utf8);
    return glyph.size();
}
std::string ScrollRegion(int top, int bottom, int rows) {
    std::string out(seq::kCsi);
    if (top != 1) out += std::to_string(top);
    if (bottom != rows) out += seq::kParamSeparator + std::to_string(bottom);
    return out + seq::kDecstbmFinal;
}

// The SGR parameter that sets a PC colour as foreground or background in the colour tier.
std::string ColourParam(int pc, bool foreground, ColourTier tier) {
    switch (tier) {
        case ColourTier::Direct24: {
            const std::uint32_t rgb = kVgaRgb[pc];
            return std::string(foreground ? seq::kSgrParamFgRgb : seq::kSgrParamBgRgb) +
                   std::to_string(rgb >> 16) + seq::kParamSeparator +
                   std::to_string((rgb >> 8) & 0xFF) + seq::kParamSeparator +
                   std::to_string(rgb & 0xFF);
        }
        case ColourTier::Cube256:
            return std::string(foreground ? seq::kSgrParamFgIndexed : seq::kSgrParamBgIndexed) +
                   std::to_string(kCube256OfPc[pc]);
        case ColourTier::Standard16:
            break;
    }
    if (!foreground) return std::to_string(seq::kSgrBgBase + kAnsiOfPc[pc & 7]);
    return std::to_string((pc < 8 ? seq::kSgrFgBase : seq::kSgrFgBrightBase) + kAnsiOfPc[pc & 7]);
}

std::string Sgr(const std::vector<std::string>& params) {
    if (params.empty()) return "";
    std::string out = std::string(seq::kCsi) + params[0];
    for (std::size_t i = 1; i < params.size(); ++i) out += seq::kParamSeparator + params[i];
    return out + seq::kSgrFinal;
}

std::string_view CursorShapeSequence(CursorShape shape, bool linuxConsole) {
    const bool underline = shape == CursorShape::Underline;
    if (linuxConsole) return underline ? seq::kLinuxCursorUnderline : seq::kLinuxCursorHalfBlock;
    return underline ? seq::kCursorBlinkingUnder : seq::kCursorBlinkingBlock;
}

// ---- Pen ----

// Whether cells that look like `look` can be written with `pen` as it is.
bool Fits(const Pen& pen, const Cell& look) {
    if (!pen.known || pen.bg != Bg(look)) return false;
    return IsBlankLook(look) || (pen.fg == Fg(look) && pen.blink == Blinks(look));
}

struct PenChange {
    std::string sequence;
    Pen pen;
};

// The shortest SGR that makes `pen` fit `look`: either the components that differ, or a reset
// followed by what the cell needs. A blank needs only its background.
PenChange ChangePen(const Pen& pen, const Cell& look, ColourTier tier) {
    if (Fits(pen, look)) return {"", pen};
    const bool text = !IsBlankLook(look);

    std::vector<std::string> fromReset{std::string(seq::kSgrParamReset)};
    if (text && Blinks(look)) fromReset.emplace_back(seq::kSgrParamBlink);
    if (text) fromReset.push_back(ColourParam(Fg(look), true, tier));
    fromReset.push_back(ColourParam(Bg(look), false, tier));
    const Pen reset =
        text ? Pen{true, Fg(look), Bg(look), Blinks(look)} : Pen{true, -1, Bg(look), false};
    PenChange best{Sgr(fromReset), reset};
    if (!pen.known) return best;

    std::vector<std::string> changes;
    if (text && pen.blink != Blinks(look))
        changes.emplace_back(Blinks(look) ? seq::kSgrParamBlink : seq::kSgrParamNoBlink);
    if (text && pen.fg != Fg(look)) changes.push_back(ColourParam(Fg(look), true, tier));
    if (pen.bg != Bg(look)) changes.push_back(ColourParam(Bg(look), false, tier));
    const Pen changed =
        text ? Pen{true, Fg(look), Bg(look), Blinks(look)} : Pen{true, pen.fg, Bg(look), pen.blink};
    if (Sgr(changes).size() <= best.sequence.size()) best = {Sgr(changes), changed};
    return best;
}

// ---- Trying ways and keeping the shortest ----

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

// ---- Painting ----

// A block of rows that scrolled `count` times.
struct ScrollRun {
    int top, bottom, count;
};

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

struct Shift {
    int at, by;
};

// The digits of a count or position parameter; 1 is the default and is left out.
std::size_t ParamLength(int n) {
    if (n == 1) return 0;
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}
std::size_t CsiLength(int n) {
    return seq::kCsi.size() + ParamLength(n) + 1;
}
std::size_t CupLength(Pos p) {
    const std::size_t col = p.col == 1 ? 0 : 1 + ParamLength(p.col);
    return seq::kCsi.size() + ParamLength(p.row) + col + 1;
}

// The ways of moving the cursor along one axis. Moves are weighed by their length alone and
// only the one chosen is written: building every candidate would cost more than the painting.
enum class Step : std::uint8_t {
    Stay,
    RowAbsolute,  // VPA
    Down,         // CUD
    LineFeeds,
    Up,  // CUU
    ReverseIndex,
    ColumnAbsolute,  // CHA
    Return,          // CR
    Left,            // CUB
    Backspaces,
    Right,          // CUF
    Rewrite,        // the cells on the way written again
    ReturnRight,    // CR, then CUF
    ReturnRewrite,  // CR, then the cells from the first column written again
};

struct Candidate {
    Step step;
    std::size_t length;
};

// The few candidate moves along an axis (five at most).
class Candidates {
  public:
    void add(Step step, std::size_t length) { items_[count_++] = {step, length}; }
    const Candidate* begin() const { return items_.data(); }
    const Candidate* end() const { return items_.data() + count_; }

  private:
    std::array<Candidate, 6> items_{};
    std::size_t count_ = 0;
};

// A cursor move chosen: CUP, or a vertical step combined with a horizontal one.
struct Move {
    bool cup = true;
    Step vertical = Step::Stay;
    Step horizontal = Step::Stay;
    std::size_t length = 0;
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
          dirty_(dirty),
          rows_(rows),
          looks_(looks),
          visibleRows_(terminal.shownRows),
          visibleCols_(terminal.shownCols) {}

    const std::string& bytes() const { return out_; }
    void paintFrame();

  private:
    // Erasing and scrolling sequences reach the terminal's right edge (and ED its bottom):
    // use them only when that edge is the grid's. Without background colour erase the cells
    // erased are in the terminal's default colours: erasing is no use.
    bool ownsRowEnds() const { return t_.cols <= frame_->width; }
    bool canEraseRows() const { return options_->backgroundErase && ownsRowEnds(); }
    bool canEraseScreen() const { return canEraseRows() && t_.rows <= frame_->height; }

    // Record and frame.
    const std::optional<Cell>& shown(int row, int col) const { return t_.cells[index(row, col)]; }
    void set(int row, int col, const std::optional<Cell>& value);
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
    Scalars scalars() const { return {t_.cursor, t_.pen, t_.cursorVisible, t_.cursorShape}; }
    void setScalars(const Scalars& s);
    Mark mark() const { return {journal_.size(), out_.size(), scalars()}; }
    void rollback(const Mark& to);
    Outcome outcomeSince(const Mark& from) const;
    void apply(const Outcome& outcome);
    template <class Paint>
    void attempt(std::optional<Outcome>& best, const Mark& from, Paint paint);

    // Cursor moves.
    Move moveTo(Pos to, const Pen& pen) const;
    Move cheapestMove(Pos from, Pos to, const Pen& pen) const;
    Candidates verticalMoves(int from, int to) const;
    Candidates horizontalMoves(int row, int from, int to, const Pen& pen) const;
    std::optional<std::size_t> rewriteLength(int row, int from, int last, const Pen& pen) const;
    void writeMove(const Move& move, Pos to);
    void writeVertical(Step step, int from, int to);
    void writeHorizontal(Step step, int row, int from, int to);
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
    std::vector<Shift> shiftsWorthTrying(int row, int first) const;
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
    std::vector<ColumnSpan>& dirty_;  // per row, the columns that may need painting
    const std::vector<RowSummary>& rows_;
    const std::vector<Cell>& looks_;  // the frame's visible cells as they look
    int visibleRows_;
    int visibleCols_;
    mutable std::optional<std::optional<Cell>> commonText_;  // the look of most text on screen
    std::string out_;
    std::vector<CellChange> journal_;  // cells changed, with the value each had before
};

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
        if (out_.size() - start.out + textToWrite() >= best->bytes.size()) return;
        attempt(best, start, [&] {
            if (!(this->*paint)()) return false;
            placeCursor();
            return true;
        });
    };
    if (!best->bytes.empty()) {
        if (tail && out_.size() - start.out + textToWrite() < best->bytes.size()) {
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
    if (frame_->bells > 0) out_ += seq::kBel;  // bells of one frame sound as one
}

// ---- Record and frame ----

void Painter::set(int row, int col, const std::optional<Cell>& value) {
    std::optional<Cell>& cell = t_.cells[index(row, col)];
    if (cell == value) return;
    journal_.emplace_back(index(row, col), cell);
    cell = value;
    ColumnSpan& changes = dirty_[static_cast<std::size_t>(row - 1)];
    changes.first = std::min(changes.first, col);
    changes.last = std::max(changes.last, col);
}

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

void Painter::setScalars(const Scalars& s) {
    t_.cursor = s.cursor;
    t_.pen = s.pen;
    t_.cursorVisible = s.cursorVisible;
    t_.cursorShape = s.cursorShape;
}

void Painter::rollback(const Mark& to) {
    while (journal_.size() > to.journal) {
        t_.cells[journal_.back().first] = journal_.back().second;
        journal_.pop_back();
    }
    out_.resize(to.out);
    setScalars(to.scalars);
}

Outcome Painter::outcomeSince(const Mark& from) const {
    Outcome outcome{out_.substr(from.out), {}, scalars()};
    outcome.cells.reserve(journal_.size() - from.journal);
    for (std::size_t i = from.journal; i < journal_.size(); ++i)
        outcome.cells.emplace_back(journal_[i].first, t_.cells[journal_[i].first]);
    return outcome;
}

void Painter::apply(const Outcome& outcome) {
    out_ += outcome.bytes;
    for (const auto& [at, value] : outcome.cells) {
        const int row = static_cast<int>(at / static_cast<std::size_t>(visibleCols_)) + 1;
        const int col = static_cast<int>(at % static_cast<std::size_t>(visibleCols_)) + 1;
        set(row, col, value);
    }
    setScalars(outcome.scalars);
}

// Paints one way from the current state, keeps what it did in `best` (counted from `from`) if
// it is the shortest yet, and undoes it. A way that returns false does not apply.
template <class Paint>
void Painter::attempt(std::optional<Outcome>& best, const Mark& from, Paint paint) {
    const Mark here = mark();
    if (paint() && (!best || out_.size() - from.out < best->bytes.size()))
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
    for (const Candidate& v : verticalMoves(from.row, to.row))
        for (const Candidate& h : horizontal)
            if (v.length + h.length < best.length)
                best = {false, v.step, h.step, v.length + h.length};
    return best;
}

// LF never runs on the last row here: `to` is a visible row below `from`.
Candidates Painter::verticalMoves(int from, int to) const {
    Candidates moves;
    if (from == to) {
        moves.add(Step::Stay, 0);
        return moves;
    }
    moves.add(Step::RowAbsolute, CsiLength(to));
    const int n = std::abs(to - from);
    if (to > from) {
        moves.add(Step::Down, CsiLength(n));
        if (n < 5) moves.add(Step::LineFeeds, static_cast<std::size_t>(n));
    } else {
        moves.add(Step::Up, CsiLength(n));
        if (n == 1) moves.add(Step::ReverseIndex, seq::kReverseIndex.size());
    }
    return moves;
}

Candidates Painter::horizontalMoves(int row, int from, int to, const Pen& pen) const {
    Candidates moves;
    if (from == to) {
        moves.add(Step::Stay, 0);
        return moves;
    }
    moves.add(Step::ColumnAbsolute, CsiLength(to));
    if (to == 1) moves.add(Step::Return, 1);
    if (to < from) {
        moves.add(Step::Left, CsiLength(from - to));
        if (from - to < 5) moves.add(Step::Backspaces, static_cast<std::size_t>(from - to));
    } else {
        moves.add(Step::Right, CsiLength(to - from));
        if (auto cells = rewriteLength(row, from, to - 1, pen)) moves.add(Step::Rewrite, *cells);
    }
    if (to > 1) {
        moves.add(Step::ReturnRight, 1 + CsiLength(to - 1));
        if (auto cells = rewriteLength(row, 1, to - 1, pen))
            moves.add(Step::ReturnRewrite, 1 + *cells);
    }
    return moves;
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
        length += GlyphLength(cell->ch, options_->utf8);
    }
    return length;
}

// Writes a move worked out from where the cursor is now, and puts the cursor at `to`.
void Painter::writeMove(const Move& move, Pos to) {
    if (move.cup) {
        AppendCup(out_, to);
    } else {
        writeVertical(move.vertical, t_.cursor->row, to.row);
        writeHorizontal(move.horizontal, to.row, t_.cursor->col, to.col);
    }
    t_.cursor = to;
}

void Painter::writeVertical(Step step, int from, int to) {
    switch (step) {
        case Step::RowAbsolute:
            AppendCsi(out_, to, seq::kVpaFinal);
            break;
        case Step::Down:
            AppendCsi(out_, to - from, seq::kCudFinal);
            break;
        case Step::LineFeeds:
            out_.append(static_cast<std::size_t>(to - from), seq::kLineFeed);
            break;
        case Step::Up:
            AppendCsi(out_, from - to, seq::kCuuFinal);
            break;
        case Step::ReverseIndex:
            out_ += seq::kReverseIndex;
            break;
        default:
            break;
    }
}

void Painter::writeHorizontal(Step step, int row, int from, int to) {
    switch (step) {
        case Step::ColumnAbsolute:
            AppendCsi(out_, to, seq::kChaFinal);
            break;
        case Step::Return:
            out_ += seq::kCarriageReturn;
            break;
        case Step::Left:
            AppendCsi(out_, from - to, seq::kCubFinal);
            break;
        case Step::Backspaces:
            out_.append(static_cast<std::size_t>(from - to), seq::kBackspace);
            break;
        case Step::Right:
            AppendCsi(out_, to - from, seq::kCufFinal);
            break;
        case Step::Rewrite:
            writeShown(row, from, to - 1);
            break;
        case Step::ReturnRight:
            out_ += seq::kCarriageReturn;
            AppendCsi(out_, to - 1, seq::kCufFinal);
            break;
        case Step::ReturnRewrite:
            out_ += seq::kCarriageReturn;
            writeShown(row, 1, to - 1);
            break;
        default:
            break;
    }
}

void Painter::writeShown(int row, int from, int last) {
    for (int col = from; col <= last; ++col) AppendGlyph(out_, shown(row, col)->ch, options_->utf8);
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
    out_ += change.sequence;
    t_.pen = change.pen;
}

// Moves to `at` and sets the pen for `look`, in the order that lets the move rewrite more.
void Painter::placeFor(Pos at, const Cell& look) {
    const PenChange change = penFor(look);
    const Move moveFirst = moveTo(at, t_.pen);
    const Move moveAfter = moveTo(at, change.pen);
    if (moveAfter.length < moveFirst.length) {
        out_ += change.sequence;
        writeMove(moveAfter, at);
    } else {
        writeMove(moveFirst, at);
        out_ += change.sequence;
    }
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
    out_ += seq::kCursorHide;
    t_.cursorVisible = false;
}

void Painter::showCursorIfShown() {
    if (!frame_->cursorVisible) return;
    if (t_.cursorShape != frame_->cursorShape) {
        out_ += CursorShapeSequence(frame_->cursorShape, options_->linuxConsole);
        t_.cursorShape = frame_->cursorShape;
    }
    if (t_.cursorVisible != true) out_ += seq::kCursorShow;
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
    const std::vector<Shift> shifts =
        ownsRowEnds() ? shiftsWorthTrying(row, *first) : std::vector<Shift>{};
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
    for (const Shift& shift : shifts) {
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
std::vector<Shift> Painter::shiftsWorthTrying(int row, int first) const {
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
    std::vector<Shift> shifts;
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
    AppendGlyph(out_, look.ch, options_->utf8);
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
    const std::size_t byErasing = CsiLength(count) + moveOn(col);
    if (byErasing >= byWriting) return 0;

    placeFor({row, col}, look);
    AppendCsi(out_, count, seq::kEchFinal);
    for (int c = col; c <= last; ++c) set(row, c, look);
    return last;
}

void Painter::eraseLine(int row, int col) {
    const Cell look = wanted(row, col);
    placeFor({row, col}, look);
    out_ += seq::kEraseLineToEnd;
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
    AppendCsi(out_, count, seq::kIchFinal);
    for (int c = visibleCols_; c >= col + count; --c) set(row, c, shown(row, c - count));
    for (int c = col; c < col + count && c <= visibleCols_; ++c) set(row, c, blankOfPen());
}

void Painter::deleteChars(int row, int col, int count) {
    writeMove(moveTo({row, col}, t_.pen), {row, col});
    AppendCsi(out_, count, seq::kDchFinal);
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
    out_ += seq::kEraseScreen;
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
    out_ += seq::kEraseToEnd;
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
            out_ += seq::kScrollRegionReset;
            regionSet = false;
            t_.cursor = Pos{1, 1};  // DECSTBM homes the cursor
        } else if (!whole) {
            out_ += ScrollRegion(top, bottom, t_.rows);
            regionSet = true;
            t_.cursor = Pos{1, 1};
        }
        // The Linux console has no SU: LF at the region's bottom. Elsewhere LF when it is shorter,
        // counting the way back, as the painting often goes on where the cursor was.
        const Pos at = lineFeedPos(bottom);
        const Move down = moveTo(at, t_.pen);
        const std::size_t lineFeeds = down.length + static_cast<std::size_t>(count);
        const std::size_t back = t_.cursor ? cheapestMove(at, *t_.cursor, t_.pen).length : 0;
        if (options_->linuxConsole || lineFeeds + back < CsiLength(count)) {
            writeMove(down, at);
            out_.append(static_cast<std::size_t>(count), seq::kLineFeed);
        } else {
            AppendCsi(out_, count, seq::kSuFinal);
        }
        scrollUp(top, bottom, count);
    }
    if (regionSet) {
        out_ += seq::kScrollRegionReset;
        t_.cursor = Pos{1, 1};
    }
}

void Painter::scrollUp(int top, int bottom, int count) {
    const int keptBottom = std::min(bottom, visibleRows_);
    for (int row = top; row <= keptBottom; ++row)
        for (int col = 1; col <= visibleCols_; ++col)
            set(row, col, row + count <= keptBottom ? shown(row + count, col) : blankOfPen());
}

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

// The columns where a row of the frame differs from the same row before, or none. A row the
// same as before costs one compare of its bytes: cells are two bytes without padding.
ColumnSpan ChangedColumns(const Cell* now, const Cell* before, int cols) {
    static_assert(sizeof(Cell) == 2);
    if (std::memcmp(now, before, static_cast<std::size_t>(cols) * sizeof(Cell)) == 0) return {};
    int first = 0;
    while (now[first] == before[first]) ++first;
    int last = cols - 1;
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
void Renderer::markDirtyRows(const Frame& frame) {
    const int cols = terminal_.shownCols;
    for (int row = 1; row <= terminal_.shownRows; ++row) {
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
        const Cell last = looks[cols - 1];
        int from = cols;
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

}  // namespace platform
