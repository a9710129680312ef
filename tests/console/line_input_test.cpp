/*
 * Drives InputLine and TakeValue with scripted keys on a fake console and checks the delivered
 * text, the screen rows, the cursor and the bells. A test queues its keys first and then reads,
 * because a read that finds no more keys fails with error 62; some tests use that failure to stop
 * in mid-line and look at the screen. The middle of the code turns the text of the edit cases into
 * key lists before the tests run, so a case that cannot be read carries its error along and fails
 * as its own test. The last test feeds random keys and checks only the limits.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "console/program_end.h"
#include "terminal/input/key_decoder.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_data.h"

namespace console {
namespace {

using pc::Alt;
using pc::Ctrl;
using pc::Key;
using pc::KeyName;

class LineInputTest : public ::testing::Test {
  protected:
    // Declared before `host` and `screen`: members are set up in this order, and both references
    // bind to parts of it.
    FakeConsole fake;
    FakeHost& host = fake.host;
    TextScreen& screen = fake.screen;

    // The prompt takes columns 1 to 4, so typed text starts at column 5 and 76 characters fill the
    // first row of 80. The row and column numbers in the tests below count on this.
    void SetUp() override { screen.print("C:\\>", PrintEnd::None); }

    // The prompt given is empty because SetUp has already printed one. A RunTimeFailure or
    // ProgramEnd from the read passes through to the test.
    Text input() {
        Text value;
        InputLine(Text(""), value);
        return value;
    }
    std::string inputString() { return std::string(input().view()); }
    // A bell may be counted in the host or in the screen's frame, so the tests compare the sum of
    // both.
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

// No carriage return is queued, so the read fails after "di" and leaves the screen as it was while
// waiting: column 5 plus two characters is 7.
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

// Blanks around an unquoted value are dropped, those inside quotes are kept, and a quote left open
// runs to the end with its last blank. A quote that is not the first character of the value is
// plain text, as in a"b.
INSTANTIATE_TEST_SUITE_P(Lines, TakeValueTest,
                         ::testing::Values(ValueCase{"  dir  ", "dir"}, ValueCase{"dir x", "dir x"},
                                           ValueCase{"   ", ""}, ValueCase{"", ""},
                                           ValueCase{"\"dir\"", "dir"},
                                           ValueCase{"  \" d i \"  ", " d i "},
                                           ValueCase{"\"a,b\"", "a,b"},
                                           ValueCase{"\"open to the end ", "open to the end "},
                                           ValueCase{"\"\"", ""}, ValueCase{"a\"b", "a\"b"}));

// A comma outside quotes makes a second value, even an empty one, and nothing but blanks may
// follow a closing quote. A doubled quote does not stand for a quote inside the value.
TEST(TakeValue, LinesWithMoreThanOneValueAreRejected) {
    for (const char* typed : {"dir,x", "dir,", ",", "\"dir\" x", "\"a\"\"b\""})
        EXPECT_FALSE(TakeValue(Text(typed))) << typed;
}

// One call reads both lines. Enter moves to row 2, which stays empty, the message takes row 3, and
// the second try starts at column 1 of row 4.
TEST_F(LineInputTest, RejectedLineAsksAgainWithoutAPrompt) {
    host.type("dir,x\rcls\r");
    EXPECT_EQ(inputString(), "cls");
    EXPECT_EQ(fake.row(1), "C:\\>dir,x");
    EXPECT_EQ(fake.row(2), "");
    EXPECT_EQ(fake.row(3), "Redo from start");
    EXPECT_EQ(fake.row(4), "cls");
    EXPECT_EQ(screen.row(), 5);
}

Key Ch(char c) {
    return Key::character(static_cast<std::uint8_t>(c));
}

// ---- The edits of tests/console/line_edits.txt, read by one harness ----
// The file's header says how a case is written.

struct EditCase {
    std::string name;
    // Without the carriage return that ends the line; the test adds it.
    std::vector<Key> keys;
    std::string value;
    // A case that does not mention bells therefore demands that none rings.
    int bells = 0;
    std::string error;  // why the case could not be read; the test fails with it
};

constexpr struct {
    std::string_view name;
    KeyName key;
} kKeyNames[] = {
    {"Left", KeyName::Left},     {"Right", KeyName::Right},       {"Up", KeyName::Up},
    {"Down", KeyName::Down},     {"Home", KeyName::Home},         {"End", KeyName::End},
    {"Ins", KeyName::Insert},    {"Del", KeyName::Delete},        {"PgUp", KeyName::PageUp},
    {"PgDn", KeyName::PageDown}, {"ShiftTab", KeyName::ShiftTab},
};
// The plus sign belongs to the prefix, so the key name ShiftTab is not taken for a Shift modifier.
constexpr struct {
    std::string_view prefix;
    std::uint8_t mod;
} kModifiers[] = {{"Shift+", pc::Shift}, {"Alt+", Alt}, {"Ctrl+", Ctrl}};

// Reads the case's words from the front of `rest`, one at a time.
class EditReader {
  public:
    // Only a view is kept: the text must outlive the reader.
    explicit EditReader(std::string_view text) : rest_(text) {}

    // Also skips the blanks in front, which quoted(), word() and repeats() do not. Call it before
    // reading a new word.
    bool atEnd() {
        while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_[0])))
            rest_.remove_prefix(1);
        return rest_.empty();
    }
    // "..." with its escapes, or nothing when `rest` does not start with a quote.
    std::optional<std::string> quoted() {
        if (rest_.empty() || rest_[0] != '"') return std::nullopt;
        std::string text;
        std::size_t at = 1;
        for (; at < rest_.size() && rest_[at] != '"'; ++at) {
            // A backslash followed by x takes the next two characters as a hex code, so \x41 gives
            // A; before another character it gives that character, which is how a quote or a
            // backslash is written.
            if (rest_[at] != '\\' || at + 1 == rest_.size()) {
                text += rest_[at];
            } else if (rest_[++at] == 'x') {
                text +=
                    static_cast<char>(std::stoi(std::string(rest_.substr(at + 1, 2)), nullptr, 16));
                // Moves to the second hex digit; the loop's own step then goes past it.
                at += 2;
            } else {
                text += rest_[at];
            }
        }
        if (at >= rest_.size()) throw std::invalid_argument("a quote is not closed");
        rest_.remove_prefix(at + 1);
        return text;
    }
    // Up to the next blank.
    std::string word() {
        // A star or a quote ends the word too, so Left*3 gives Left and leaves *3 for repeats(),
        // and bytes"..." gives bytes. Without a stop character the word runs to the end of the
        // text.
        const std::size_t end = std::min(rest_.find_first_of(" \t\n*\""), rest_.size());
        std::string text(rest_.substr(0, end));
        rest_.remove_prefix(end);
        return text;
    }
    // The count of a following *N, else 1.
    int repeats() {
        // The star must follow the key directly, since blanks are not skipped here. A count of
        // zero is allowed and gives no keys.
        if (rest_.empty() || rest_[0] != '*') return 1;
        rest_.remove_prefix(1);
        return std::stoi(word());
    }

  private:
    std::string_view rest_;
};

// Uses the program's own decoder, so a case can give the raw bytes a terminal sends; the number of
// keys need not match the number of bytes.
std::vector<Key> DecodedBytes(std::string_view bytes) {
    terminal::input::KeyDecoder decoder;
    decoder.feed(bytes);
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    return keys;
}

// The key of a word that is not quoted: ^X, or a key name or one character after modifiers.
Key KeyOfWord(std::string_view word) {
    // Flipping bit 0x40 turns an upper-case letter into its control code: ^C is 0x43 ^ 0x40 = 3. A
    // lone ^ has size 1 and stays an ordinary character.
    if (word.size() == 2 && word[0] == '^')
        return Ch(static_cast<char>(word[1] == '?' ? 127 : word[1] ^ 0x40));
    std::uint8_t mods = 0;
    // Passes over the table repeat until one strips nothing, so modifiers may come in any order:
    // Ctrl+Shift+Left loses Ctrl+ in the first pass and Shift+ in the second.
    for (bool found = true; found;) {
        found = false;
        for (const auto& modifier : kModifiers) {
            // At least one character must remain after the prefix, so Ctrl++ is the plus key with
            // Ctrl, while Ctrl+ alone ends as an unknown key.
            if (word.size() > modifier.prefix.size() && word.starts_with(modifier.prefix)) {
                mods |= modifier.mod;
                word.remove_prefix(modifier.prefix.size());
                found = true;
            }
        }
    }
    for (const auto& named : kKeyNames)
        if (word == named.name) return Key::named(named.key, mods);
    // The digit is required so that a single F falls through to the letter below.
    if (word.size() >= 2 && word[0] == 'F' && std::isdigit(static_cast<unsigned char>(word[1])))
        return Key::function(std::stoi(std::string(word.substr(1))), mods);
    if (word.size() == 1) return Key::character(static_cast<std::uint8_t>(word[0]), mods);
    throw std::invalid_argument("no key is called " + std::string(word));
}

// The keys of the next word: a quoted text, the bytes of a terminal, or one key; repeated.
std::vector<Key> NextKeys(EditReader& reader) {
    std::vector<Key> keys;
    if (std::optional<std::string> text = reader.quoted()) {
        for (char c : *text) keys.push_back(Ch(c));
    } else {
        const std::string word = reader.word();
        if (word == "bytes") {
            // The quoted text must follow the word without a blank between them.
            std::optional<std::string> bytes = reader.quoted();
            if (!bytes) throw std::invalid_argument("bytes without a quoted text");
            keys = DecodedBytes(*bytes);
        } else {
            keys.push_back(KeyOfWord(word));
        }
    }
    // The count applies to the whole word: "ab"*2 types abab.
    std::vector<Key> repeated;
    for (int n = reader.repeats(); n > 0; --n)
        repeated.insert(repeated.end(), keys.begin(), keys.end());
    return repeated;
}

// Splits at the first colon and the last =>, so quoted keys may contain either. The name is taken
// before anything can fail, so a broken case can still be told by name.
EditCase ReadEdit(std::string_view entry) {
    EditCase edit;
    const std::size_t colon = entry.find(':');
    edit.name = std::string(entry.substr(0, colon));
    try {
        if (colon == std::string_view::npos) throw std::invalid_argument("no name: before it");
        const std::size_t arrow = entry.rfind("=>");
        if (arrow == std::string_view::npos || arrow < colon) throw std::invalid_argument("no =>");
        EditReader keys(entry.substr(colon + 1, arrow - colon - 1));
        while (!keys.atEnd()) {
            std::vector<Key> next = NextKeys(keys);
            edit.keys.insert(edit.keys.end(), next.begin(), next.end());
        }
        EditReader expected(entry.substr(arrow + 2));
        // Called only to skip the blanks before the quoted line.
        expected.atEnd();
        std::optional<std::string> value = expected.quoted();
        if (!value) throw std::invalid_argument("no quoted line after =>");
        edit.value = *value;
        if (!expected.atEnd()) {
            // The order matters: word() takes "bells", then atEnd() skips the blank after it and
            // makes sure that a number follows.
            if (expected.word() != "bells" || expected.atEnd())
                throw std::invalid_argument("after the line only bells N may follow");
            edit.bells = std::stoi(expected.word());
        }
    } catch (const std::exception& error) {
        edit.error = error.what();
    }
    return edit;
}

// Every case of the file: a line that starts with a blank goes on with the case above it.
std::vector<EditCase> ReadEdits(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        // Without a final line end the last line runs to the end of the text; the same limit below
        // keeps remove_prefix within the view.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // The blank test comes first, so line[0] is not read on an empty line. Skipped lines do
        // not end a case: one may stand between a case and its continuation.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#') continue;
        if (std::isspace(static_cast<unsigned char>(line[0])) && !entries.empty())
            entries.back() += " " + std::string(line);
        else
            entries.emplace_back(line);
    }
    std::vector<EditCase> edits;
    for (const std::string& entry : entries) edits.push_back(ReadEdit(entry));
    return edits;
}

// GoogleTest finds this by the type's namespace and prints the name in its messages instead of the
// raw bytes of the case.
void PrintTo(const EditCase& edit, std::ostream* os) {
    *os << edit.name;
}

class EditTest : public LineInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, DeliversTheEditedLine) {
    ASSERT_EQ(GetParam().error, "") << "a case of tests/console/line_edits.txt cannot be read";
    host.typedAhead = false;
    for (const Key& key : GetParam().keys) host.keys.push_back(key);
    host.keys.push_back(Ch('\r'));
    EXPECT_EQ(inputString(), GetParam().value);
    EXPECT_EQ(bells(), GetParam().bells);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditTest, ::testing::ValuesIn(ReadEdits(support::kLineEdits)),
                         support::CaseName);

TEST_F(LineInputTest, InsertModeShowsTheHalfBlockAndEachLineStartsInOverwrite) {
    host.typedAhead = false;
    host.type("ab");
    host.press(KeyName::Insert);
    try {
        input();
    } catch (const RunTimeFailure&) {
    }
    EXPECT_EQ(screen.frame().cursorShape, pc::CursorShape::HalfBlock);

    // Insert mode is on when this line ends, so the underline cursor after "q" shows that the mode
    // is not carried into the next line.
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
    EXPECT_EQ(host.refused, std::vector<std::size_t>{1});  // the host hears of the refusal
}

// The tab needs more than the five places left, and none of them is filled.
TEST_F(LineInputTest, TabThatWouldOverflowIsRefusedWhole) {
    host.type(std::string(250, 'a'));
    host.type("\t\r");
    EXPECT_EQ(inputString(), std::string(250, 'a'));
    EXPECT_EQ(bells(), 1);
}

// Five of the ten characters would still fit under the limit of 255, but a group goes in whole or
// not at all.
TEST_F(LineInputTest, PastedGroupThatOverflowsIsRefusedWholeWithOneBell) {
    host.type(std::string(250, 'a'));
    host.press(KeyName::Home);  // ends the group of typed characters
    host.press(KeyName::End);
    host.type("0123456789\r");  // one group of ten: 260 places
    EXPECT_EQ(inputString(), std::string(250, 'a'));
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(host.refused, std::vector<std::size_t>{10});
}

// One update per character would make at least 200 shows.
TEST_F(LineInputTest, PasteIsDrawnInGroupsNotPerCharacter) {
    std::string pasted(200, 'p');
    host.type(pasted + "\r");
    EXPECT_EQ(inputString(), pasted);
    EXPECT_LE(host.shows, 13);
}

// The prompt and 76 characters fill all 80 columns, so the cursor has already wrapped to row 2
// when Enter moves it to row 3.
TEST_F(LineInputTest, LineFillingTheRowLeavesAnEmptyRow) {
    host.typedAhead = false;
    host.type(std::string(76, 'x'));
    host.keys.push_back(Ch('\r'));
    Text value = input();
    EXPECT_EQ(value.size(), 76u);
    EXPECT_EQ(fake.row(2), "");
    EXPECT_EQ(screen.row(), 3);
}

// The window scrolls twice, once as the text wraps after 76 characters and once at Enter, which
// takes the prompt from row 24 to row 22.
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
    // The cursor goes from place 80 back to 75, the last column of row 1. Z overwrites there,
    // Right steps over place 76, and Y overwrites 77, so the length stays 80.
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

// The cursor stands on the i when the break comes, yet *Break* is written after the r. The keys
// still waiting are dropped.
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
    // Code 13 is among them: as a glyph it is text, and only the plain carriage return queued
    // after the loop ends the line.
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

// The line feed after each carriage return does not show up in the next value. Text with line
// feeds alone never completes a line, so the last read runs out of input with error 62.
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
    // The line may be written to the host already or still wait in the console's output, so both
    // are joined before comparing.
    EXPECT_EQ(host.output + fake.console.output.take(), "dir\r\n");
    EXPECT_EQ(fake.row(1), "C:\\>");
}

// Any stream of keys: the text never exceeds 255 characters and the cursor stays on the grid.
TEST(LineInputRandom, AnyKeysKeepTheLimits) {
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // The rounds mix widths 80 and 12 with heights 25 and 4. The smallest screen has 48 cells,
        // far fewer than a line of 255 characters needs, so long lines must scroll.
        FakeConsole fake(round % 2 ? 80 : 12, round % 3 ? 25 : 4);
        fake.host.typedAhead = round % 2 == 0;
        for (int i = 0; i < 600; ++i) {
            int pick = static_cast<int>(random() % 10);
            Key key = pick < 6 ? Key::character(static_cast<std::uint8_t>(random() % 256))
                               : Key::named(static_cast<KeyName>(1 + random() % 16),
                                            static_cast<std::uint8_t>(random() % 8));
            // A break would throw ProgramEnd, which the loop below does not catch.
            if (key == Key::character(3) || key.name == KeyName::Break) continue;
            fake.host.keys.push_back(key);
        }
        // Random carriage returns split the keys into lines; reading goes on until the keys run
        // out, and error 62 is the only failure accepted.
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
