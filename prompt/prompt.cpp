#include "prompt/prompt.h"

#include <string_view>

#include "console/line_input.h"
#include "console/services.h"
#include "console/text.h"
#include "prompt/texts.h"

namespace prompt {

using console::PrintEnd;
using console::Text;

namespace {

// The colours of the whole run: light grey on blue, and a blue border.
constexpr int kLightGrey = 7;
constexpr int kBlue = 1;

void AnswerDir() {
    for (std::string_view text : kDirListing) console::PrintString(Text(text), PrintEnd::NewLine);
}

void AnswerCls() {
    console::PrintString(Text(""), PrintEnd::NewLine);
    console::ClearScreen();
    console::PrintString(Text(""), PrintEnd::NewLine);
}

void AnswerBadCommand() {
    for (std::string_view text : kBadCommandAnswer)
        console::PrintString(Text(text), PrintEnd::NewLine);
}

// The commands: a line is one when its first letters, folded to upper case, are the word.
// Only the first letters count, so anything after them is ignored.
struct Command {
    int letters;
    std::string_view word;
    void (*answer)();
};

constexpr Command kCommands[] = {
    {3, kDir, AnswerDir},
    {3, kCls, AnswerCls},
    {6, kFormat, FormatShow},
};

bool IsCommand(const Text& line, const Command& command) {
    Text head = console::UpperCase(console::LeftPart(line, command.letters));
    return console::StringEquals(head, Text(command.word));
}

}  // namespace

void PromptLoop() {
    console::SetColor(kLightGrey, kBlue, kBlue);
    console::ClearScreen();
    for (;;) {
        console::PrintString(Text(kPrompt), PrintEnd::None);
        CommandStep();
    }
}

// DIR, CLS and FOR differ in their first three letters, so at most one command matches a line.
void CommandStep() {
    Text line;
    console::InputLine(Text(""), line);
    const Command* match = nullptr;
    for (const Command& command : kCommands) {
        if (IsCommand(line, command)) {
            match = &command;
            break;
        }
    }
    if (match != nullptr) {
        match->answer();
    } else {
        AnswerBadCommand();
    }
    console::ReleaseString(line);
}

}  // namespace prompt
