// The modes the program changes in the terminal for its run, each with the bytes that set it and
// the bytes that put the terminal's own state back; and the enter and leave sequences made of
// them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/capabilities.h"

namespace terminal {

// One mode of the terminal: the bytes that set it for the run (empty when the renderer sets it
// as it draws) and the bytes that put the terminal's own state back.
struct ModeChange {
    std::string_view name;
    std::string set;
    std::string undo;
};

// Every mode the run may change on a terminal with `caps`, in the order they are set and undone.
std::vector<ModeChange> ModeChangesFor(const Capabilities& caps);
// Sent at start and again after a continue.
std::string EnterSequence(const Capabilities& caps);
// Sent at every end. Leaves the cursor where it stands.
std::string LeaveSequence(const Capabilities& caps);
// Sent by an end from a signal, which may have cut a write short: CAN first, which ends any
// sequence the terminal was in the middle of, then the leave sequence.
std::string SignalLeaveSequence(const Capabilities& caps);

}  // namespace terminal
