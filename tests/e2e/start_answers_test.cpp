// The talk with the terminal at start, against a far side that answers as terminals do: at
// once, late as over a slow link, split across the program's wait, never, after noise, with a
// byte 3 inside, with keys typed during the wait. Whatever it does: nothing of an answer is
// typed or shown, a break typed meanwhile waits for the first prompt, every end leaves the
// modes as they were and puts back what the terminal said, however late it said it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "tests/support/case_name.h"
#include "tests/support/escaped.h"

namespace e2e {
namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
// The far side's own settings, as they are put back.
constexpr std::string_view kUsersStyle = "\x1b[4 q";
constexpr std::string_view kUsersColour = "\x1b]12;rgb:ffff/0000/0000\a";
constexpr std::string_view kUsersEntry = "\x1b]4;1;rgb:1212/3434/5656\a";
constexpr std::string_view kOwnColour = "\x1b]112\a";

// How the blue of the screen arrives: the palette's entry 4 set to the VGA blue, the nearest
// 256-colour entry, or the 24-bit value.
enum class Blue { PaletteEntry, Cube, Rgb };

struct AnswerCase {
    const char* name;
    FarSide far;
    std::string_view firstRow;  // row 1 after "x" is typed at the first prompt
    bool styleBelieved;         // the end puts back the cursor style the far side said
    bool colourBelieved;        // and its colour
    Blue blue;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

FarSide Far(FarSide::When when, int delayMs = 0) {
    FarSide far;
    far.when = when;
    far.delayMs = delayMs;
    return far;
}

FarSide With(FarSide far, std::string before) {
    far.before = std::move(before);
    return far;
}

FarSide SplitInsideTheColour() {
    FarSide far = Far(FarSide::Split, 150);
    far.splitAt = 30;  // after DECRQSS's answer, inside OSC 12's
    return far;
}

FarSide ByteThreeInside() {
    FarSide far;
    far.insideColour = '\x03';
    return far;
}

// alacritty: black for its cursor drawn in the cell's colours, before OSC 112 and after.
FarSide NamesItsOwnColour() {
    FarSide far;
    far.cursorColour = far.ownCursorColour = "rgb:0000/0000/0000";
    return far;
}

FarSide KeepsDirectColour() {
    FarSide far;
    far.keepsDirectColour = true;
    return far;
}

const AnswerCase kAnswerCases[] = {
    {"AtOnce", Far(FarSide::AtOnce), "C:\\>x", true, true, Blue::PaletteEntry},
    // Late: the palette is not set (its answer came after the wait), but the cursor's answers
    // are believed at the end.
    {"Late150", Far(FarSide::Late, 150), "C:\\>x", true, true, Blue::Cube},
    {"Late400", Far(FarSide::Late, 400), "C:\\>x", true, true, Blue::Cube},
    {"SplitAcrossTheWait", SplitInsideTheColour(), "C:\\>x", true, true, Blue::Cube},
    {"Never", Far(FarSide::Never), "C:\\>x", false, false, Blue::Cube},
    {"AfterNoise", With(Far(FarSide::AtOnce), "\x1b[?\x1b]4;x\a\x1bP\x1b\\\xff\xfe\x1b[1;99"),
     "C:\\>x", true, true, Blue::PaletteEntry},
    // Not a colour to send back: the cursor's colour is the terminal's own at the end; the
    // style, answered apart, stands.
    {"ByteThreeInside", ByteThreeInside(), "C:\\>x", true, false, Blue::PaletteEntry},
    {"NamesItsOwnColour", NamesItsOwnColour(), "C:\\>x", true, false, Blue::PaletteEntry},
    {"KeepsDirectColour", KeepsDirectColour(), "C:\\>x", true, true, Blue::Rgb},
    // Keys typed while the answers are awaited: Ctrl+C is the break at the first prompt,
    // Ctrl+\ the editor's Right (a blank at the end of the line); neither is a signal.
    {"CtrlCDuringTheWait", With(Far(FarSide::Late, 150), "\x03"), "C:\\>*Break*", true, true,
     Blue::Cube},
    {"CtrlBackslashDuringTheWait", With(Far(FarSide::Late, 150), "\x1c"), "C:\\> x", true, true,
     Blue::Cube},
};

// What the program sent after the wait for a key at the end: the end's own sequences.
std::string AfterTheEnd(const std::string& output) {
    const std::size_t wait = output.rfind(kHitAnyKey);
    return wait == std::string::npos ? "" : output.substr(wait);
}

int BlueIndexOf(Blue blue) {
    switch (blue) {
        case Blue::PaletteEntry:
            return 4;
        case Blue::Cube:
            return 19;
        case Blue::Rgb:
            return kNoIndex;
    }
    return kNoIndex;
}

class StartAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(StartAnswers, AreNeverTypedAndArePutBackAtTheEnd) {
    const AnswerCase& c = GetParam();
    Session s({.farSide = c.far});
    const bool breaks = std::string_view(c.firstRow).ends_with("*Break*");
    if (!breaks) {
        ASSERT_TRUE(s.waitForText(1, "C:\\>")) << s.screenText();
        s.type("x");
        // Long enough for the latest answer to have come and to have been read.
        s.waitUntil([] { return false; }, c.far.delayMs + 200);
        EXPECT_EQ(s.row(1), c.firstRow) << s.screenText();
        s.key("Ctrl+c");
    }
    ASSERT_TRUE(s.waitForText(0, kHitAnyKey)) << s.screenText();
    if (breaks) s.waitUntil([] { return false; }, c.far.delayMs + 200);  // a key after the wait
    EXPECT_EQ(s.row(1), std::string(c.firstRow) + (breaks ? "" : "*Break*"));
    EXPECT_EQ(s.cell(2, 1).rawBg.index, BlueIndexOf(c.blue));
    s.type("y");
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    const std::string end = AfterTheEnd(s.output());
    const auto has = [&](std::string_view bytes) { return end.find(bytes) != std::string::npos; };
    EXPECT_EQ(has(kUsersStyle), c.styleBelieved) << support::Escaped(end);
    EXPECT_EQ(has(kUsersColour), c.colourBelieved) << support::Escaped(end);
    EXPECT_EQ(has(kOwnColour), !c.colourBelieved) << support::Escaped(end);
    // The user's palette entry: put back where the palette was set, never touched where not.
    EXPECT_EQ(has(kUsersEntry), c.blue == Blue::PaletteEntry) << support::Escaped(end);
    EXPECT_EQ(has("\x1b]104"), c.blue == Blue::PaletteEntry) << support::Escaped(end);
}

INSTANTIATE_TEST_SUITE_P(FarSides, StartAnswers, ::testing::ValuesIn(kAnswerCases),
                         support::CaseName);

// Keys as a terminal and a person send them, each write a read of its own: a person's Esc and
// the next key are two writes, however fast; a terminal's Alt and its key are one. xterm's
// eight-bit Alt sends Ctrl+Alt+C as U+0083. Each bell key beeps.
struct TypedCase {
    const char* name;
    std::vector<std::string_view> writes;  // 10 ms apart
    int row;
    std::string_view text;
    int bells;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

const TypedCase kTypedCases[] = {
    {"EscThenAKeyAtOnce", {"abc", "\x1b", "cls\r"}, 2, "C:\\>", 0},
    {"AltAndAKeyInOneWrite",
     {"\x1b"
      "d",
      "ir"},
     1,
     "C:\\>ir",
     1},
    {"CtrlAltCAsC1", {"dir", "\xc2\x83"}, 1, "C:\\>dir*Break*", 0},
    {"ThreeBellKeysInOneWrite", {"\x1b[A\x1b[A\x1b[A"}, 1, "C:\\>", 3},
};

class StartTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(StartTyped, KeysAreReadAsTheyWereMeant) {
    const TypedCase& c = GetParam();
    Session s;
    ASSERT_TRUE(s.waitForText(1, "C:\\>"));
    for (std::string_view write : c.writes) {
        s.send(write);
        s.waitUntil([] { return false; }, 10);
    }
    s.settle();
    EXPECT_TRUE(s.waitUntil([&] { return s.row(c.row) == c.text; }, 2000)) << s.screenText();
    EXPECT_EQ(s.bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(Keys, StartTyped, ::testing::ValuesIn(kTypedCases), support::CaseName);

// Output stopped by flow control when a signal ends the program: the end starts it again, so
// that the reset arrives.
TEST(StartFlowControl, AnEndStartsStoppedOutputAgainForTheReset) {
    Session s;
    ASSERT_TRUE(s.waitForText(1, "C:\\>"));
    const std::size_t before = s.output().size();
    s.stopOutput();
    s.signal(SIGTERM);
    const int status = s.waitExit(3000);
    s.startOutput();
    s.settle();
    EXPECT_EQ(status, 128 + SIGTERM);
    const std::string end = s.output().substr(before);
    EXPECT_NE(end.find("\x1b[?7h"), std::string::npos) << support::Escaped(end);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

}  // namespace
}  // namespace e2e
