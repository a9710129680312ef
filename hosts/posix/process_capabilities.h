// The capabilities of the terminal the process runs in: its environment and locale, and the
// terminfo entry of its $TERM, put through the capability rules.
#pragma once

#include "terminal/capabilities.h"

namespace platform {

// Reads the capabilities of the terminal named by $TERM, with the environment's hints
// (COLORTERM, TMUX, STY) and the locale. Once at start.
Capabilities ReadCapabilities();

// The same for a given environment: its terminal's entry is read from terminfo.
Capabilities CapabilitiesFor(const Environment& environment);

// The process's own environment and locale.
Environment ProcessEnvironment();

}  // namespace platform
