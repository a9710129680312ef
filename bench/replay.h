// Replaying a recorded sequence of screens through a terminal writer, counting the bytes that
// each screen costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/session.h"
#include "terminal/render/renderer.h"

namespace bench {

struct ReplayCount {
    std::size_t setup = 0;              // before the first screen
    std::vector<std::size_t> perFrame;  // bytes sent for each screen
    std::size_t teardown = 0;           // after the last one
    std::vector<std::string> bytes;     // what was sent for each screen
};

// fakecmd's renderer on an 80 x 25 terminal, by default with 16 colours and UTF-8.
ReplayCount ReplayWithRenderer(const std::vector<ShownFrame>& frames,
                               terminal::render::RendererOptions options = {});

// ncurses (TERM=xterm-256color, 16 colours in colour pairs, A_BLINK, the PC glyphs as wide
// characters, one doupdate per screen; the cursor placed on screens that show it and left
// where the update ends (leaveok) on screens that hide it; its shape through terminfo's Ss
// when it changes while shown; one beep on a screen with bells). With
// `insertDelete` the hardware line insert/delete and scrolling is allowed (idlok). With a home
// attribute, that attribute's colours become colour pair 0 (assume_default_colors), so that
// ncurses need not set them again after each update.
ReplayCount ReplayWithNcurses(const std::vector<ShownFrame>& frames, bool insertDelete,
                              std::optional<std::uint8_t> homeAttribute = std::nullopt);
// The version of the ncurses library that ReplayWithNcurses runs ("6.4").
std::string NcursesVersion();

// A lower bound on the bytes any renderer must send for each screen: the glyphs new to the
// screen, bells, and changes of the cursor's visibility and shape (lower_bound.cpp says what
// it relaxes and why it holds).
std::vector<std::size_t> LowerBound(const std::vector<ShownFrame>& frames);

}  // namespace bench
