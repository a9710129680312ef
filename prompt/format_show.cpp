#include <cmath>

#include "console/channel.h"
#include "console/services.h"
#include "console/text.h"
#include "prompt/prompt.h"
#include "prompt/texts.h"

namespace prompt {

using console::PrintEnd;
using console::Text;

namespace {
constexpr float kHeads = 619;
constexpr float kCylinders = 4;
constexpr float kWritesEvery = 4;
constexpr float kWaitPasses = 150;
constexpr int kHeadColumn = 6;
constexpr int kCylinderColumn = 20;
constexpr int kChannel = 1;
}  // namespace

void FormatShow() {
    for (std::string_view text : kFormatWarning)
        console::PrintString(Text(text), PrintEnd::NewLine);
    // The label line ended with a new line, so it stands one row above the cursor, also when
    // printing it scrolled the window.
    int row = console::CursorRow() - 1;
    for (float head = 1; head <= kHeads; head += 1) {
        for (float cylinder = 1; cylinder <= kCylinders; cylinder += 1) {
            console::Locate(row, kHeadColumn);
            console::PrintSingle(head, PrintEnd::None);
            console::Locate(row, kCylinderColumn);
            console::PrintSingle(cylinder, PrintEnd::None);
            console::PaceStep();
            DiskTouch(head);
        }
    }
    console::PaceStep();  // the last counters stay up for a step's time too
    console::PrintString(Text(""), PrintEnd::NewLine);
}

// Opens the scratch file, writes a line end into it on every fourth head or else waits in a
// counted loop, and closes it, which cuts the file and writes what the channel holds.
void DiskTouch(float value) {
    console::OpenForOutput(Text(kScratchFile), kChannel);
    if (value / kWritesEvery == std::floor(value / kWritesEvery)) {
        console::PrintToChannel(kChannel, Text(""));
    } else {
        // The pass counter is volatile so that the wait really runs.
        volatile float pass = 1;
        while (pass <= kWaitPasses) pass = pass + 1;
    }
    console::CloseChannel(kChannel);
}

}  // namespace prompt
