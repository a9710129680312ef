// The capabilities of the terminal the process runs in: its environment and locale, and the
// terminfo entry of its $TERM, put through the capability rules.
#pragma once

#include "terminal/capabilities.h"

namespace hosts::posix {

// Reads the capabilities of the terminal named by $TERM, with the environment's hints
// (COLORTERM, TMUX, STY) and the locale. Once at start.
terminal::Capabilities ReadCapabilities();

// The same for a given environment: its terminal's entry is read from terminfo.
terminal::Capabilities CapabilitiesFor(const terminal::Environment& environment);

// The process's own environment and locale.
terminal::Environment ProcessEnvironment();

}  // namespace hosts::posix
