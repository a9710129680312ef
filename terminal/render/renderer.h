// Terminal output: turns frames into escape sequences. The renderer keeps what the terminal
// shows and at each render sends only the difference, choosing among the sequences it knows
// the ones that take the fewest bytes. Its work follows what changed: rows the frame left as
// they were last time are not examined.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/frame.h"
#include "terminal/render/journal.h"
#include "terminal/render/options.h"
#include "terminal/render/painter.h"

namespace terminal::render {

using pc::Cell;
using pc::Frame;

// The largest terminal side the renderer takes: a side beyond it is counted as this. The
// terminal's own size field holds no more than 65535.
inline constexpr int kMaxTerminalSide = 65535;

class Renderer {
  public:
    explicit Renderer(RendererOptions options);

    // What is visible; nothing is ever written outside it. Sides are taken as 1..65535.
    void setTerminalSize(int rows, int cols);
    // The terminal's contents are unknown (start, after a resize or SIGCONT): the next render
    // repaints what is visible.
    void invalidate();
    // Appends the bytes that bring the terminal from what it shows now to `frame`, and
    // remembers the result. Uses frame.scrolls and frame.bells (see kMaxBellsPerFrame); the
    // caller clears them. Of a frame that notes its writes, only the rows written since the
    // last render are compared: the caller clears that record after each render of the frame. A
    // hidden cursor is left where the painting ended; a shown one stands at the frame's cursor. On
    // std::bad_alloc nothing is appended, the terminal counts as unknown and the renderer stays
    // whole.
    void render(const Frame& frame, std::string& out);

    // The bytes of cell memory held, for the memory checks.
    std::size_t cellBytes() const;

  private:
    void fitTo(const Frame& frame);
    void markDirtyRows(const Frame& frame);
    void rememberPainted(const Frame& frame);

    RendererOptions options_;
    TerminalState terminal_;
    // The frame's visible cells as they were at the last render, and per row where the
    // terminal may differ from the frame now.
    std::vector<Cell> painted_;
    std::vector<Cell> looks_;  // how each of those cells looks: blanks by their background only
    bool paintedValid_ = false;
    std::vector<ColumnSpan> dirty_;
    std::vector<RowSummary> rows_;  // of each visible row of the frame
};

}  // namespace terminal::render
