#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/glyphs.h"

namespace platform {
namespace {

constexpr const char* kCsi = "\x1b[";

// PC colour 0-7 -> ANSI colour number.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// PC colour 0-15 -> its VGA colour as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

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

// A count or position parameter; 1 is the default and is left out.
std::string Param(int n) {
    return n == 1 ? "" : std::to_string(n);
}
std::string Csi(int n, char final) {
    return kCsi + Param(n) + final;
}
std::string Cup(Pos p) {
    return kCsi + Param(p.row) + (p.col == 1 ? "" : ";" + std::to_string(p.col)) + "H";
}

// "2;r;g;b" of a PC colour, for SGR 38 and 48.
std::string RgbParams(int pc) {
    const std::uint32_t rgb = kVga[pc];
    return "2;" + std::to_string(rgb >> 16) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" +
           std::to_string(rgb & 0xFF);
}

std::string FgParam(int pc, bool truecolor) {
    if (truecolor) return "38;" + RgbParams(pc);
    return std::to_string((pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7]);
}

std::string BgParam(int pc, bool truecolor) {
    if (truecolor) return "48;" + RgbParams(pc);
    return std::to_string(40 + kAnsiOfPc[pc]);
}

std::string Sgr(const std::vector<std::string>& params) {
    if (params.empty()) return "";
    std::string out = kCsi + params[0];
    for (std::size_t i = 1; i < params.size(); ++i) out += ";" + params[i];
    return out + "m";
}

std::string CursorShapeSequence(CursorShape shape, bool linuxConsole) {
    const bool underline = shape == CursorShape::Underline;
    if (linuxConsole) return underline ? "\x1b[?2c" : "\x1b[?4c";
    return underline ? "\x1b[3 q" : "\x1b[1 q";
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
PenChange ChangePen(const Pen& pen, const Cell& look, bool truecolor) {
    if (Fits(pen, look)) return {"", pen};
    const bool text = !IsBlankLook(look);

    std::vector<std::string> fromReset{"0"};
    if (text && Blinks(look)) fromReset.push_back("5");
    if (text) fromReset.push_back(FgParam(Fg(look), truecolor));
    fromReset.push_back(BgParam(Bg(look), truecolor));
    const Pen reset =
        text ? Pen{true, Fg(look), Bg(look), Blinks(look)} : Pen{true, -1, Bg(look), false};
    PenChange best{Sgr(fromReset), reset};
    if (!pen.known) return best;

    std::vector<std::string> changes;
    if (text && pen.blink != Blinks(look)) changes.push_back(Blinks(look) ? "5" : "25");
    if (text && pen.fg != Fg(look)) changes.push_back(FgParam(Fg(look), truecolor));
    if (pen.bg != Bg(look)) changes.push_back(BgParam(Bg(look), truecolor));
    const Pen changed =
        text ? Pen{true, Fg(look), Bg(look), Blinks(look)} : Pen{true, pen.fg, Bg(look), pen.blink};
    if (Sgr(changes).size() <= best.sequence.size()) best = {Sgr(changes), changed};
    return best;
}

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

// Writes bytes that bring the terminal towards a frame and keeps the record of the terminal in
// step. Alternatives are tried on copies; the one with the fewest bytes is kept.
class Painter {
  public:
    Painter(const Frame& frame, const RendererOptions& options, const TerminalState& terminal)
        : frame_(&frame),
          options_(&options),
          t_(terminal),
          visibleRows_(std::min(terminal.rows, frame.height)),
          visibleCols_(std::min(terminal.cols, frame.width)),
          commonText_(commonText()) {}

    const std::string& bytes() const { return out_; }
    const TerminalState& terminal() const { return t_; }

    // Erasing sequences reach to the terminal's right edge (and ED to its bottom): use them only
    // when that edge is the grid's.
    bool canEraseRows() const { return t_.cols <= frame_->width; }
    bool canEraseScreen() const { return canEraseRows() && t_.rows <= frame_->height; }

    void hideCursorIfHidden();
    bool scrollsReachBottom(const std::vector<Scroll>& scrolls) const;
    void applyScrolls(const std::vector<Scroll>& scrolls, bool toBottom);
    bool clearScreen();
    bool paintRows();
    int textToWrite() const;
    bool paintRowsThenEraseTail();
    void placeCursor();
    void showCursorIfShown();
    void ring(int bells) { out_.append(std::max(bells, 0), '\a'); }

  private:
    // Record and frame.
    std::optional<Cell>& shown(int row, int col) { return t_.cells[index(row, col)]; }
    const std::optional<Cell>& shown(int row, int col) const { return t_.cells[index(row, col)]; }
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>((row - 1) * t_.cols + (col - 1));
    }
    Cell wanted(int row, int col) const { return LookOf(frame_->at(row, col)); }
    bool changed(int row, int col) const { return shown(row, col) != wanted(row, col); }
    std::optional<int> nextChange(int row, int from, int to) const;
    std::optional<Cell> blankOfPen() const;
    int commonBackground(int fromRow, int toRow) const;
    std::optional<Cell> commonText() const;

    // Cursor moves.
    std::string moveTo(Pos to, const Pen& pen) const;
    std::string cheapestMove(Pos from, Pos to, const Pen& pen) const;
    std::vector<std::string> verticalMoves(int from, int to) const;
    std::vector<std::string> horizontalMoves(int row, int from, int to, const Pen& pen) const;
    std::optional<std::string> rewrite(int row, int from, int last, const Pen& pen) const;
    PenChange penFor(const Cell& look) const;
    void setPen(const Cell& look);
    void placeFor(Pos at, const Cell& look);

    // Rows.
    void paintRow(int row);
    void finishRow(int row);
    void paintSpan(int row, int from, int to);
    void writeCell(int row, int col);
    int eraseCharsIfCheaper(int row, int col, int to);
    void eraseLine(int row, int col);
    int shiftGain(int row, int at, int by) const;
    void shiftChars(int row, int at, int by);
    void insertChars(int row, int col, int count);
    void deleteChars(int row, int col, int count);
    std::vector<ScrollRun> visibleScrolls(const std::vector<Scroll>& scrolls, bool toBottom) const;
    Pos lineFeedPos(int bottom) const;
    int visibleBottom(const ScrollRun& run, bool toBottom) const;
    void scrollUp(int top, int bottom, int count);

    static void keepShorter(Painter& best, const Painter& other) {
        if (other.out_.size() < best.out_.size()) best = other;
    }

    const Frame* frame_;
    const RendererOptions* options_;
    TerminalState t_;
    int visibleRows_;
    int visibleCols_;
    std::optional<Cell> commonText_;  // the look of most text on screen
    std::string out_;
};

// The visible cells of text that the terminal does not show yet: a byte each at least, where
// blanks may go many to a sequence.
int Painter::textToWrite() const {
    int count = 0;
    for (int row = 1; row <= visibleRows_; ++row)
        for (int col = 1; col <= visibleCols_; ++col)
            count += changed(row, col) && !IsBlankLook(wanted(row, col));
    return count;
}

std::optional<int> Painter::nextChange(int row, int from, int to) const {
    for (int col = from; col <= to; ++col)
        if (changed(row, col)) return col;
    return std::nullopt;
}

// What the terminal fills erased and inserted cells with: blanks in the current background.
std::optional<Cell> Painter::blankOfPen() const {
    if (!t_.pen.known || t_.pen.bg < 0) return std::nullopt;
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

// The look of most non-blank cells in the visible part of the frame.
std::optional<Cell> Painter::commonText() const {
    std::array<int, 256> count{};
    for (int row = 1; row <= visibleRows_; ++row)
        for (int col = 1; col <= visibleCols_; ++col)
            if (const Cell look = wanted(row, col); !IsBlankLook(look)) ++count[look.attr];
    const auto most = std::max_element(count.begin(), count.end());
    if (*most == 0) return std::nullopt;
    return Cell{'x', static_cast<std::uint8_t>(most - count.begin())};
}

// ---- Cursor moves ----

std::string Painter::moveTo(Pos to, const Pen& pen) const {
    return t_.cursor ? cheapestMove(*t_.cursor, to, pen) : Cup(to);
}

// A vertical move keeps the column, so any vertical move combines with any horizontal one.
std::string Painter::cheapestMove(Pos from, Pos to, const Pen& pen) const {
    if (from == to) return "";
    std::string best = Cup(to);
    for (const std::string& v : verticalMoves(from.row, to.row))
        for (const std::string& h : horizontalMoves(to.row, from.col, to.col, pen))
            if (v.size() + h.size() < best.size()) best = v + h;
    return best;
}

// LF never runs on the last row here: `to` is a visible row below `from`.
std::vector<std::string> Painter::verticalMoves(int from, int to) const {
    if (from == to) return {""};
    std::vector<std::string> moves{kCsi + Param(to) + "d"};
    const int n = std::abs(to - from);
    if (to > from) {
        moves.push_back(Csi(n, 'B'));
        if (n < 5) moves.push_back(std::string(n, '\n'));
    } else {
        moves.push_back(Csi(n, 'A'));
        if (n == 1) moves.push_back("\x1bM");
    }
    return moves;
}

std::vector<std::string> Painter::horizontalMoves(int row, int from, int to, const Pen& pen) const {
    if (from == to) return {""};
    std::vector<std::string> moves{kCsi + Param(to) + "G"};
    if (to == 1) moves.push_back("\r");
    if (to < from) {
        moves.push_back(Csi(from - to, 'D'));
        if (from - to < 5) moves.push_back(std::string(from - to, '\b'));
    } else {
        moves.push_back(Csi(to - from, 'C'));
        if (auto cells = rewrite(row, from, to - 1, pen)) moves.push_back(*cells);
    }
    if (to > 1) {
        moves.push_back("\r" + Csi(to - 1, 'C'));
        if (auto cells = rewrite(row, 1, to - 1, pen)) moves.push_back("\r" + *cells);
    }
    return moves;
}

// The bytes that write cells from..last again as they are, if they are known, already right
// and drawn with `pen`.
std::optional<std::string> Painter::rewrite(int row, int from, int last, const Pen& pen) const {
    if (last - from + 1 > kMaxRewrite) return std::nullopt;
    std::string out;
    for (int col = from; col <= last; ++col) {
        const std::optional<Cell>& cell = shown(row, col);
        if (!cell || *cell != wanted(row, col) || !Fits(pen, *cell)) return std::nullopt;
        AppendGlyph(out, cell->ch, options_->utf8);
    }
    return out;
}

// The pen change for `look`. When a blank leaves the foreground unset, the one most text uses
// comes in the same SGR: the text drawn next needs it anyway.
PenChange Painter::penFor(const Cell& look) const {
    PenChange change = ChangePen(t_.pen, look, options_->truecolor);
    if (IsBlankLook(look) && !change.sequence.empty() && change.pen.fg < 0 && commonText_) {
        const Cell text{'x',
                        static_cast<std::uint8_t>((look.attr & 0x70) | (commonText_->attr & 0x8F))};
        change = ChangePen(t_.pen, text, options_->truecolor);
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
    const std::string moveFirst = moveTo(at, t_.pen);
    const std::string moveAfter = moveTo(at, change.pen);
    out_ += moveAfter.size() < moveFirst.size() ? change.sequence + moveAfter
                                                : moveFirst + change.sequence;
    t_.pen = change.pen;
    t_.cursor = at;
}

// A hidden cursor stays where the painting ended: the next render moves on from there, and
// the cursor is placed exactly once it is shown again.
void Painter::placeCursor() {
    if (!frame_->cursorVisible) return;
    const Pos at{std::clamp(frame_->cursorRow, 1, visibleRows_),
                 std::clamp(frame_->cursorCol, 1, visibleCols_)};
    out_ += moveTo(at, t_.pen);
    t_.cursor = at;
}

void Painter::hideCursorIfHidden() {
    if (frame_->cursorVisible || t_.cursorVisible == false) return;
    out_ += "\x1b[?25l";
    t_.cursorVisible = false;
}

void Painter::showCursorIfShown() {
    if (!frame_->cursorVisible) return;
    if (t_.cursorShape != frame_->cursorShape) {
        out_ += CursorShapeSequence(frame_->cursorShape, options_->linuxConsole);
        t_.cursorShape = frame_->cursorShape;
    }
    if (t_.cursorVisible != true) out_ += "\x1b[?25h";
    t_.cursorVisible = true;
}

// ---- Rows ----

bool Painter::paintRows() {
    for (int row = 1; row <= visibleRows_; ++row) paintRow(row);
    return true;
}

// The row as it is, or after inserting (by > 0) or deleting (by < 0) characters where its text
// moved sideways; the insertion may lie a little before the first change.
void Painter::paintRow(int row) {
    const std::optional<int> first = nextChange(row, 1, visibleCols_);
    if (!first) return;
    Painter best = *this;
    best.finishRow(row);
    if (canEraseRows()) {
        for (int at = *first; at >= std::max(1, *first - kMaxShift); --at) {
            for (int by = -kMaxShift; by <= kMaxShift; ++by) {
                if (by == 0 || shiftGain(row, at, by) < kMinShiftGain) continue;
                Painter shifted = *this;
                shifted.shiftChars(row, at, by);
                shifted.finishRow(row);
                keepShorter(best, shifted);
            }
        }
    }
    *this = best;
}

// Writes the changed cells of the row, or erases its blank end with EL if that is shorter.
void Painter::finishRow(int row) {
    Painter best = *this;
    best.paintSpan(row, 1, visibleCols_);
    const Cell last = wanted(row, visibleCols_);
    if (canEraseRows() && IsBlankLook(last)) {
        int start = visibleCols_;
        while (start > 1 && wanted(row, start - 1) == last) --start;
        if (const std::optional<int> erase = nextChange(row, start, visibleCols_)) {
            Painter erased = *this;
            erased.paintSpan(row, 1, *erase - 1);
            erased.eraseLine(row, *erase);
            keepShorter(best, erased);
        }
    }
    *this = best;
}

void Painter::paintSpan(int row, int from, int to) {
    for (int col = from; col <= to; ++col) {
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
    shown(row, col) = look;
    t_.cursor = Pos{row, std::min(col + 1, t_.cols)};  // autowrap is off: the last column stays
}

// Erases a long run of blanks starting at `col` with ECH when that beats writing them,
// counting the move to the next change after it. Returns the last column erased, or 0.
int Painter::eraseCharsIfCheaper(int row, int col, int to) {
    const Cell look = wanted(row, col);
    if (!IsBlankLook(look)) return 0;
    int last = col;
    for (int c = col + 1; c <= to && wanted(row, c) == look; ++c)
        if (changed(row, c)) last = c;
    const int count = last - col + 1;
    if (count < kMinErase) return 0;

    const Pen pen = penFor(look).pen;
    const std::optional<int> next = nextChange(row, last + 1, to);
    auto moveOn = [&](int fromCol) {
        return next ? cheapestMove({row, fromCol}, {row, *next}, pen).size() : 0;
    };
    const std::size_t byWriting =
        static_cast<std::size_t>(count) + moveOn(std::min(last + 1, t_.cols));
    const std::size_t byErasing = Csi(count, 'X').size() + moveOn(col);
    if (byErasing >= byWriting) return 0;

    placeFor({row, col}, look);
    out_ += Csi(count, 'X');
    for (int c = col; c <= last; ++c) shown(row, c) = look;
    return last;
}

void Painter::eraseLine(int row, int col) {
    const Cell look = wanted(row, col);
    placeFor({row, col}, look);
    out_ += "\x1b[K";
    for (int c = col; c <= t_.cols; ++c) shown(row, c) = look;
}

// How many more cells from `at` on would be right after moving the row's text by `by`.
int Painter::shiftGain(int row, int at, int by) const {
    int gain = 0;
    for (int col = std::max(at, at + by); col <= visibleCols_ && col - by <= visibleCols_; ++col)
        gain += (shown(row, col - by) == wanted(row, col)) - (shown(row, col) == wanted(row, col));
    return gain;
}

void Painter::shiftChars(int row, int at, int by) {
    if (by > 0)
        insertChars(row, at, by);
    else
        deleteChars(row, at, -by);
}

void Painter::insertChars(int row, int col, int count) {
    out_ += moveTo({row, col}, t_.pen);
    t_.cursor = Pos{row, col};
    out_ += Csi(count, '@');
    for (int c = t_.cols; c >= col + count; --c) shown(row, c) = shown(row, c - count);
    for (int c = col; c < col + count; ++c) shown(row, c) = blankOfPen();
}

void Painter::deleteChars(int row, int col, int count) {
    out_ += moveTo({row, col}, t_.pen);
    t_.cursor = Pos{row, col};
    out_ += Csi(count, 'P');
    for (int c = col; c + count <= t_.cols; ++c) shown(row, c) = shown(row, c + count);
    for (int c = std::max(col, t_.cols - count + 1); c <= t_.cols; ++c)
        shown(row, c) = blankOfPen();
}

// ---- The whole screen ----

// Clears the screen in its most common background, for painting the rest on top.
bool Painter::clearScreen() {
    const int bg = commonBackground(1, visibleRows_);
    if (!canEraseScreen() || bg < 0) return false;
    setPen(Blank(bg));
    out_ += "\x1b[2J";
    std::fill(t_.cells.begin(), t_.cells.end(), Blank(bg));
    return true;
}

// Paints up to the first change in the blank end of the screen, then erases the rest with ED.
bool Painter::paintRowsThenEraseTail() {
    const Cell last = wanted(visibleRows_, visibleCols_);
    if (!canEraseScreen() || !IsBlankLook(last)) return false;
    Pos start{visibleRows_, visibleCols_};
    while (true) {
        Pos before =
            start.col > 1 ? Pos{start.row, start.col - 1} : Pos{start.row - 1, visibleCols_};
        if (before.row < 1 || wanted(before.row, before.col) != last) break;
        start = before;
    }
    std::optional<Pos> erase;
    for (int row = start.row; row <= visibleRows_ && !erase; ++row)
        if (auto col = nextChange(row, row == start.row ? start.col : 1, visibleCols_))
            erase = Pos{row, *col};
    if (!erase) return false;

    for (int row = 1; row < erase->row; ++row) paintRow(row);
    paintSpan(erase->row, 1, erase->col - 1);
    placeFor(*erase, last);
    out_ += "\x1b[J";
    for (std::size_t i = index(erase->row, erase->col); i < t_.cells.size(); ++i)
        t_.cells[i] = last;
    return true;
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
// SU or LF at its bottom row, a block of rows with a scroll region.
void Painter::applyScrolls(const std::vector<Scroll>& scrolls, bool toBottom) {
    bool regionSet = false;
    for (const ScrollRun& run : visibleScrolls(scrolls, toBottom)) {
        const int top = run.top;
        const int bottom = run.bottom;
        const int count = run.count;
        if (const int bg = commonBackground(bottom - count + 1, bottom); bg >= 0) setPen(Blank(bg));

        const bool whole = top == 1 && bottom == t_.rows;
        if (whole && regionSet) {
            out_ += "\x1b[r";
            regionSet = false;
            t_.cursor = Pos{1, 1};  // DECSTBM homes the cursor
        } else if (!whole) {
            out_ += kCsi + (top == 1 ? "" : std::to_string(top)) +
                    (bottom == t_.rows ? "" : ";" + std::to_string(bottom)) + "r";
            regionSet = true;
            t_.cursor = Pos{1, 1};
        }
        // The Linux console has no SU: LF at the region's bottom. Elsewhere LF when it is shorter,
        // counting the way back, as the painting often goes on where the cursor was.
        const Pos at = lineFeedPos(bottom);
        const std::string lineFeeds = moveTo(at, t_.pen) + std::string(count, '\n');
        const std::size_t back = t_.cursor ? cheapestMove(at, *t_.cursor, t_.pen).size() : 0;
        if (options_->linuxConsole || lineFeeds.size() + back < Csi(count, 'S').size()) {
            out_ += lineFeeds;
            t_.cursor = at;
        } else {
            out_ += Csi(count, 'S');
        }
        scrollUp(top, bottom, count);
    }
    if (regionSet) {
        out_ += "\x1b[r";
        t_.cursor = Pos{1, 1};
    }
}

void Painter::scrollUp(int top, int bottom, int count) {
    for (int row = top; row <= bottom; ++row)
        for (int col = 1; col <= t_.cols; ++col)
            shown(row, col) = row + count <= bottom ? shown(row + count, col) : blankOfPen();
}

}  // namespace

Renderer::Renderer(RendererOptions options) : options_(options) {
    invalidate();
}

void Renderer::setTerminalSize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == terminal_.rows && cols == terminal_.cols) return;
    terminal_.rows = rows;
    terminal_.cols = cols;
    invalidate();
}

void Renderer::invalidate() {
    const int rows = terminal_.rows;
    const int cols = terminal_.cols;
    terminal_ = TerminalState{};
    terminal_.rows = rows;
    terminal_.cols = cols;
    terminal_.cells.assign(static_cast<std::size_t>(rows * cols), std::nullopt);
}

// Tries the ways it knows to reach the frame (with or without the scrolls, clearing the
// screen first, erasing its blank end) and sends the shortest. A way is left out when the text
// it would still have to write already makes it longer than the best.
void Renderer::render(const Frame& frame, std::string& out) {
    Painter start(frame, options_, terminal_);
    start.hideCursorIfHidden();

    Painter best = start;
    best.paintRows();
    best.placeCursor();
    auto consider = [&](Painter painter, bool (Painter::*paint)()) {
        if (painter.bytes().size() + painter.textToWrite() >= best.bytes().size()) return;
        if (!(painter.*paint)()) return;
        painter.placeCursor();
        if (painter.bytes().size() < best.bytes().size()) best = std::move(painter);
    };
    consider(start, &Painter::paintRowsThenEraseTail);
    if (!frame.scrolls.empty() && start.canEraseRows()) {
        for (const bool toBottom : {false, true}) {
            if (toBottom && !start.scrollsReachBottom(frame.scrolls)) break;
            Painter scrolled = start;
            scrolled.applyScrolls(frame.scrolls, toBottom);
            consider(scrolled, &Painter::paintRows);
            consider(scrolled, &Painter::paintRowsThenEraseTail);
        }
    }
    if (Painter cleared = start; cleared.clearScreen()) consider(cleared, &Painter::paintRows);

    best.showCursorIfShown();
    best.ring(frame.bells);
    out += best.bytes();
    terminal_ = best.terminal();
}

std::string Renderer::enterSequence() const {
    return "\x1b[r\x1b[?7l\x1b[0m";  // no scroll region left by another program
}

std::string Renderer::leaveSequence(int row, int col) const {
    const Pos at{std::clamp(row, 1, terminal_.rows), std::clamp(col, 1, terminal_.cols)};
    return "\x1b[r\x1b[0m\x1b[?7h" + Cup(at) + "\x1b[?25h" +
           (options_.linuxConsole ? "\x1b[?0c" : "\x1b[0 q");
}

}  // namespace platform
