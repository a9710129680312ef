/*
 * Scripts typed lines into a fake console, runs CommandStep and checks the rows it leaves on the
 * screen. Answer produces the real rows and Expected the wanted ones, both cut to 14, so that one
 * comparison covers the echo, the answer and the blank rows below. The tests print the prompt
 * themselves, before and after the step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/failure.h"
#include "prompt/prompt.h"
#include "prompt/texts.h"
#include "tests/support/fake_host.h"

namespace prompt {
namespace {

using console::FakeConsole;

const std::vector<std::string> kListing(std::begin(kDirListing), std::end(kDirListing));

// Runs one command line typed after the prompt on row 1 and gives back rows 1 to 14.
std::vector<std::string> Answer(const std::string& typed) {
    // Constructing the fake installs it as the console that CommandStep, which takes no argument,
    // works on, so it must come first.
    FakeConsole fake;
    fake.screen.print("C:\\>", console::PrintEnd::None);
    fake.host.type(typed + "\r");
    CommandStep();
    fake.screen.print("C:\\>", console::PrintEnd::None);
    std::vector<std::string> rows;
    for (int r = 1; r <= 14; ++r) rows.push_back(fake.row(r));
    return rows;
}

// Prompt line, answer and next prompt take two rows besides `lines`; resize pads with empty
// strings, which match blank rows because row() trims trailing spaces. More than 12 lines would
// push the closing prompt out.
std::vector<std::string> Expected(const std::string& typed, const std::vector<std::string>& lines) {
    std::vector<std::string> rows = {"C:\\>" + typed};
    rows.insert(rows.end(), lines.begin(), lines.end());
    rows.push_back("C:\\>");
    rows.resize(14);
    return rows;
}

class CommandTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandTest, DirListingForEveryLineStartingWithDir) {
    EXPECT_EQ(Answer(GetParam()), Expected(GetParam(), kListing));
}
INSTANTIATE_TEST_SUITE_P(Dir, CommandTest,
                         ::testing::Values("dir", "DIR", "Dir/w", "directory", "DIRT", "  dir",
                                           "\"dir\""));

class BadCommandTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadCommandTest, AnswersBadCommand) {
    EXPECT_EQ(Answer(GetParam()), Expected(GetParam(), {"", "Bad command or file name", ""}));
}
// The last literal is split because "d" is a hex digit and would otherwise be read as part of the
// \x84 escape.
INSTANTIATE_TEST_SUITE_P(Bad, BadCommandTest,
                         ::testing::Values("di", "", "form", "for", "exit", "cd", "ver", "c l s",
                                           "\x84"
                                           "dir"));

TEST(CommandStep, ClsClearsAndThePromptFollowsOnRowTwo) {
    FakeConsole fake;
    fake.screen.print("junk", console::PrintEnd::NewLine);
    fake.screen.print("C:\\>", console::PrintEnd::None);
    fake.host.type("cls\r");
    CommandStep();
    fake.screen.print("C:\\>", console::PrintEnd::None);
    // Row 2 held "C:\>cls" before the step, so a bare prompt there shows that the old line went
    // too.
    EXPECT_EQ(fake.row(1), "");
    EXPECT_EQ(fake.row(2), "C:\\>");
    EXPECT_EQ(fake.row(3), "");
}

TEST(CommandStep, LineOfSeventySixCharactersLeavesTwoRows) {
    // The prompt's 4 characters and these 76 fill all 80 columns of row 1.
    std::string typed = "dir" + std::string(73, 'x');
    std::vector<std::string> rows = Answer(typed);
    EXPECT_EQ(rows[0], "C:\\>" + typed);
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3], " Volume in Drive C is MEMOREX AT");
}

TEST(CommandStep, CommaLineIsAskedAgainBeforeAnyAnswer) {
    FakeConsole fake;
    fake.screen.print("C:\\>", console::PrintEnd::None);
    // Both lines are queued beforehand; a single CommandStep reads the second after refusing the
    // first.
    fake.host.type("dir,x\rdi\r");
    CommandStep();
    EXPECT_EQ(fake.row(3), "Redo from start");
    EXPECT_EQ(fake.row(4), "di");
    EXPECT_EQ(fake.row(6), "Bad command or file name");
}

}  // namespace
}  // namespace prompt
