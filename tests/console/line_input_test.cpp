#include "console/line_input.h"

#include <gtest/gtest.h>

#include <random>

#include "console/failure.h"
#include "console/program_end.h"
#include "terminal/input/key_decoder.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_host.h"

namespace console {
namespace {

using pc::Alt;
using pc::Ctrl;
using pc::Key;
using pc::KeyName;

class LineInputTest : public ::testing::Test {
  protected:
    FakeConsole fake;
    FakeHost& host = fake.host;
    TextScreen& screen = fake.screen;

    void SetUp() override { screen.print("C:\\>", PrintEnd::None); }

    Text input() {
        Text value;
        InputLine(Text(""), value);
        return value;
    }
    std::string inputString() { return std::string(input().view()); }
    int bells() { return host.bells + screen.frame().bells; }
};

TEST_F(LineInputTest, TypedLineIsEchoedAndDelivered) {
    host.typedAhead = false;
    host.type("dir\r");
    EXPECT_EQ(inputString(), "dir");
    EXPECT_EQ(fake.row(1), "C:\\>dir");
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_FALSE(screen.frame().cursorVisible);
}

TEST_F(LineInputTest, CursorWaitsAfterThePromptAndTheText) {
    host.typedAhead = false;
    host.type("di");
    EXPECT_EQ(screen.col(), 5);
    try {
        input();
    } catch (const RunTimeFailure&) {  // the script runs out: the end of the input
    }
    EXPECT_EQ(screen.col(), 7);
}

struct ValueCase {
    const char* typed;
    const char* value;
};

class TakeValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TakeValueTest, OneValue) {
    std::optional<Text> value = TakeValue(Text(GetParam().typed));
    ASSERT_TRUE(value) << GetParam().typed;
    EXPECT_EQ(value->view(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Lines, TakeValueTest,
                         ::testing::Values(ValueCase{"  dir  ", "dir"}, ValueCase{"dir x", "dir x"},
                                           ValueCase{"   ", ""}, ValueCase{"", ""},
                                           ValueCase{"\"dir\"", "dir"},
                                           ValueCase{"  \" d i \"  ", " d i "},
                                           ValueCase{"\"a,b\"", "a,b"},
                                           ValueCase{"\"open to the end ", "open to the end "},
                                           ValueCase{"\"\"", ""}, ValueCase{"a\"b", "a\"b"}));

TEST(TakeValue, LinesWithMoreThanOneValueAreRejected) {
    for (const char* typed : {"dir,x", "dir,", ",", "\"dir\" x", "\"a\"\"b\""})
        EXPECT_FALSE(TakeValue(Text(typed))) << typed;
}

TEST_F(LineInputTest, RejectedLineAsksAgainWithoutAPrompt) {
    host.type("dir,x\rcls\r");
    EXPECT_EQ(inputString(), "cls");
    EXPECT_EQ(fake.row(1), "C:\\>dir,x");
    EXPECT_EQ(fake.row(2), "");
    EXPECT_EQ(fake.row(3), "Redo from start");
    EXPECT_EQ(fake.row(4), "cls");
    EXPECT_EQ(screen.row(), 5);
}

struct EditCase {
    const char* name;
    std::vector<Key> keys;
    const char* value;
};

Key Ch(char c) {
    return Key::character(static_cast<std::uint8_t>(c));
}
Key Named(KeyName n, std::uint8_t mods = 0) {
    return Key::named(n, mods);
}
std::vector<Key> Chars(std::string_view s) {
    std::vector<Key> keys;
    for (char c : s) keys.push_back(Ch(c));
    return keys;
}
// The keys a terminal's bytes make.
std::vector<Key> Decoded(std::string_view bytes) {
    terminal::input::KeyDecoder decoder;
    decoder.feed(bytes);
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    return keys;
}
std::vector<Key> Then(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class EditTest : public LineInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, DeliversTheEditedLine) {
    host.typedAhead = false;
    for (const Key& key : GetParam().keys) host.keys.push_back(key);
    host.keys.push_back(Ch('\r'));
    EXPECT_EQ(inputString(), GetParam().value);
    EXPECT_EQ(bells(), 0);
}

const Key kLeft = Named(KeyName::Left);
const Key kIns = Named(KeyName::Insert);

INSTANTIATE_TEST_SUITE_P(
    Keys, EditTest,
    ::testing::Values(
        EditCase{"overwrite", Then(Chars("dxr"), {kLeft, kLeft, Ch('i')}), "dir"},
        EditCase{"insert", Then(Chars("dr"), {kLeft, kIns, Ch('i')}), "dir"},
        EditCase{"left_ends_insert", Then(Chars("dr"), {kIns, kLeft, Ch('i')}), "di"},
        EditCase{"home_backspace", Then(Chars("dir"), {Named(KeyName::Home), Ch(8)}), "ir"},
        EditCase{"backspace", Then(Chars("dirt"), {Ch(8)}), "dir"},
        EditCase{"del_at_end", Then(Chars("dir"), {Named(KeyName::Delete)}), "dir"},
        EditCase{"del_under", Then(Chars("dxir"), {kLeft, kLeft, kLeft, Named(KeyName::Delete)}),
                 "dir"},
        EditCase{"left_at_start", {kLeft, Ch('d'), Ch('i'), Ch('r')}, "dir"},
        EditCase{"right_at_end_enters_blank", Then(Chars("dir"), {Named(KeyName::Right)}), "dir"},
        EditCase{"right_moves",
                 Then(Chars("dxr"), {Named(KeyName::Home), Named(KeyName::Right), Ch('i')}), "dir"},
        EditCase{"esc", Then(Chars("format"), {Ch(27), Ch('d'), Ch('i'), Ch('r')}), "dir"},
        EditCase{"ctrl_u", Then(Chars("format"), {Ch(21), Ch('c'), Ch('l'), Ch('s')}), "cls"},
        EditCase{"ctrl_end",
                 Then(Chars("dir"),
                      {Named(KeyName::Home), Named(KeyName::Right), Named(KeyName::End, Ctrl)}),
                 "d"},
        EditCase{"end", Then(Chars("di"), {Named(KeyName::Home), Named(KeyName::End), Ch('r')}),
                 "dir"},
        EditCase{"tab", Then(Chars("ab"), {Ch(9), Ch('c')}), "ab      c"},
        EditCase{"ctrl_j_nothing", Then(Chars("di"), {Ch(10), Ch('r')}), "dir"},
        EditCase{"f1_ignored", Then(Chars("di"), {Key::function(1), Ch('r')}), "dir"},
        EditCase{"control_glyphs", Chars("\x01\x04\x0f\x10\x11\x13\x16\x1a"),
                 "\x01\x04\x0f\x10\x11\x13\x16\x1a"},
        EditCase{"char_253_ignored", Then(Chars("d\xfdi"), {Ch('r')}), "dir"},
        EditCase{"char_253_as_utf8_ignored", Decoded("d\xc2\xb2ir"), "dir"},
        EditCase{"chars_252_254_typed", Chars("\xfc\xfe"), "\xfc\xfe"},
        EditCase{"chars_252_254_as_utf8_typed", Decoded("\xe2\x81\xbf\xe2\x96\xa0"), "\xfc\xfe"}),
    support::CaseName);

TEST_F(LineInputTest, WordMoves) {
    host.typedAhead = false;
    host.type("copy a.txt b");
    for (int i = 0; i < 4; ++i) host.press(KeyName::Left, Ctrl);
    for (int i = 0; i < 4; ++i) host.press(KeyName::Right, Ctrl);
    host.type("!\r");
    EXPECT_EQ(inputString(), "copy a.txt b!");
}

TEST_F(LineInputTest, WordLeftStopsOnEachWordStart) {
    host.typedAhead = false;
    host.type("copy a.txt b");
    for (char mark : {'B', 'T', 'A', 'C'}) {
        host.press(KeyName::Left, Ctrl);
        host.keys.push_back(Ch(mark));
        host.press(KeyName::Left);
    }
    host.type("\r");
    EXPECT_EQ(inputString(), "Copy A.Txt B");
}

TEST_F(LineInputTest, WordRightStopsOnEachWordStart) {
    host.typedAhead = false;
    host.type("copy a.txt b");
    host.press(KeyName::Home);
    for (char mark : {'A', 'T', 'B'}) {
        host.press(KeyName::Right, Ctrl);
        host.keys.push_back(Ch(mark));
        host.press(KeyName::Left);
    }
    host.press(KeyName::Right, Ctrl);
    host.type("!\r");
    EXPECT_EQ(inputString(), "copy A.Txt B!");
}

TEST_F(LineInputTest, BellKeysChangeNothing) {
    host.typedAhead = false;
    host.type("di");
    for (Key key : {Named(KeyName::Up), Named(KeyName::Down), Named(KeyName::PageUp),
                    Named(KeyName::PageDown), Named(KeyName::Home, Ctrl), Named(KeyName::ShiftTab),
                    Key::character('x', Alt), Key::character('1', Alt), Key::function(5, Ctrl),
                    Ch(0), Ch(7), Ch(12), Ch(30), Ch(31)})
        host.keys.push_back(key);
    host.type("r\r");
    EXPECT_EQ(inputString(), "dir");
    EXPECT_EQ(bells(), 14);
}

TEST_F(LineInputTest, InsertModeShowsTheHalfBlockAndEachLineStartsInOverwrite) {
    host.typedAhead = false;
    host.type("ab");
    host.press(KeyName::Insert);
    try {
        input();
    } catch (const RunTimeFailure&) {
    }
    EXPECT_EQ(screen.frame().cursorShape, pc::CursorShape::HalfBlock);

    host.keys.clear();
    host.type("x");
    host.press(KeyName::Insert);
    host.type("\r");
    input();
    host.type("q");
    try {
        input();
    } catch (const RunTimeFailure&) {
    }
    EXPECT_EQ(screen.frame().cursorShape, pc::CursorShape::Underline);
}

TEST_F(LineInputTest, EscBlanksTheScreenWhereTheTextStood) {
    host.typedAhead = false;
    host.type("format c:");
    host.keys.push_back(Ch(27));
    host.type("\r");
    EXPECT_EQ(inputString(), "");
    EXPECT_EQ(fake.row(1), "C:\\>");
}

TEST_F(LineInputTest, LongestLineAndTheBellBeyondIt) {
    host.typedAhead = false;
    host.type(std::string(255, 'a'));
    host.type("b\r");
    EXPECT_EQ(inputString(), std::string(255, 'a'));
    EXPECT_EQ(bells(), 1);
}

TEST_F(LineInputTest, TabThatWouldOverflowIsRefusedWhole) {
    host.type(std::string(250, 'a'));
    host.type("\t\r");
    EXPECT_EQ(inputString(), std::string(250, 'a'));
    EXPECT_EQ(bells(), 1);
}

TEST_F(LineInputTest, PastedGroupThatOverflowsIsRefusedWholeWithOneBell) {
    host.type(std::string(250, 'a'));
    host.press(KeyName::Home);  // ends the group of typed characters
    host.press(KeyName::End);
    host.type("0123456789\r");  // one group of ten: 260 places
    EXPECT_EQ(inputString(), std::string(250, 'a'));
    EXPECT_EQ(bells(), 1);
}

TEST_F(LineInputTest, PasteIsDrawnInGroupsNotPerCharacter) {
    std::string pasted(200, 'p');
    host.type(pasted + "\r");
    EXPECT_EQ(inputString(), pasted);
    EXPECT_LE(host.shows, 13);
}

TEST_F(LineInputTest, LineFillingTheRowLeavesAnEmptyRow) {
    host.typedAhead = false;
    host.type(std::string(76, 'x'));
    host.keys.push_back(Ch('\r'));
    Text value = input();
    EXPECT_EQ(value.size(), 76u);
    EXPECT_EQ(fake.row(2), "");
    EXPECT_EQ(screen.row(), 3);
}

TEST_F(LineInputTest, LongLineScrollsTheWindowAtTheBottom) {
    screen.locate(24, 1);
    screen.print("C:\\>", PrintEnd::None);
    host.typedAhead = false;
    host.type(std::string(100, 'y') + "\r");
    EXPECT_EQ(input().size(), 100u);
    EXPECT_EQ(fake.row(22), "C:\\>" + std::string(76, 'y'));
    EXPECT_EQ(fake.row(23), std::string(24, 'y'));
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 1);
}

TEST_F(LineInputTest, EditingAcrossTheRowEnd) {
    host.typedAhead = false;
    host.type(std::string(80, 'a'));                        // 76 on the first row, 4 on the second
    for (int i = 0; i < 5; ++i) host.press(KeyName::Left);  // back onto the first row
    host.type("Z");
    host.press(KeyName::Right);  // over the row end again
    host.type("Y\r");
    EXPECT_EQ(inputString(), std::string(75, 'a') + "ZaYaa");
    EXPECT_EQ(fake.row(1), "C:\\>" + std::string(75, 'a') + "Z");
    EXPECT_EQ(fake.row(2), "aYaa");
}

TEST_F(LineInputTest, LegendKey) {
    host.typedAhead = false;
    host.type("di");
    host.keys.push_back(Ch(20));
    host.type("r\r");
    EXPECT_EQ(inputString(), "dir");
    EXPECT_EQ(fake.row(25).substr(0, 9), "1       2");
}

TEST_F(LineInputTest, BreakGoesAfterTheWholeText) {
    host.typedAhead = false;
    host.type("dir");
    host.press(KeyName::Left);
    host.press(KeyName::Left);
    host.keys.push_back(Ch(3));
    host.type("more keys");
    try {
        input();
        FAIL() << "returned after a break";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.cause, EndCause::Break);
    }
    EXPECT_EQ(fake.row(1), "C:\\>dir*Break*");
    EXPECT_TRUE(host.keys.empty());
}

// A character that arrived as its UTF-8 glyph is typed and shown as that glyph, whatever its
// code; only the control bytes themselves act.
TEST_F(LineInputTest, GlyphKeysAreTypedWhateverTheirCode) {
    host.typedAhead = false;
    const std::string codes = {3, 13, 27, 11, 7, 8, 9, 10, 21, 28, 29, 20, '\xfe'};
    for (char code : codes) host.keys.push_back(Key::glyphOf(static_cast<std::uint8_t>(code)));
    host.type("\r");
    EXPECT_EQ(inputString(), codes);
    EXPECT_EQ(fake.row(1), "C:\\>" + codes);
    EXPECT_EQ(fake.row(25), "");  // the legend key's code did not toggle the legend
    EXPECT_EQ(bells(), 0);
}

TEST_F(LineInputTest, BreakByteStillBreaksAfterAGlyphOfTheSameCode) {
    host.typedAhead = false;
    host.keys.push_back(Key::glyphOf(3));
    host.keys.push_back(Ch(3));
    EXPECT_THROW(input(), ProgramEnd);
    EXPECT_EQ(fake.row(1), "C:\\>\x03*Break*");
}

TEST_F(LineInputTest, CtrlBreakKeyBreaksToo) {
    host.press(KeyName::Break);
    EXPECT_THROW(input(), ProgramEnd);
    EXPECT_EQ(fake.row(1), "C:\\>*Break*");
}

TEST_F(LineInputTest, RedirectedInputEndsOnlyAtCarriageReturn) {
    host.inputConsole = false;
    host.type("dir\r\ncls\r\n\x7f\r");
    EXPECT_EQ(inputString(), "dir");
    EXPECT_EQ(inputString(), "cls");
    EXPECT_EQ(inputString(), "\x7f");  // from a file 127 is a character
    host.type("dir\ncls\n");
    try {
        input();
        FAIL() << "expected the end of the input";
    } catch (const RunTimeFailure& failure) {
        EXPECT_EQ(failure.number, 62);
    }
}

TEST_F(LineInputTest, RedirectedOutputGetsTheTypedLine) {
    host.outputConsole = false;
    host.typedAhead = false;
    host.type("dir\r");
    EXPECT_EQ(inputString(), "dir");
    EXPECT_EQ(fake.console.output.take(), "dir\r\n");
    EXPECT_EQ(fake.row(1), "C:\\>dir");  // echoed on the screen only
    EXPECT_EQ(screen.row(), 2);
}

TEST_F(LineInputTest, BothRedirectedLeavesTheScreenAlone) {
    host.outputConsole = false;
    host.inputConsole = false;
    host.type("dir\r");
    EXPECT_EQ(inputString(), "dir");
    EXPECT_EQ(host.output + fake.console.output.take(), "dir\r\n");
    EXPECT_EQ(fake.row(1), "C:\\>");
}

// Any stream of keys: the text never exceeds 255 characters and the cursor stays on the grid.
TEST(LineInputRandom, AnyKeysKeepTheLimits) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        FakeConsole fake(round % 2 ? 80 : 12, round % 3 ? 25 : 4);
        fake.host.typedAhead = round % 2 == 0;
        for (int i = 0; i < 600; ++i) {
            int pick = static_cast<int>(random() % 10);
            Key key = pick < 6 ? Key::character(static_cast<std::uint8_t>(random() % 256))
                               : Key::named(static_cast<KeyName>(1 + random() % 16),
                                            static_cast<std::uint8_t>(random() % 8));
            if (key == Key::character(3) || key.name == KeyName::Break) continue;
            fake.host.keys.push_back(key);
        }
        for (;;) {
            Text value;
            try {
                InputLine(Text(""), value);
            } catch (const RunTimeFailure& failure) {
                ASSERT_EQ(failure.number, 62);
                break;
            }
            ASSERT_LE(value.size(), 255u);
            ASSERT_GE(fake.screen.row(), 1);
            ASSERT_LE(fake.screen.row(), fake.screen.height());
        }
    }
}

}  // namespace
}  // namespace console
