// Replaying a recorded sequence of screens through a terminal writer, counting the bytes that
// each screen costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/session.h"
#include "platform/renderer.h"

namespace bench {

struct ReplayCount {
    std::size_t setup = 0;              // before the first screen
    std::vector<std::size_t> perFrame;  // bytes sent for each screen
    std::size_t teardown = 0;           // after the last one
    std::size_t cursorShapeBytes = 0;   // of perFrame, spent on the cursor's shape
    std::vector<std::string> bytes;     // what was sent for each screen
};

// fakecmd's renderer on an 80 x 25 terminal, by default with 16 colours and UTF-8.
ReplayCount ReplayWithRenderer(const std::vector<ShownFrame>& frames,
                               platform::RendererOptions options = {});

// ncurses (TERM=xterm-256color, 16 colours in colour pairs, A_BLINK, the PC glyphs as wide
// characters, cursor position and visibility per screen, one doupdate per screen). With
// `insertDelete` the hardware line insert/delete and scrolling is allowed (idlok). With a home
// attribute, that attribute's colours become colour pair 0 (assume_default_colors), so that
// ncurses need not set them again after each update.
ReplayCount ReplayWithNcurses(const std::vector<ShownFrame>& frames, bool insertDelete,
                              std::optional<std::uint8_t> homeAttribute = std::nullopt);

// An estimate of the least a renderer painting in reading order could send for each screen:
// the glyph bytes of the changed cells, the shortest cursor moves between them, the attribute
// changes, cursor visibility and bells; blank runs may be erased, rows may be shifted with
// one insert or delete, scrolls and clears cost their shortest sequence.
std::vector<std::size_t> LeastBytes(const std::vector<ShownFrame>& frames);

}  // namespace bench
