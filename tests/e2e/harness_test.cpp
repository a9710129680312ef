// The harness against small shell commands, so that its own faults do not pass for the
// program's.
#include "harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace e2e {
namespace {

// The script goes to sh as one argument, with all other options at their defaults. Its escapes are
// doubled in the C++ literals below: "\\033" reaches the shell as \033, and the shell's printf
// turns that into ESC.
Options shell(const std::string& script) {
    return Options{.argv = {"/bin/sh", "-c", script}};
}

// The messages of the gtest failures that f reports.
std::vector<std::string> failuresOf(const std::function<void()>& f) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // While the reporter lives, failures raised on this thread land in results instead of
        // failing the running test. The inner scope ends before the messages are read, so later
        // failures count as usual again.
        f();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        messages.emplace_back(results.GetTestPartResult(i).message());
    }
    return messages;
}

// Whether f reports exactly one failure, and it mentions text.
::testing::AssertionResult failsOnceWith(const std::function<void()>& f, std::string_view text) {
    const auto messages = failuresOf(f);
    // A second failure is as wrong as none, hence the exact count; the result then lists every
    // message that was caught.
    if (messages.size() == 1 && messages[0].find(text) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    auto result = ::testing::AssertionFailure() << messages.size() << " failures:";
    for (const auto& m : messages) result << "\n" << m;
    return result;
}

// A directory for the length of a scope. Declare it before a Session that works in it, so that it
// is removed only after the session has ended.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
        std::string pattern = std::filesystem::temp_directory_path() / "e2e-harness-XXXXXX";
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened reads as an empty string; ended() relies on this for a process that
// has gone.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process is gone or a zombie, allowing a moment for SIGKILL to take effect.
bool ended(pid_t pid) {
    // Up to 100 looks 10 ms apart, so about a second before the process counts as still alive.
    for (int i = 0; i < 100; ++i) {
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // The command name in the stat line stands in parentheses and may itself hold spaces or
        // parentheses, so the state letter is found from the last one: "123 (sleep) Z 1 ..."
        // matches ") Z ".
        const auto close = stat.rfind(')');
        // The npos test must come first: it covers the missing file, and compare() would throw for
        // that position.
        if (close == std::string::npos || stat.compare(close, 4, ") Z ") == 0) return true;
        usleep(10000);
    }
    return false;
}

TEST(HarnessScreen, ShowsTextAndCountsBytes) {
    // The three octal escapes are the UTF-8 bytes of ☺, which must end up in a single cell. The
    // blanks after x are sent by the program, yet row() trims them while rawRow() pads to all 80
    // columns.
    Session s(shell("printf 'ab\\342\\230\\272\\n  x  '"));
    EXPECT_EQ(s.row(1), "ab☺");
    EXPECT_EQ(s.row(2), "  x");
    EXPECT_EQ(s.rawRow(2), "  x" + std::string(77, ' '));
    EXPECT_EQ(s.cell(1, 3).glyph, "☺");
    EXPECT_EQ(s.cell(3, 1).glyph, " ");
    EXPECT_TRUE(s.screenText().starts_with("ab☺\n  x\n\n")) << s.screenText();
    EXPECT_EQ(s.output(), "ab\342\230\272\r\n  x  ");  // the pty turns \n into \r\n
    EXPECT_EQ(s.bytesReceived(), s.output().size());
}

// sgr holds the parameters between ESC [ and m; fg and bg are PC colour numbers, with -1 for the
// terminal's default.
struct ColourCase {
    const char* sgr;
    int fg, bg;
    bool blink;
};

class HarnessColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HarnessColour, MapsToPcColours) {
    const ColourCase& c = GetParam();
    Session s(shell(std::string("printf '\\033[") + c.sgr + "mX'"));
    const Cell cell = s.cell(1, 1);
    EXPECT_EQ(cell.glyph, "X");
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.blink, c.blink);
}

// PC numbers swap red and blue against the SGR digits: 31 is red, PC 4, and 44 is blue, PC 1. With
// 7 (reverse) the expected pair is already swapped, so 37 on 44 gives 1 on 7. Entry 63 (#5F5FFF)
// is exactly 10 from the PC's #5555FF in two channels and still counts; 18 (#000087) is 35 off in
// blue and does not.
INSTANTIATE_TEST_SUITE_P(
    Harness, HarnessColour,
    ::testing::Values(ColourCase{"0", -1, -1, false}, ColourCase{"37;44", 7, 1, false},
                      ColourCase{"31;43", 4, 6, false}, ColourCase{"36;45", 3, 5, false},
                      ColourCase{"93;104", 14, 9, false}, ColourCase{"90;40", 8, 0, false},
                      ColourCase{"97;101", 15, 12, false}, ColourCase{"5;32", 2, -1, true},
                      ColourCase{"38;5;12;48;5;3", 9, 6, false},
                      ColourCase{"38;2;170;85;0;48;2;85;85;255", 6, 9, false},
                      ColourCase{"38;2;170;170;170;48;2;0;0;170", 7, 1, false},
                      ColourCase{"38;2;1;2;3;48;5;200", kOtherColour, kOtherColour, false},
                      ColourCase{"7;37;44", 1, 7, false}, ColourCase{"44;39", -1, 1, false},
                      // The 256-colour entries nearest to the PC's: 19 #0000AF, 248 #A8A8A8,
                      // 130 #AF5F00, 63 #5F5FFF.
                      ColourCase{"38;5;248;48;5;19", 7, 1, false},
                      ColourCase{"38;5;130;48;5;63", 6, 9, false},
                      ColourCase{"38;5;18;48;5;250", kOtherColour, kOtherColour, false}));

// The rgb of an expected colour matters only for one sent as RGB; for palette entries and the
// default it is a filler 0 that the test does not compare.
struct RawCase {
    const char* sgr;
    RawColour fg, bg;
};

class HarnessRawColour : public ::testing::TestWithParam<RawCase> {};

TEST_P(HarnessRawColour, KeepsTheFormItArrivedIn) {
    const RawCase& c = GetParam();
    Session s(shell(std::string("printf '\\033[") + c.sgr + "mX'"));
    const Cell cell = s.cell(1, 1);
    // Compared field by field, since RawColour's own == would also compare the rgb of palette
    // entries.
    EXPECT_EQ(cell.rawFg.index, c.fg.index);
    EXPECT_EQ(cell.rawBg.index, c.bg.index);
    EXPECT_EQ(cell.rawFg.isDefault, c.fg.isDefault);
    EXPECT_EQ(cell.rawBg.isDefault, c.bg.isDefault);
    // An RGB colour by value; a palette entry's RGB is the outer terminal's own.
    if (c.fg.index == kNoIndex && !c.fg.isDefault) {
        EXPECT_EQ(cell.rawFg.rgb, c.fg.rgb);
    }
    if (c.bg.index == kNoIndex && !c.bg.isDefault) {
        EXPECT_EQ(cell.rawBg.rgb, c.bg.rgb);
    }
}

// Indexes stay in the terminal's order here: 44 is expected as 4, where Cell::bg would say 1. The
// case with 7 shows that reverse video swaps the whole colours, so the RGB background arrives as
// rawFg and index 248 as rawBg.
INSTANTIATE_TEST_SUITE_P(
    Harness, HarnessRawColour,
    ::testing::Values(RawCase{"38;5;248;48;5;19", {248, 0, false}, {19, 0, false}},
                      RawCase{"37;44", {7, 0, false}, {4, 0, false}},
                      RawCase{"38;2;170;170;170;48;2;0;0;170",
                              {kNoIndex, 0xAAAAAA, false},
                              {kNoIndex, 0x0000AA, false}},
                      RawCase{
                          "7;38;5;248;48;2;0;0;170", {kNoIndex, 0x0000AA, false}, {248, 0, false}},
                      RawCase{"0", {kNoIndex, 0, true}, {kNoIndex, 0, true}}));

struct CursorCase {
    const char* sequence;
    Cursor::Shape shape;
    bool blinking, visible;
};

class HarnessCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(HarnessCursor, FollowsShapeAndVisibility) {
    const CursorCase& c = GetParam();
    // The sleep keeps the program running while the cursor is read. The session's destructor kills
    // it, so the test does not last 30 seconds.
    Session s(shell(std::string("printf '\\033[5;7H") + c.sequence + "'; sleep 30"));
    const Cursor cursor = s.cursor();
    EXPECT_EQ(cursor.row, 5);
    EXPECT_EQ(cursor.col, 7);
    EXPECT_EQ(cursor.shape, c.shape);
    EXPECT_EQ(cursor.blinking, c.blinking);
    EXPECT_EQ(cursor.visible, c.visible);
}

// In the sequences ending in " q", 0 and an untouched cursor both mean a blinking block; of the
// others, odd numbers blink and even ones are steady. Hiding the cursor must leave its shape
// alone, as the underline case checks.
INSTANTIATE_TEST_SUITE_P(
    Harness, HarnessCursor,
    ::testing::Values(CursorCase{"", Cursor::Block, true, true},
                      CursorCase{"\\033[0 q", Cursor::Block, true, true},
                      CursorCase{"\\033[2 q", Cursor::Block, false, true},
                      CursorCase{"\\033[3 q", Cursor::Underline, true, true},
                      CursorCase{"\\033[4 q", Cursor::Underline, false, true},
                      CursorCase{"\\033[5 q", Cursor::Bar, true, true},
                      CursorCase{"\\033[3 q\\033[?25l", Cursor::Underline, true, false},
                      CursorCase{"\\033[?25l\\033[?25h", Cursor::Block, true, true}));

TEST(HarnessScreen, CountsBells) {
    // Bells are counted apart from the text and take up no cell, so the two letters stay adjacent.
    Session s(shell("printf 'a\\007\\007b\\007'"));
    EXPECT_EQ(s.bells(), 3);
    EXPECT_EQ(s.row(1), "ab");
}

TEST(HarnessScreen, AnswersTerminalQueries) {
    // The cursor position report comes back as input: ESC [ 5 ; 3 R.
    Session s(shell("stty raw -echo; printf '\\033[5;3H\\033[6n'; head -c 6 | od -An -tx1"));
    // Raw mode lets head read the six bytes without a newline, and with echo off they appear only
    // through od. The dump starts where the cursor was put, in the middle of the screen, hence row
    // 0 for any row.
    EXPECT_TRUE(s.waitForText(0, "1b 5b 35 3b 33 52")) << s.screenText();
}

TEST(HarnessScreen, KeepsTheAlternateScreenApart) {
    // What a program draws on the alternate screen is gone once it switches back.
    Session s(shell("printf 'main\\033[?1049halt\\033[?1049l'"));
    EXPECT_EQ(s.row(1), "main");
}

TEST(HarnessSettle, ReturnsWhileTheProgramIsQuietAndWaitForTextWaits) {
    // The half-second pause is far longer than the 40 ms of quiet that settle() asks for, so the
    // constructor returns with only the first word drawn.
    Session s(shell("printf early; sleep 0.5; printf ' late'"));
    EXPECT_EQ(s.row(1), "early");
    EXPECT_TRUE(s.waitForText(1, "late"));
    EXPECT_EQ(s.row(1), "early late");
}

TEST(HarnessSettle, FailsWhenTheProgramNeverGoesQuiet) {
    // The constructor has to settle within the initial 0.2 s of silence. With the usual wait for
    // first output it would run into the endless writing itself, and fail outside failsOnceWith().
    Options o = shell("sleep 0.2; while :; do printf x; sleep 0.01; done");
    o.startWaitMs = 0;
    Session s(o);
    ASSERT_TRUE(s.waitForText(1, "x"));
    // An x about every 10 ms keeps breaking the 40 ms of quiet, so the 300 ms limit is what ends
    // the call.
    EXPECT_TRUE(failsOnceWith([&] { s.settle(40, 300); }, "still writing"));
}

TEST(HarnessSettle, WaitGivesUpSoonAfterTheProgramEnds) {
    Session s(shell("printf done"));
    EXPECT_FALSE(s.waitForText(1, "never", 60000));  // returns within a second, not a minute
    EXPECT_EQ(s.waitExit(), 0);
}

TEST(HarnessInput, TypedTextAndKeysReachTheProgram) {
    Session s(shell("printf '> '; read line; printf '[%s]' \"$line\"; sleep 30"));
    s.type("hello");
    EXPECT_EQ(s.row(1), "> hello");  // echoed by the terminal
    s.key("Enter");
    // The echoed Enter moves the cursor down, so the answer appears on row 2.
    EXPECT_TRUE(s.waitForText(2, "[hello]")) << s.screenText();
}

TEST(HarnessInput, WritesKeyBytesUnchanged) {
    // "ready" is printed after stty, so the keys are sent only once the terminal is raw; before
    // that, Ctrl+c would become SIGINT instead of a byte. Raw mode also stops the \n to \r\n
    // translation, hence the explicit \r. The nine bytes are 6 for Ctrl+Left, 2 for Alt+x and 1
    // for Ctrl+c.
    Session s(shell("stty raw -echo; printf 'ready\\r\\n'; head -c 9 | od -An -tx1"));
    s.key("Ctrl+Left");
    s.key("Alt+x");
    s.key("Ctrl+c");
    EXPECT_TRUE(s.waitForText(2, "1b 5b 31 3b 35 44 1b 78 03")) << s.screenText();
}

TEST(HarnessInput, UnknownKeyNameFails) {
    Session s(shell("exit 0"));
    EXPECT_TRUE(failsOnceWith([&] { s.key("Hyper+Q"); }, "unknown key name"));
}

struct KeyCase {
    const char* name;
    const char* bytes;
};

class HarnessKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HarnessKeys, EncodeAsXterm) {
    EXPECT_EQ(keyBytes(GetParam().name), GetParam().bytes) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Harness, HarnessKeys,
    ::testing::Values(KeyCase{"Up", "\x1b[A"}, KeyCase{"End", "\x1b[F"}, KeyCase{"Del", "\x1b[3~"},
                      KeyCase{"PgDn", "\x1b[6~"}, KeyCase{"F1", "\x1bOP"},
                      KeyCase{"F5", "\x1b[15~"}, KeyCase{"F12", "\x1b[24~"}, KeyCase{"Enter", "\r"},
                      KeyCase{"Backspace", "\x7f"}, KeyCase{"Ctrl+Right", "\x1b[1;5C"},
                      KeyCase{"Ctrl+Home", "\x1b[1;5H"}, KeyCase{"Shift+F3", "\x1b[1;2R"},
                      KeyCase{"Alt+Del", "\x1b[3;3~"}, KeyCase{"Ctrl+Alt+Up", "\x1b[1;7A"},
                      KeyCase{"Shift+Tab", "\x1b[Z"}, KeyCase{"Ctrl+Break", "\x1b\x03"},
                      KeyCase{"Alt+x", "\x1bx"}, KeyCase{"Alt+X", "\x1bX"},
                      KeyCase{"Alt+Enter", "\x1b\r"}, KeyCase{"Ctrl+c", "\x03"},
                      KeyCase{"Ctrl+Z", "\x1a"}, KeyCase{"Ctrl+\\", "\x1c"},
                      KeyCase{"Ctrl+Alt+c", "\x1b\x03"}, KeyCase{"Shift+a", "A"},
                      KeyCase{"Ctrl+Enter", ""}, KeyCase{"Ctrl+1", ""}, KeyCase{"Bogus", ""}));

TEST(HarnessExit, ReportsStatusOrSignal) {
    EXPECT_EQ(Session(shell("exit 3")).waitExit(), 3);
    EXPECT_EQ(Session(shell("kill -TERM $$")).waitExit(), 128 + SIGTERM);
}

TEST(HarnessExit, SignalReachesTheProgram) {
    // exec puts sleep in the shell's place under the same pid, so the signal goes to the very
    // process whose status is checked.
    Session s(shell("printf ready; exec sleep 30"));
    EXPECT_TRUE(s.running());
    s.signal(SIGQUIT);
    EXPECT_EQ(s.waitExit(), 128 + SIGQUIT);
    EXPECT_FALSE(s.running());
}

TEST(HarnessExit, TimesOutOnAProgramThatKeepsRunning) {
    Session s(shell("printf ready; exec sleep 30"));
    EXPECT_EQ(s.waitExit(200), -1);
}

TEST(HarnessExit, HangUpSendsSighup) {
    Session s(shell("printf ready; exec sleep 30"));
    s.hangUp();
    EXPECT_EQ(s.waitExit(), 128 + SIGHUP);
}

TEST(HarnessExit, DestructorKillsTheWholeGroup) {
    // Declared outside the block so that both pids outlive the session.
    pid_t shellPid, sleepPid;
    {
        // A shell running a script starts background jobs in its own process group. Killing the
        // shell alone would leave the sleep behind, which is what this test would catch. $! prints
        // the sleep's pid, and wait keeps the shell alive until the destructor runs.
        Session s(shell("sleep 30 & echo $!; wait"));
        shellPid = s.pid();
        sleepPid = std::atoi(s.row(1).c_str());
        ASSERT_GT(sleepPid, 0) << s.screenText();
    }
    EXPECT_TRUE(ended(shellPid));
    EXPECT_TRUE(ended(sleepPid));
}

TEST(HarnessStart, FailsWithAClearMessage) {
    try {
        Session s(Options{.argv = {"/nonexistent/program"}});
        ADD_FAILURE() << "started a program that does not exist";
    } catch (const std::runtime_error& e) {
        // The message must name both the program and the system's reason.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/program"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
}

TEST(HarnessStart, WaitsForTheFirstOutput) {
    // Settling alone would return during the 0.3 s of silence, with row 1 still empty.
    Session s(shell("sleep 0.3; printf 'slow start'; sleep 30"));
    EXPECT_EQ(s.row(1), "slow start");
}

TEST(HarnessStart, FindsProgramsInPath) {
    Session s(Options{.argv = {"printf", "ok"}});
    EXPECT_EQ(s.row(1), "ok");
}

TEST(HarnessStart, RunsInAFreshDirectoryRemovedAtTheEnd) {
    std::string dir;
    {
        Session s(shell("pwd; ls -A | wc -l"));
        dir = s.dir();
        EXPECT_EQ(s.row(1), dir);
        EXPECT_EQ(s.row(2), "0");
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(HarnessStart, KeepsTheDirectoryOnRequest) {
    std::string dir;
    {
        Session s(Options{.argv = {"/bin/sh", "-c", "touch made"}, .keepDir = true});
        dir = s.dir();
    }
    EXPECT_TRUE(std::filesystem::exists(dir + "/made"));
    // With keepDir the session leaves the directory behind, so the test has to delete it.
    std::filesystem::remove_all(dir);
}

TEST(HarnessStart, RunsInAGivenDirectory) {
    Session s(Options{.argv = {"/bin/sh", "-c", "pwd"}, .cwd = "/"});
    EXPECT_EQ(s.row(1), "/");
    EXPECT_EQ(s.dir(), "/");
}

TEST(HarnessStart, SetsTheEnvironment) {
    // Both are set in this process for the child to inherit: COLORTERM must be dropped by default,
    // E2E_GONE by its bare name in env. ${NAME-unset} prints "unset" only for a variable that is
    // absent, not for an empty one. E2E_EXTRA shows that only the first = separates name and
    // value.
    setenv("COLORTERM", "truecolor", 1);
    setenv("E2E_GONE", "1", 1);
    Session s(Options{.argv = {"/bin/sh", "-c",
                               "printf '%s|%s|%s|%s|%s|%s' \"$TERM\" \"$LANG\" \"$LC_ALL\" "
                               "\"${COLORTERM-unset}\" \"$E2E_EXTRA\" \"${E2E_GONE-unset}\""},
                      .env = {"E2E_EXTRA=a=b", "E2E_GONE"}});
    // The child has its environment by now; clearing these keeps them from later tests in the same
    // process.
    unsetenv("COLORTERM");
    unsetenv("E2E_GONE");
    EXPECT_EQ(s.row(1), "xterm-256color|C.UTF-8|C.UTF-8|unset|a=b|unset");
}

TEST(HarnessStart, TerminalHasTheChosenSize) {
    Session s(Options{.rows = 30, .cols = 100, .argv = {"/bin/sh", "-c", "stty size"}});
    EXPECT_EQ(s.row(1), "30 100");
    EXPECT_EQ(s.rawRow(30).size(), 100u);
}

TEST(HarnessStart, RedirectsStdinAndStdout) {
    // Declared before the session, so that it is destroyed after it.
    TempDir dir;
    std::ofstream(dir.path + "/in.txt") << "abc\n";
    // The findings go to stderr, the one standard stream still on the terminal.
    Options o = shell(
        "[ -t 0 ] || printf 'in ' >&2; [ -t 1 ] || printf 'out ' >&2; "
        "tr a-z A-Z; printf tty >&2");
    o.cwd = dir.path;
    // One path is relative and one absolute, to cover both ways of resolving them.
    o.stdinPath = "in.txt";
    o.stdoutPath = dir.path + "/out.txt";
    Session s(o);
    // Waiting for the exit first ensures that tr has written its output before the file is read.
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.row(1), "in out tty");
    EXPECT_EQ(readFile(dir.path + "/out.txt"), "ABC\n");
}

TEST(HarnessModes, TextMatchesSttyAndSurvivesTheProgram) {
    // 200 columns keep the long stty -g line from wrapping, so that row 1 holds all of it. It is
    // printed before the modes change and must therefore equal those at the start.
    Session s(Options{.cols = 200, .argv = {"/bin/sh", "-c", "stty -g; stty raw -echo"}});
    EXPECT_EQ(s.row(1), s.modesAtStart());
    EXPECT_EQ(s.waitExit(), 0);
    // The changed modes stay readable after the program has ended.
    EXPECT_NE(s.termModes(), s.modesAtStart());
}

TEST(HarnessModes, UnchangedModesCompareEqual) {
    Session s(shell("exit 0"));
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

TEST(HarnessResize, SendsSigwinchAndResizesTheScreen) {
    // The shell runs a trap only between commands, so the loop sleeps in short steps. "ready"
    // comes after the trap is set, so the resize cannot arrive too early.
    Session s(shell("trap 'stty size' WINCH; printf ready; while :; do sleep 0.05; done"));
    ASSERT_EQ(s.row(1), "ready");
    s.resize(30, 100);
    EXPECT_TRUE(s.waitForText(0, "30 100")) << s.screenText();
    EXPECT_EQ(s.rows(), 30);
    EXPECT_EQ(s.rawRow(30).size(), 100u);
}

TEST(HarnessScreen, OutOfRangeCellFails) {
    Session s(shell("exit 0"));
    // Row 26 is one past the last, and row 0 below is one before the first; the message gives
    // columns before rows, unlike the arguments.
    EXPECT_TRUE(failsOnceWith([&] { s.cell(26, 1); }, "outside the 80x25 screen"));
    EXPECT_TRUE(failsOnceWith([&] { s.row(0); }, "outside"));
}

}  // namespace
}  // namespace e2e
