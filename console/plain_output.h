// Plain output, as a failure report, "*Break*" and the wait prompt are written: not through the
// printing rules but at a cursor of its own, which starts where the screen cursor stands. Each
// character keeps the colours already in its cell; CR goes to column 1, LF one row down, and an
// LF on the bottom row scrolls the whole screen. The screen cursor follows each line end, but
// not below the last row of the text window.
#pragma once

#include <string_view>

#include "console/text_screen.h"

namespace console {

class PlainOutput {
  public:
    // Starts at the screen cursor (in the last column when the move to the next row pends).
    void begin(const TextScreen& screen);
    void write(TextScreen& screen, std::string_view bytes);

  private:
    void down(TextScreen& screen);

    int row_ = 1;
    int col_ = 1;
};

}  // namespace console
