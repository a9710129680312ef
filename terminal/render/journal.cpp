/*
 * Undoes, captures and replays painting attempts. An attempt starts at a mark, is captured by
 * outcomeSince() while its changes still stand, and is then rolled back; apply() replays the
 * winner from that same starting state.
 */
#include "terminal/render/journal.h"

#include <algorithm>

namespace terminal::render {

void Journal::setScalars(const Scalars& s) {
    t_.cursor = s.cursor;
    t_.pen = s.pen;
    t_.cursorVisible = s.cursorVisible;
    t_.cursorShape = s.cursorShape;
}

void Journal::rollback(const Mark& to) {
    // Newest first, so a cell changed twice ends with its oldest value. The dirty columns stay
    // widened.
    while (changes_.size() > to.journal) {
        t_.cells[changes_.back().first] = changes_.back().second;
        changes_.pop_back();
    }
    out_.resize(to.out);
    setScalars(to.scalars);
}

Outcome Journal::outcomeSince(const Mark& from) const {
    Outcome outcome{out_.substr(from.out), {}, scalars()};
    outcome.cells.reserve(changes_.size() - from.journal);
    for (std::size_t i = from.journal; i < changes_.size(); ++i)
        outcome.cells.emplace_back(changes_[i].first, t_.cells[changes_[i].first]);
    return outcome;
}

void Journal::apply(const Outcome& outcome) {
    out_ += outcome.bytes;
    for (const auto& [at, value] : outcome.cells) {
        const int row = static_cast<int>(at / static_cast<std::size_t>(cols_)) + 1;
        // Index 85 with 80 columns is row 2, column 6.
        const int col = static_cast<int>(at % static_cast<std::size_t>(cols_)) + 1;
        set(row, col, value);
    }
    setScalars(outcome.scalars);
}

}  // namespace terminal::render
