// What the program changes in the terminal for its run, and how each change is undone: the
// termios of every descriptor on the terminal, and the modes that escape sequences set (at
// start, or later by the renderer as it draws). One record, written once at start and used by
// every end: the normal exit, an end by a signal, a stop.
#pragma once

#include <initializer_list>

#include "terminal/capabilities.h"
#include "terminal/modes.h"

namespace hosts::posix {

// Saves the termios of each terminal descriptor in `fds` (-1 and repeats are skipped) and the
// sequences for `caps`; `screenFd` (or -1) takes the enter and leave bytes. Once, before
// anything touches the terminal and before the signal handlers are installed.
void RecordTerminal(std::initializer_list<int> fds, int screenFd,
                    const terminal::Capabilities& caps);
// The sequences for `caps` from now on, in place of the ones recorded: the terminal's answers,
// however late they come, change how every end puts it back. Safe against the signal ends.
void RecordSequences(const terminal::Capabilities& caps);
// Raw mode on each recorded descriptor (what was typed before is dropped): no signal from a
// key from here on.
void EnterRawMode();
// The enter sequence.
void WriteEnterSequence();

// The normal end: the cursor to `row`, `col` (already within the terminal), every mode undone,
// then the termios as they were found once the output has gone.
void PutBackTerminal(int row, int col);
// The same with the cursor left where it stands: for an end before anything was drawn.
void PutBackTerminalInPlace();

// An end has begun: from now on nothing takes the terminal over again (a continue arriving
// during the exit must not bring raw mode back).
void MarkLeaving();
bool Leaving();

// For the signal handlers; async-signal-safe.
// The termios first (they never wait for output), then output started again where flow control
// stopped it, then a cancel of any sequence cut short and the leave sequence, waiting a
// fraction of a second at most for the terminal to take it.
void PutBackTerminalFromSignal();
// After a continue: raw mode and the enter sequence again, unless the program is leaving.
void RetakeTerminalFromSignal();

}  // namespace hosts::posix
