#include "terminal/modes.h"

#include <optional>

#include "terminal/sequences.h"

namespace terminal {
namespace {

// The cursor's style as it was found: as the terminal said, else by the capabilities' rule.
std::string CursorStyleUndo(const Capabilities& caps) {
    if (caps.found.style) {
        return std::string(seq::kCsi) + std::to_string(*caps.found.style) +
               std::string(seq::kCursorShapeIntermediate);
    }
    if (!caps.cursorStyleReset.empty()) return caps.cursorStyleReset;
    return std::string(caps.linuxConsole ? seq::kLinuxCursorDefault : seq::kCursorDefaultShape);
}

// Bytes for the terminal outside GNU screen, through its pass-through.
std::string PassedThrough(std::string_view bytes) {
    return std::string(seq::kDcs) + std::string(bytes) + std::string(seq::kSt);
}

// The cursor colour the user had: one the terminal named that is not its own default (which
// a terminal may name for a cursor of no colour, as alacritty does).
bool UsersCursorColour(const FoundAtStart& found) {
    return found.colour && found.colour != found.defaultColour;
}

// The cursor in the PC's text colour for the run, and its colour as it was found at the end:
// the user's, else the terminal's own.
std::optional<ModeChange> CursorColourChange(const Capabilities& caps) {
    const std::string set(seq::kCursorColourPc);
    if (caps.found.colour && !UsersCursorColour(caps.found)) {
        return ModeChange{"cursor colour", set, std::string(seq::kCursorColourReset)};
    }
    if (caps.found.colour) {
        return ModeChange{"cursor colour", set,
                          std::string(seq::kCursorColourSet) + *caps.found.colour + seq::kBel};
    }
    if (caps.cursorColourMlterm) {
        return ModeChange{"cursor colour", std::string(seq::kMltermCursorColourPc),
                          std::string(seq::kMltermCursorColourReset)};
    }
    if (caps.cursorColour) {
        return ModeChange{"cursor colour", set, std::string(seq::kCursorColourReset)};
    }
    if (caps.cursorColourPassThrough) {
        return ModeChange{"cursor colour", PassedThrough(set),
                          PassedThrough(seq::kCursorColourReset)};
    }
    return std::nullopt;
}

// The palette back: every entry to the terminal's own, then each to the colour the terminal said
// it had, else by its own number.
std::string PaletteUndo(const Capabilities& caps) {
    if (caps.palette != PaletteSetting::Indexed) return caps.paletteReset;
    std::string bytes = caps.paletteReset;
    for (int entry = 0; entry < kPaletteEntries; ++entry) {
        const std::optional<std::string>& colour = caps.found.palette[entry];
        bytes += colour ? std::string(seq::kPaletteEntrySet) + std::to_string(entry) + ';' + *colour
                        : std::string(seq::kPaletteEntryReset) + std::to_string(entry);
        bytes += seq::kBel;
    }
    return bytes;
}

}  // namespace

std::vector<ModeChange> ModeChangesFor(const Capabilities& caps) {
    // DECSTBM also homes the cursor; saving the cursor around it keeps it where it stands.
    std::string wholeScreen = std::string(seq::kSaveCursor) + std::string(seq::kScrollRegionReset) +
                              std::string(seq::kRestoreCursor);
    std::vector<ModeChange> changes = {
        {"scroll region", std::string(seq::kScrollRegionReset), wholeScreen},
        {"attributes", std::string(seq::kSgrReset), std::string(seq::kSgrReset)},
        {"autowrap", std::string(seq::kAutowrapOff), std::string(seq::kAutowrapOn)},
        {"cursor shown", "", std::string(seq::kCursorShow)},
        {"cursor shape", "", CursorStyleUndo(caps)},
    };
    if (!caps.keypadTransmit.empty() || !caps.keypadLocal.empty())
        changes.push_back({"keypad", caps.keypadTransmit, caps.keypadLocal});
    if (std::optional<ModeChange> colour = CursorColourChange(caps)) changes.push_back(*colour);
    if (!caps.paletteSet.empty())
        changes.push_back({"palette", caps.paletteSet, PaletteUndo(caps)});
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

}  // namespace terminal
