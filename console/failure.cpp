/*
 * Turns an error number into one of two exception types, chosen by a flag that lives as long as an
 * ErrorTrap.
 */
#include "console/failure.h"

namespace console {
namespace {

struct ErrorState {
    bool trap = false;
    const void* callSite = nullptr;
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
    // Runs during unwinding, so a handler outside the guard's scope finds the trap already off.
    State().trap = false;
}
bool ErrorTrap::isSet() {
    return State().trap;
}

void NoteCallSite(const void* returnAddress) {
    State().callSite = returnAddress;
}
const void* LastCallSite() {
    return State().callSite;
}

}  // namespace console
