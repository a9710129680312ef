/*
 * Lists the cursor moves possible along one axis with their lengths, and writes the one chosen.
 * Lengths come from running the same writers on a counting encoder, so a new step needs a case in
 * its writer as well as an entry in its list. The caller picks one step per axis and passes the
 * writers the same positions it was measured with.
 */
#include "terminal/render/moves.h"

#include <cstdlib>

#include "terminal/sequences.h"

namespace terminal::render {
namespace {

std::size_t VerticalLength(Step step, int from, int to) {
    return EncodedLength([&](Encoder& out) { WriteVertical(out, step, from, to); });
}

std::size_t HorizontalLength(Step step, int from, int to) {
    return EncodedLength([&](Encoder& out) { WriteHorizontal(out, step, from, to); });
}

}  // namespace

Candidates VerticalMoves(int from, int to) {
    Candidates moves;
    // Staying is a candidate of length 0, so the list is never empty and the other axis still has
    // something to combine with.
    if (from == to) {
        moves.add(Step::Stay, 0);
        return moves;
    }
    auto add = [&](Step step) { moves.add(step, VerticalLength(step, from, to)); };
    add(Step::RowAbsolute);
    const int n = std::abs(to - from);
    if (to > from) {
        add(Step::Down);
        // Line feeds cost a byte per row, while CUD with one digit costs four with a two-byte CSI:
        // at five rows they can no longer win.
        if (n < 5) add(Step::LineFeeds);
    } else {
        add(Step::Up);
        if (n == 1) add(Step::ReverseIndex);
    }
    return moves;
}

Candidates HorizontalMoves(int from, int to, std::optional<std::size_t> rewrite,
                           std::optional<std::size_t> rewriteFromStart) {
    Candidates moves;
    if (from == to) {
        moves.add(Step::Stay, 0);
        return moves;
    }
    // The writer leaves out rewritten cells, so their length is added here. Rewrite itself writes
    // nothing and costs just those cells.
    auto add = [&](Step step, std::size_t cells = 0) {
        moves.add(step, HorizontalLength(step, from, to) + cells);
    };
    add(Step::ColumnAbsolute);
    if (to == 1) add(Step::Return);
    if (to < from) {
        add(Step::Left);
        if (from - to < 5) add(Step::Backspaces);
    } else {
        add(Step::Right);
        if (rewrite) add(Step::Rewrite, *rewrite);
    }
    // For column 1 a bare carriage return is enough, and CUF by to - 1 would be a move by zero.
    if (to > 1) {
        add(Step::ReturnRight);
        if (rewriteFromStart) add(Step::ReturnRewrite, *rewriteFromStart);
    }
    return moves;
}

void WriteVertical(Encoder& out, Step step, int from, int to) {
    switch (step) {
        case Step::RowAbsolute:
            Csi(out, to, seq::kVpaFinal);
            break;
        case Step::Down:
            Csi(out, to - from, seq::kCudFinal);
            break;
        case Step::LineFeeds:
            // The count is cast to unsigned, so `to` must lie below `from`.
            out.repeat(static_cast<std::size_t>(to - from), seq::kLineFeed);
            break;
        case Step::Up:
            Csi(out, from - to, seq::kCuuFinal);
            break;
        case Step::ReverseIndex:
            out.put(seq::kReverseIndex);
            break;
        default:
            break;
    }
}

void WriteHorizontal(Encoder& out, Step step, int from, int to) {
    switch (step) {
        case Step::ColumnAbsolute:
            Csi(out, to, seq::kChaFinal);
            break;
        case Step::Return:
        case Step::ReturnRewrite:
            out.put(seq::kCarriageReturn);
            break;
        case Step::Left:
            Csi(out, from - to, seq::kCubFinal);
            break;
        case Step::Backspaces:
            out.repeat(static_cast<std::size_t>(from - to), seq::kBackspace);
            break;
        case Step::Right:
            Csi(out, to - from, seq::kCufFinal);
            break;
        case Step::ReturnRight:
            out.put(seq::kCarriageReturn);
            // The return leaves the cursor in column 1, so column 10 is 9 further right, whatever
            // `from` was.
            Csi(out, to - 1, seq::kCufFinal);
            break;
        default:
            break;
    }
}

}  // namespace terminal::render
