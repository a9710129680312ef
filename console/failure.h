// Run-time errors: how a failing service stops the program. A service never returns a failure;
// it calls RuntimeError, which does not come back to it. The numbers and their messages are in
// console/messages.h.
#pragma once

#include "console/call_site.h"

namespace console {

// Thrown by RuntimeError: unwinds to the program's top, which reports it and ends the run.
struct RunTimeFailure {
    int number;
};

// Thrown instead while an ErrorTrap is set; whoever set the trap catches it.
struct TrappedFailure {
    int number;
};

// Raises run-time error `number` (1 to 255).
[[noreturn]] void RuntimeError(int number);

// The error trap, set for the lifetime of this guard: meanwhile RuntimeError hands its number
// back as a TrappedFailure. InputLine sets it while it takes a value from the typed line.
class ErrorTrap {
  public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    static bool isSet();
};

// Each service that the fake prompt calls notes where it was called from, as the first thing it
// does, so that a failure report can name the call.
struct NotedCall {
    Service service = Service::None;
    CallSite site;
};
void NoteCallSite(Service service, CallSite site);
NotedCall LastCallSite();

}  // namespace console
