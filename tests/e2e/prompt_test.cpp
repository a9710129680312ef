// The prompt loop as a user meets it: which lines give the listing, which the bad-command
// answer, CLS, the fake format, and where the rows fall.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "prompt/texts.h"

namespace e2e {
namespace {

constexpr int kLightGrey = 7, kBlue = 1;

const std::vector<std::string> kListing(std::begin(prompt::kDirListing),
                                        std::end(prompt::kDirListing));

const std::vector<std::string> kBadCommand = {"", "Bad command or file name", ""};

void enter(Session& s, const std::string& line) {
    s.type(line);
    s.key("Enter");
}

// The whole screen of an 80x25 terminal as screenText() gives it: these rows from row 1, then
// blank rows.
std::string screenOf(std::vector<std::string> rows) {
    rows.resize(25);
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string row = rows[i];
        row.erase(row.find_last_not_of(' ') + 1);
        text += (i == 0 ? "" : "\n") + row;
    }
    return text;
}

// Waits for the screen to become want (a program on a busy machine may answer late), then
// compares.
void expectScreen(Session& s, const std::string& want) {
    s.waitUntil([&] { return s.screenText() == want; }, 5000);
    EXPECT_EQ(s.screenText(), want);
}

std::vector<std::string> after(std::string first, const std::vector<std::string>& answer) {
    std::vector<std::string> rows{std::move(first)};
    rows.insert(rows.end(), answer.begin(), answer.end());
    rows.emplace_back("C:\\>");
    return rows;
}

// The first cell of rows from..to that is not light grey on blue, as text; "" if none.
std::string firstCellNotGreyOnBlue(const Session& s, int from, int to) {
    for (int r = from; r <= to; ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const Cell cell = s.cell(r, c);
            if (cell.fg != kLightGrey || cell.bg != kBlue) {
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": fg " +
                       std::to_string(cell.fg) + " bg " + std::to_string(cell.bg);
            }
        }
    }
    return "";
}

class PromptListing : public ::testing::TestWithParam<std::string> {};

TEST_P(PromptListing, PrintsTheNineLinesAndANewPrompt) {
    Session s;
    enter(s, GetParam());
    expectScreen(s, screenOf(after("C:\\>" + GetParam(), kListing)));
    EXPECT_EQ(s.cursor().row, 11);
    EXPECT_EQ(s.cursor().col, 5);
}

// Only the first three letters count, in any case, after the leading blanks and quotes go.
INSTANTIATE_TEST_SUITE_P(Prompt, PromptListing,
                         ::testing::Values("dir", "DIR", "Dir/w", "directory", "DIRT", "   dir",
                                           "\"dir\"", "  \"dir\"  ", "dir x"));

class PromptBadCommand : public ::testing::TestWithParam<std::string> {};

TEST_P(PromptBadCommand, IsAnsweredBetweenBlankRows) {
    Session s;
    enter(s, GetParam());
    expectScreen(s, screenOf(after("C:\\>" + GetParam(), kBadCommand)));
    EXPECT_EQ(s.cursor().row, 5);
    EXPECT_EQ(s.cursor().col, 5);
    EXPECT_TRUE(s.running());  // no word leaves the loop
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptBadCommand,
                         ::testing::Values("di", "", "   ", "exit", "cd", "ver", "form", "for",
                                           " d ir", "\"\"", "\" dir\""));

TEST(PromptCls, ClearsAndPutsThePromptOnRowTwo) {
    Session s;
    enter(s, "dir");
    enter(s, "CLS");
    expectScreen(s, screenOf({"", "C:\\>"}));
    EXPECT_EQ(s.cursor().row, 2);
    EXPECT_EQ(s.cursor().col, 5);
    EXPECT_EQ(firstCellNotGreyOnBlue(s, 1, 25), "");
}

class PromptFormat : public ::testing::TestWithParam<std::string> {};

TEST_P(PromptFormat, RunsTheFakeFormatAndPromptsAgain) {
    Session s;
    enter(s, GetParam());
    ASSERT_TRUE(s.waitForText(3, "WARNING, ALL DATA ON NON-REMOVEABLE DISK")) << s.screenText();
    ASSERT_TRUE(s.waitForText(8, "C:\\>", 60000)) << s.screenText();
    s.settle();
    EXPECT_EQ(s.screenText(),
              screenOf({"C:\\>" + GetParam(), "", "WARNING, ALL DATA ON NON-REMOVEABLE DISK",
                        "DRIVE C: WILL BE LOST!", "Proceed with Format (Y/N)?  Y", "",
                        "Head: 619 Cylinder: 4", "C:\\>"}));
    EXPECT_EQ(s.cursor().row, 8);
    EXPECT_EQ(s.cursor().col, 5);
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptFormat,
                         ::testing::Values("format", "FORMAT A:", "formatted"));

struct LongLine {
    int length;     // characters typed after the prompt, beginning with "dir"
    int volumeRow;  // where " Volume in Drive C is MEMOREX AT" lands
};

class PromptLongLine : public ::testing::TestWithParam<LongLine> {};

// A line that ends before column 80 leaves one blank row before the listing; one that ends in
// column 80 puts the new row after its end cell, so two rows stay blank.
TEST_P(PromptLongLine, BlankRowsBeforeTheListing) {
    Session s;
    const std::string line = "dir" + std::string(GetParam().length - 3, 'x');
    enter(s, line);
    const int v = GetParam().volumeRow;
    s.waitForText(v + 8, "C:\\>", 5000);
    const int textRows = (4 + GetParam().length + 79) / 80;
    EXPECT_EQ(s.row(1), "C:\\>" + line.substr(0, 76));
    for (int r = textRows + 1; r < v; ++r)
        EXPECT_EQ(s.row(r), "") << "row " << r << "\n" << s.screenText();
    for (int i = 1; i < 9; ++i) EXPECT_EQ(s.row(v - 1 + i), kListing[i]) << s.screenText();
    EXPECT_EQ(s.row(v + 8), "C:\\>");
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptLongLine,
                         ::testing::Values(LongLine{75, 3}, LongLine{76, 4}, LongLine{77, 4},
                                           LongLine{155, 4}, LongLine{156, 5}));

TEST(PromptComma, AsksAgainWithoutANewPrompt) {
    Session s;
    enter(s, "dir,x");
    expectScreen(s, screenOf({"C:\\>dir,x", "", "Redo from start"}));
    EXPECT_EQ(s.cursor().row, 4);
    EXPECT_EQ(s.cursor().col, 1);

    enter(s, "dir");  // the next valid line is taken and answered
    std::vector<std::string> rows = {"C:\\>dir,x", "", "Redo from start", "dir"};
    rows.insert(rows.end(), kListing.begin(), kListing.end());
    rows.emplace_back("C:\\>");
    expectScreen(s, screenOf(rows));
}

// Two listings bring the prompt to row 21; the third scrolls the text window, never row 25.
TEST(PromptScroll, ListingNearTheBottomScrollsTheWindow) {
    Session s;
    enter(s, "dir");
    enter(s, "dir");
    ASSERT_TRUE(s.waitForText(21, "C:\\>", 5000)) << s.screenText();
    enter(s, "dir");
    std::vector<std::string> rows = {"C:\\>dir"};
    rows.insert(rows.end(), kListing.begin(), kListing.end());
    rows.emplace_back("C:\\>dir");
    rows.insert(rows.end(), kListing.begin(), kListing.end());
    rows.emplace_back("C:\\>dir");
    rows.insert(rows.end(), kListing.begin(), kListing.end());
    rows.emplace_back("C:\\>");
    rows.erase(rows.begin(), rows.begin() + 7);  // scrolled off the top
    expectScreen(s, screenOf(rows));
    EXPECT_EQ(s.cursor().row, 24);
    EXPECT_EQ(s.cursor().col, 5);
    EXPECT_EQ(s.rawRow(25), std::string(80, ' '));
    // The rows that scrolled in are blue like the rest, row 25 included.
    EXPECT_EQ(firstCellNotGreyOnBlue(s, 1, 25), "");
}

}  // namespace
}  // namespace e2e
