// What printing to the screen and printing to a redirected output share: how an item ends, and
// the fit rule that decides whether an item starts on a new row.
#pragma once

#include <algorithm>
#include <cstddef>

namespace console {

enum class PrintEnd { None, NewLine };

// An item longer than the cells left on the row (none when the column is width + 1) starts
// on a new row, unless it stands at column 1 already; a longer one then wraps.
constexpr bool StartsNewRow(std::size_t length, int column, int width) {
    return column != 1 && static_cast<int>(length) > std::max(0, width - column + 1);
}

}  // namespace console
