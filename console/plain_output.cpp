/*
 * Puts bytes straight into screen cells from a private cursor, which begin must place before a
 * report's first write; later writes carry on where the last one stopped.
 */
#include "console/plain_output.h"

#include <algorithm>

#include "pc/control_codes.h"

namespace console {

void PlainOutput::begin(const TextScreen& screen) {
    row_ = screen.row();
    col_ = std::min(screen.col(), screen.width());
}

void PlainOutput::write(TextScreen& screen, std::string_view bytes) {
    for (char c : bytes) {
        auto code = static_cast<std::uint8_t>(c);
        if (code == pc::code::kCarriageReturn) {
            col_ = 1;
        } else if (code == pc::code::kLineFeed) {
            down(screen);
            screen.followLineEnd();
        } else {
            // Wrapping waits for the next character, so 80 characters and CR LF on 80 columns move
            // down one row, not two.
            if (col_ > screen.width()) {
                col_ = 1;
                down(screen);
            }
            screen.setCharacter(row_, col_++, code);
        }
    }
}

void PlainOutput::down(TextScreen& screen) {
    if (row_ < screen.height()) {
        ++row_;
    } else {
        screen.scrollWholeScreen();
    }
}

}  // namespace console
