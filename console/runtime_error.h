// Run-time errors: how a failing service stops the program. A service never returns a failure;
// it calls RuntimeError, which does not come back to it.
#pragma once

namespace console {

// Thrown by RuntimeError: unwinds to the program's top, which reports it and ends the run.
struct RunTimeFailure {
    int number;
};

// Thrown instead while InputLine has set the error trap; InputLine catches it.
struct TrappedFailure {
    int number;
};

// Raises run-time error `number` (1 to 255).
[[noreturn]] void RuntimeError(int number);

// The error trap: while set, RuntimeError hands its number back to InputLine.
void SetErrorTrap(bool on);
bool ErrorTrapSet();

// Each service that the fake prompt calls notes where it was called from, as the first thing it
// does, so that a failure report can name the call. Pass __builtin_return_address(0) from a
// function that is not inlined.
void NoteCallSite(const void* returnAddress);
const void* LastCallSite();

}  // namespace console
