// The Windows edition's screen against the Linux program's, cell for cell: the start, and the
// answers to DIR, CLS and a bad command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wine_session.h"

namespace e2e {
namespace {

TEST(WindowsScreen, StartsAsTheLinuxProgram) {
    auto linux = StartAtPrompt(LinuxOptions());
    auto windows = StartAtPrompt(WindowsOptions());
    EXPECT_EQ(DifferenceOnceDrawn(*linux, *windows), "") << windows->screenText();
    EXPECT_EQ(windows->cell(1, 1).bg, 1);  // blue, as the attribute asks
}

TEST(WindowsScreen, AnswersAsTheLinuxProgram) {
    auto linux = StartAtPrompt(LinuxOptions());
    auto windows = StartAtPrompt(WindowsOptions());
    for (std::string line : {"dir", "xyz", "cls", "DiR /w", "formax"}) {
        for (Session* s : {linux.get(), windows.get()}) {
            s->type(line);
            s->key("Enter");
        }
        EXPECT_EQ(DifferenceOnceDrawn(*linux, *windows), "") << "after " << line << "\n"
                                                             << windows->screenText();
    }
}

// The window made larger and then smaller again: the PC screen stands as it stood, and typing
// goes on where it was.
TEST(WindowsScreen, ShowsTheSameScreenAfterTheWindowChangesItsSize) {
    auto linux = StartAtPrompt(LinuxOptions());
    auto windows = StartAtPrompt(WindowsOptions());
    for (Session* s : {linux.get(), windows.get()}) {
        s->type("dir");
        s->key("Enter");
        s->type("ab");
    }
    windows->resize(30, 100);
    windows->resize(25, 80);
    for (Session* s : {linux.get(), windows.get()}) s->type("c");
    EXPECT_EQ(DifferenceOnceDrawn(*linux, *windows), "") << windows->screenText();
}

}  // namespace
}  // namespace e2e
