// The least bytes a screen could cost, estimated from the screens alone. Each screen is painted
// in reading order from the best of: the terminal as it stands, the terminal after the
// screen's scrolls, and a cleared terminal. Every sequence is charged its shortest form:
// a CSI of one parameter is 3 bytes without it and 4 with a one-digit one, an SGR 4, LF CR BS
// one byte each, a rewritten unchanged cell one byte.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/replay.h"
#include "platform/glyphs.h"

namespace bench {
namespace {

using platform::Cell;
using platform::Frame;

constexpr int kShortCsi = 3;     // ESC [ final
constexpr int kSgr = 4;          // ESC [ n m
constexpr int kVisibility = 6;   // ESC [ ? 2 5 h/l
constexpr int kEraseScreen = 4;  // ESC [ 2 J
constexpr int kMaxShift = 8;     // characters inserted or deleted in a row at once
constexpr int kShift = 3;        // ESC [ @ or ESC [ P

struct Pos {
    int row = 1;
    int col = 1;
};

// A look: what a cell shows. Blanks show only their background.
bool IsBlankCode(std::uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255;
}
Cell LookOf(const Cell& c) {
    return IsBlankCode(c.ch) ? Cell{' ', static_cast<std::uint8_t>(c.attr & 0x70)} : c;
}
bool IsBlank(const Cell& look) {
    return look.ch == ' ';
}
int GlyphBytes(std::uint8_t ch) {
    std::string out;
    platform::AppendGlyph(out, ch, true);
    return static_cast<int>(out.size());
}
int Digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}
// ESC [ n final with the parameter left out when it is 1.
int Csi(int n) {
    return n == 1 ? kShortCsi : kShortCsi + Digits(n);
}

using Screen = std::vector<std::optional<Cell>>;

// The pen as far as it matters: the attribute of text cells, or the background alone.
struct Pen {
    int attr = -1;  // -1 unknown
};

struct State {
    Screen shown;
    std::optional<Pos> cursor;
    Pen pen;
    std::optional<bool> visible;
};

int VerticalMove(int from, int to) {
    if (from == to) return 0;
    if (to > from) return std::min(to - from, Csi(to - from));
    return to == from - 1 ? 2 : Csi(from - to);  // ESC M, or CUU
}

int HorizontalMove(int from, int to) {
    if (from == to) return 0;
    if (to == 1) return 1;  // CR
    const int direct =
        to < from ? std::min(from - to, Csi(from - to)) : std::min(to - from, Csi(to - from));
    return std::min({direct, Csi(to), 1 + std::min(to - 1, Csi(to - 1))});
}

int Move(std::optional<Pos> from, Pos to) {
    const int cup =
        kShortCsi + (to.row == 1 ? 0 : Digits(to.row)) + (to.col == 1 ? 0 : 1 + Digits(to.col));
    if (!from) return cup;
    return std::min(cup, VerticalMove(from->row, to.row) + HorizontalMove(from->col, to.col));
}

// Whether writing `look` needs an attribute change from `pen`.
bool NeedsPen(const Pen& pen, const Cell& look) {
    if (pen.attr < 0) return true;
    if (IsBlank(look)) return ((pen.attr >> 4) & 7) != ((look.attr >> 4) & 7);
    return pen.attr != look.attr;
}

class Painter {
  public:
    Painter(const Frame& frame, const State& state) : f_(&frame), s_(state), cost_(0) {}

    int cost() const { return cost_; }
    const State& state() const { return s_; }

    void charge(int bytes) { cost_ += bytes; }
    // The row scrolled in is blank in the pen's background (back colour erase).
    void scroll(int top, int bottom) {
        charge(1);  // one LF at the bottom of a region
        std::optional<Cell> blank;
        if (s_.pen.attr >= 0) blank = Cell{' ', static_cast<std::uint8_t>(s_.pen.attr & 0x70)};
        for (int row = top; row <= bottom; ++row)
            for (int col = 1; col <= f_->width; ++col)
                shown(row, col) = row < bottom ? shown(row + 1, col) : blank;
    }
    void clear(const Cell& blank) {
        charge(kEraseScreen);
        if (NeedsPen(s_.pen, blank)) {
            charge(kSgr);
            s_.pen.attr = blank.attr;
        }
        std::fill(s_.shown.begin(), s_.shown.end(), blank);
    }
    void paintRows() {
        for (int row = 1; row <= f_->height; ++row) paintRow(row);
    }
    void finish() {
        if (f_->cursorVisible) {
            const Pos at{f_->cursorRow, std::min(f_->cursorCol, f_->width)};
            charge(Move(s_.cursor, at));
            s_.cursor = at;
        }
        if (s_.visible != f_->cursorVisible) charge(kVisibility);
        s_.visible = f_->cursorVisible;
        charge(f_->bells);
    }

  private:
    std::optional<Cell>& shown(int row, int col) {
        return s_.shown[static_cast<std::size_t>((row - 1) * f_->width + col - 1)];
    }
    Cell wanted(int row, int col) const { return LookOf(f_->at(row, col)); }
    bool changed(int row, int col) { return shown(row, col) != wanted(row, col); }

    // The row as it is, or after one insert or delete at or a little before its first change.
    void paintRow(int row) {
        int first = 1;
        while (first <= f_->width && !changed(row, first)) ++first;
        if (first > f_->width) return;
        Painter best = *this;
        best.paintRuns(row);
        for (int at = first; at >= std::max(1, first - kMaxShift); --at) {
            for (int by = -kMaxShift; by <= kMaxShift; ++by) {
                if (by == 0) continue;
                Painter shifted = *this;
                shifted.shift(row, at, by);
                shifted.paintRuns(row);
                if (shifted.cost_ < best.cost_) best = shifted;
            }
        }
        *this = best;
    }

    void shift(int row, int at, int by) {
        charge(Move(s_.cursor, {row, at}) + kShift +
               (std::abs(by) == 1 ? 0 : Digits(std::abs(by))));
        s_.cursor = Pos{row, at};
        std::vector<std::optional<Cell>> old(f_->width + 1);
        for (int col = 1; col <= f_->width; ++col) old[col] = shown(row, col);
        for (int col = at; col <= f_->width; ++col) {
            const int from = col - by;
            shown(row, col) = from >= at && from <= f_->width ? old[from] : std::nullopt;
        }
    }

    // Writes each run of changed cells; a run of blanks may be erased instead.
    void paintRuns(int row) {
        for (int col = 1; col <= f_->width;) {
            if (!changed(row, col)) {
                ++col;
                continue;
            }
            int end = col;
            while (end < f_->width && changed(row, end + 1)) ++end;
            paintRun(row, col, end);
            col = end + 1;
        }
    }

    // A run is written cell by cell, except that a stretch of blanks may be erased (ECH) and,
    // when more follows, stepped over.
    void paintRun(int row, int from, int to) {
        charge(Move(s_.cursor, {row, from}));
        for (int col = from; col <= to;) {
            const Cell look = wanted(row, col);
            int end = col;
            while (end < to && IsBlank(look) && wanted(row, end + 1) == look) ++end;
            if (NeedsPen(s_.pen, look)) {
                charge(kSgr);
                s_.pen.attr = look.attr;
            }
            const int count = end - col + 1;
            const bool last = end == to;
            const int erase = Csi(count) + (last ? 0 : HorizontalMove(col, end + 1));
            const int write = IsBlank(look) ? count : GlyphBytes(look.ch);
            const bool erased = IsBlank(look) && erase < write;
            charge(erased ? erase : write);
            for (int c = col; c <= end; ++c) shown(row, c) = wanted(row, c);
            s_.cursor = Pos{row, erased && last ? col : std::min(end + 1, f_->width)};
            col = end + 1;
        }
    }

    const Frame* f_;
    State s_;
    int cost_;
};

// The look of most blanks of the screen.
Cell CommonBlank(const Frame& frame) {
    std::array<int, 8> count{};
    for (const Cell& cell : frame.cells)
        if (IsBlankCode(cell.ch)) ++count[(cell.attr >> 4) & 7];
    const int bg = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    return Cell{' ', static_cast<std::uint8_t>(bg << 4)};
}

Painter Cheapest(const Frame& frame, const State& state) {
    std::vector<Painter> tries;
    tries.emplace_back(frame, state);
    if (!frame.scrolls.empty()) {
        Painter scrolled(frame, state);
        for (const platform::Scroll& s : frame.scrolls) scrolled.scroll(s.top, s.bottom);
        tries.push_back(scrolled);
    }
    Painter cleared(frame, state);
    cleared.clear(CommonBlank(frame));
    tries.push_back(cleared);
    for (Painter& p : tries) {
        p.paintRows();
        p.finish();
    }
    return *std::min_element(tries.begin(), tries.end(), [](const Painter& a, const Painter& b) {
        return a.cost() < b.cost();
    });
}

}  // namespace

std::vector<std::size_t> LeastBytes(const std::vector<ShownFrame>& frames) {
    std::vector<std::size_t> least;
    if (frames.empty()) return least;
    State state;
    state.shown.assign(frames.front().frame.cells.size(), std::nullopt);
    for (const ShownFrame& shown : frames) {
        Painter best = Cheapest(shown.frame, state);
        least.push_back(static_cast<std::size_t>(best.cost()));
        state = best.state();
    }
    return least;
}

}  // namespace bench
