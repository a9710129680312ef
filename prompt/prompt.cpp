#include "prompt/prompt.h"

#include "console/line_input.h"
#include "console/services.h"
#include "console/text.h"
#include "prompt/texts.h"

namespace prompt {

using console::PrintEnd;
using console::Text;

void PromptLoop() {
    console::SetColor(7, 1, 1);
    console::ClearScreen();
    console::PrintString(Text(kPrompt), PrintEnd::None);
    for (;;) {
        CommandStep();
        console::PrintString(Text(kPrompt), PrintEnd::None);
    }
}

// Each test stands alone: DIR, CLS and FOR differ in their first three letters, so at most one
// answer runs for a line.
void CommandStep() {
    Text line;
    console::InputLine(Text(""), line);

    if (console::StringEquals(console::UpperCase(console::LeftPart(line, 3)), Text(kDir))) {
        for (std::string_view text : kDirListing)
            console::PrintString(Text(text), PrintEnd::NewLine);
    }
    if (console::StringEquals(console::UpperCase(console::LeftPart(line, 3)), Text(kCls))) {
        console::PrintString(Text(""), PrintEnd::NewLine);
        console::ClearScreen();
        console::PrintString(Text(""), PrintEnd::NewLine);
    }
    if (console::StringEquals(console::UpperCase(console::LeftPart(line, 6)), Text(kFormat))) {
        FormatShow();
    }
    bool bad =
        !console::StringEquals(console::UpperCase(console::LeftPart(line, 3)), Text(kDir)) &&
        !console::StringEquals(console::UpperCase(console::LeftPart(line, 3)), Text(kCls)) &&
        !console::StringEquals(console::UpperCase(console::LeftPart(line, 6)), Text(kFormat));
    if (bad) {
        console::PrintString(Text(""), PrintEnd::NewLine);
        console::PrintString(Text(kBadCommand), PrintEnd::NewLine);
        console::PrintString(Text(""), PrintEnd::NewLine);
    }
    console::ReleaseString(line);
}

}  // namespace prompt
