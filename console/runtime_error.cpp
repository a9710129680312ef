/*
 * Turns an error number into one of two exceptions, chosen by a trap flag, and keeps the last
 * noted call site for the report.
 */
#include "console/runtime_error.h"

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
    // The two types are unrelated, so a handler for one does not catch the other.
    if (State().trap) throw TrappedFailure{number};
    throw RunTimeFailure{number};
}

void SetErrorTrap(bool on) { State().trap = on; }
bool ErrorTrapSet() { return State().trap; }

void NoteCallSite(const void* returnAddress) { State().callSite = returnAddress; }
const void* LastCallSite() { return State().callSite; }

}  // namespace console
