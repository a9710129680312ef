// A scripted session of the real console code, recorded as the screens it shows: one frame at
// every flush, each tagged with what led to it.
#pragma once

#include <string>
#include <vector>

#include "pc/frame.h"
#include "pc/keys.h"

namespace bench {

// What a flushed screen shows the result of.
enum class FrameKind { Start, Key, Dir, Cls, Bad, FormatStep, FormatEnd };
inline constexpr int kFrameKinds = 7;
const char* KindName(FrameKind kind);

struct ShownFrame {
    pc::Frame frame;
    FrameKind kind;
};

// One command line: the keys typed at the prompt, Enter last.
using KeyScript = std::vector<pc::Key>;

// A line of the script and the answer that the edited line gets.
struct ScriptLine {
    KeyScript keys;
    FrameKind answer;  // Dir, Cls, Bad, or FormatStep for FORMAT
};

// Keys from a small notation: plain characters, and {L} {R} {H} {E} {I} {D} {B} {X} for Left,
// Right, Home, End, Insert, Delete, Backspace and Esc; Enter is added at the end.
KeyScript Keys(const std::string& notation);

// The session of the output benchmark: start, DIR five times, CLS, a whole fake format, then
// twenty command lines typed with edits.
std::vector<ScriptLine> StandardSession();

// Runs the prompt on a recording host in a fresh temporary directory (the fake format works on
// JUNK.FIL there), the keys typed one by one, and gives back every flushed screen.
std::vector<ShownFrame> RecordSession(const std::vector<ScriptLine>& lines);

}  // namespace bench
