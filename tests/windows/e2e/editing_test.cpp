// Every editing key of the line editor in the Windows edition, typed in the terminal that Wine's
// console reads: the same lines, the same screen and cursor as the Linux program's after each.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "wine_session.h"

namespace e2e {
namespace {

// What is typed: text as it is, and the names of keys (see keyBytes) after a '~'.
using Line = std::vector<std::string>;

// A lone ESC is the Esc key once nothing follows it for a while (the Linux program waits about
// 50 ms for the rest of a sequence).
constexpr auto kLoneEsc = std::chrono::milliseconds(200);

void TypeLine(Session& s, const Line& line) {
    for (const std::string& part : line) {
        if (!part.starts_with("~")) {
            s.type(part);
            continue;
        }
        s.key(part.substr(1));
        if (part == "~Esc") std::this_thread::sleep_for(kLoneEsc);
    }
}

const Line kLines[] = {
    {"abcdef", "~Left", "~Left", "~Ins", "XY", "~Enter"},              // insert mode, then Enter
    {"hello world", "~Home", "~Del", "~End", "~Backspace", "~Enter"},  // Home, Del, End, BS
    {"one two three", "~Ctrl+Left", "~Ctrl+Left", "~Ctrl+End", "~Enter"},  // words, cut
    {"one two", "~Home", "~Ctrl+Right", "~Right", "Z", "~Enter"},          // word right, overwrite
    {"erase me", "~Esc", "dir", "~Enter"},                                 // Esc erases the line
    {"a", "~Tab", "b", "~Shift+Tab", "~Up", "~F3", "~Enter"},     // Tab; keys that only beep
    {"ab", "~Ins", "~Home", "cd", "\n", "~Home", "e", "~Enter"},  // Ctrl+J ends insert mode
};

TEST(WindowsEditing, EveryKeyEditsAsOnLinux) {
    auto linux = StartAtPrompt(LinuxOptions());
    auto windows = StartAtPrompt(WindowsOptions());
    for (const Line& line : kLines) {
        TypeLine(*linux, line);
        TypeLine(*windows, line);
        EXPECT_EQ(DifferenceOnceDrawn(*linux, *windows), "")
            << "after " << line.front() << "\n"
            << windows->screenText() << "\n---- Linux\n"
            << linux->screenText();
    }
    EXPECT_EQ(windows->bells(), linux->bells());
}

}  // namespace
}  // namespace e2e
