// The ways of moving the terminal's cursor along one axis, what each costs and how each is
// written. A move's cost is the length of what its writer writes, counted. Moves are weighed
// by length alone and only the one chosen is written: building every candidate would cost more
// than the painting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "terminal/render/encoding.h"

namespace terminal::render {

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

// The vertical moves from row `from` to row `to`. LF is offered only downwards, where `to` is
// a visible row below `from`, so it never scrolls.
Candidates VerticalMoves(int from, int to);
// The horizontal moves from column `from` to `to`. `rewrite` is the length of cells
// from..to-1 written again and `rewriteFromStart` of cells 1..to-1, where they may be.
Candidates HorizontalMoves(int from, int to, std::optional<std::size_t> rewrite,
                           std::optional<std::size_t> rewriteFromStart);

void WriteVertical(Encoder& out, Step step, int from, int to);
// The cells that Rewrite and ReturnRewrite write again are not written here: the caller
// writes them after this.
void WriteHorizontal(Encoder& out, Step step, int from, int to);

}  // namespace terminal::render
