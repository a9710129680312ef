#include "terminal/modes.h"

#include "terminal/sequences.h"

namespace platform {

std::vector<ModeChange> ModeChangesFor(const Capabilities& caps) {
    // DECSTBM also homes the cursor; saving the cursor around it keeps it where it stands.
    std::string wholeScreen = std::string(seq::kSaveCursor) + std::string(seq::kScrollRegionReset) +
                              std::string(seq::kRestoreCursor);
    std::vector<ModeChange> changes = {
        {"scroll region", std::string(seq::kScrollRegionReset), wholeScreen},
        {"attributes", std::string(seq::kSgrReset), std::string(seq::kSgrReset)},
        {"autowrap", std::string(seq::kAutowrapOff), std::string(seq::kAutowrapOn)},
        {"cursor shown", "", std::string(seq::kCursorShow)},
        {"cursor shape", "",
         std::string(caps.linuxConsole ? seq::kLinuxCursorDefault : seq::kCursorDefaultShape)},
    };
    if (!caps.keypadTransmit.empty() || !caps.keypadLocal.empty())
        changes.push_back({"keypad", caps.keypadTransmit, caps.keypadLocal});
    if (caps.cursorColour) {
        changes.push_back({"cursor colour", std::string(seq::kCursorColourPc),
                           std::string(seq::kCursorColourReset)});
    }
    return changes;
}

std::string EnterSequence(const Capabilities& caps) {
    std::string bytes;
    for (const ModeChange& change : ModeChangesFor(caps)) bytes += change.set;
    return bytes;
}

std::string LeaveSequence(const Capabilities& caps) {
    std::string bytes;
    for (const ModeChange& change : ModeChangesFor(caps)) bytes += change.undo;
    return bytes;
}

std::string SignalLeaveSequence(const Capabilities& caps) {
    return seq::kCan + LeaveSequence(caps);
}

}  // namespace platform
