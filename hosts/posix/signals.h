// Every signal the program may receive and what it does with each, in one table. A signal that
// would end the process puts the terminal back, flushes the redirected output, closes the
// scratch file and then ends the process by that very signal; a stop puts the terminal back
// and a continue takes it over again (a stop the kernel drops takes it back at once); a resize
// is noted for the next frame. Every handler runs with all other signals blocked, 32 and 33
// included, so one end is done before the next signal is taken.
#pragma once

namespace hosts::posix {

// No file but JUNK.FIL may appear, not even the core dump of an end by a signal whose default
// writes one, nor of a fault before the handlers are in place: the core limit becomes 0, unless
// the kernel hands cores to a program instead of writing them as files. First of all.
void KeepCoresOutOfTheDirectory();

// Installs the handlers of the table. After RecordTerminal, whose record they use.
void InstallSignalHandlers();

// Set by the handlers; each read clears it.
bool TakeResized();
bool TakeContinued();

// A descriptor that becomes readable each time a handler sets one of those flags, for a wait to
// wake on; the waiter reads it empty before it looks at the flags. Made at the first call (not
// from a handler), before the handlers are installed; -1 when no pipe can be had, and then only
// an interrupted wait wakes.
int SignalWakeFd();

// The terminal has gone away (a read found it closed): ends the process as a hang-up from
// outside does.
[[noreturn]] void EndByHangUp();

}  // namespace hosts::posix
