// Terminal output: turns frames into escape sequences. The renderer keeps what the terminal
// shows and at each render sends only the difference, choosing among the sequences it knows
// the ones that take the fewest bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace platform {

struct RendererOptions {
    bool truecolor = false;     // 24-bit SGR colours in the VGA values, else the 16 SGR colours
    bool utf8 = true;           // glyphs in UTF-8, else '?' for what is not ASCII
    bool linuxConsole = false;  // the Linux console: its own cursor shapes, no SU
};

// The terminal's graphic rendition. A colour of -1 is the terminal's default, one we did not set.
struct Pen {
    bool known = false;  // false: anything may be set, including attributes we never use
    int fg = -1;
    int bg = -1;
    bool blink = false;
};

struct Pos {
    int row = 1;
    int col = 1;
    bool operator==(const Pos&) const = default;
};

// What the terminal shows, as far as we know, in its own coordinates.
struct TerminalState {
    int rows = 25;
    int cols = 80;
    // How each cell looks, row by row; a blank only by its background. Empty: unknown.
    std::vector<std::optional<Cell>> cells;
    std::optional<Pos> cursor;
    Pen pen;
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> cursorShape;
};

class Renderer {
  public:
    explicit Renderer(RendererOptions options);

    // What is visible; nothing is ever written outside it.
    void setTerminalSize(int rows, int cols);
    // The terminal's contents are unknown (start, after a resize or SIGCONT): the next render
    // repaints what is visible.
    void invalidate();
    // Appends the bytes that bring the terminal from what it shows now to `frame`, and
    // remembers the result. Uses frame.scrolls and frame.bells; the caller clears them. A hidden
    // cursor is left where the painting ended; a shown one stands at the frame's cursor.
    void render(const Frame& frame, std::string& out);

    // Scroll region reset, autowrap off, SGR reset: sent at start and after a stop.
    std::string enterSequence() const;
    // Scroll region reset, SGR reset, autowrap on, cursor at row/col, shown in the terminal's
    // default shape.
    std::string leaveSequence(int row, int col) const;

  private:
    RendererOptions options_;
    TerminalState terminal_;
};

}  // namespace platform
