/*
 * Raises run-time errors as one of two exceptions, chosen by a flag that shares one static state
 * with the last noted call.
 */
#include "console/failure.h"

namespace console {
namespace {

struct ErrorState {
    bool trap = false;
    NotedCall call;
};

ErrorState& State() {
    static ErrorState state;
    return state;
}

}  // namespace

void RuntimeError(int number) {
    if (State().trap) throw TrappedFailure{number};
    throw RunTimeFailure{number};
}

ErrorTrap::ErrorTrap() {
    State().trap = true;
}
ErrorTrap::~ErrorTrap() {
    // Runs during unwinding too, so once the guard is gone errors are RunTimeFailure again.
    State().trap = false;
}
bool ErrorTrap::isSet() {
    return State().trap;
}

void NoteCallSite(Service service, CallSite site) {
    State().call = {service, site};
}
NotedCall LastCallSite() {
    return State().call;
}

}  // namespace console
