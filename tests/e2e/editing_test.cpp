// The line editor through the real key decoding and screen: what a key sequence leaves on the
// row, where the cursor waits, how many bells it rang, and which answer the line then gets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

constexpr int kLightGrey = 7, kBlue = 1;
constexpr std::string_view kVolume = " Volume in Drive C is MEMOREX AT";
constexpr std::string_view kBad = "Bad command or file name";

// Plays a script: "<Name>" is a key for Session::key, "<Pause>" a pause longer than the one
// that ends an escape sequence, and every other run of bytes is typed as it stands (so escape
// sequences written out in the script arrive in one piece with the text).
void play(Session& s, std::string_view script) {
    while (!script.empty()) {
        if (script.front() == '<') {
            const auto close = script.find('>');
            const std::string_view name = script.substr(1, close - 1);
            // A lone ESC is told from a sequence by a pause; let the pause pass before going on.
            if (name != "Pause") s.key(name);
            if (name == "Esc" || name == "Pause") s.settle(200);
            script.remove_prefix(close + 1);
        } else {
            const auto open = script.find('<');
            s.type(script.substr(0, open));
            script.remove_prefix(open == std::string_view::npos ? script.size() : open);
        }
    }
}

// Waits (a bounded time) for done; a program on a busy machine may answer later than the
// harness's settling allows. The caller's expectations then report what is wrong.
template <typename F>
void await(Session& s, F done) {
    s.waitUntil(done, 5000);
}

// Waits for the cursor to stand at row, col.
void awaitCursor(Session& s, int row, int col) {
    await(s, [&] { return s.cursor().row == row && s.cursor().col == col; });
}

std::string notGreyOnBlue(const Session& s) {
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const Cell cell = s.cell(r, c);
            if (cell.fg != kLightGrey || cell.bg != kBlue) {
                return "row " + std::to_string(r) + " column " + std::to_string(c);
            }
        }
    }
    return "";
}

struct EditCase {
    const char* name;
    const char* keys;
    const char* row;  // row 1 afterwards, prompt included
    int col;          // the cursor's column on row 1
    int bells;
    bool listing;  // Enter then gives the DIR listing, else the bad-command answer
};

class EditKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeys, LeaveTheRowAndTheValue) {
    const EditCase& c = GetParam();
    Session s;
    play(s, c.keys);
    await(s, [&] { return s.row(1) == c.row && s.cursor().col == c.col && s.bells() >= c.bells; });
    s.settle();
    EXPECT_EQ(s.row(1), c.row) << s.screenText();
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.cursor().col, c.col);
    EXPECT_TRUE(s.cursor().visible);
    EXPECT_EQ(s.bells(), c.bells);
    s.key("End");
    s.key("Enter");
    await(s, [&] { return s.row(3) != ""; });
    EXPECT_EQ(s.row(1), c.row) << "Enter changed the row";
    EXPECT_EQ(s.row(2), "");
    EXPECT_EQ(s.row(3), c.listing ? kVolume : kBad) << s.screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Edit, EditKeys,
    ::testing::Values(
        EditCase{"Overwrite", "dxr<Left><Left>i", "C:\\>dir", 7, 0, true},
        EditCase{"Insert", "dr<Left><Ins>i", "C:\\>dir", 7, 0, true},
        EditCase{"LeftEndsInsert", "dr<Ins><Left>i", "C:\\>di", 7, 0, false},
        EditCase{"TypedAheadInOneRead", "dxr\x1b[D\x1b[Di", "C:\\>dir", 7, 0, true},
        EditCase{"HomeThenOverwrite", "xir<Home>d", "C:\\>dir", 6, 0, true},
        EditCase{"HomeThenEnd", "di<Home><End>r", "C:\\>dir", 8, 0, true},
        EditCase{"RightInsideMoves", "dxr<Home><Right>i", "C:\\>dir", 7, 0, true},
        EditCase{"RightAtEndEntersABlank", "di<Right>r", "C:\\>di r", 9, 0, false},
        EditCase{"TrailingBlanksDropped", "dir<Right><Right>", "C:\\>dir", 10, 0, true},
        EditCase{"LeftAtStartSilent", "<Left><Left>dir", "C:\\>dir", 8, 0, true},
        EditCase{"Backspace", "dirx<Backspace>", "C:\\>dir", 8, 0, true},
        EditCase{"BackspaceAtStartDeletesUnder", "dir<Home><Backspace>", "C:\\>ir", 5, 0, false},
        EditCase{"BackspaceOnEmptySilent", "<Backspace>dir", "C:\\>dir", 8, 0, true},
        EditCase{"Del", "dxir<Home><Right><Del>", "C:\\>dir", 6, 0, true},
        EditCase{"DelAtEndSilent", "dir<Del>", "C:\\>dir", 8, 0, true},
        EditCase{"EscErases", "format c:<Esc>dir", "C:\\>dir", 8, 0, true},
        EditCase{"EscLeavesBlanks", "format c:<Esc>", "C:\\>", 5, 0, false},
        EditCase{"CtrlEndErasesToTheEnd", "dir<Home><Right><Ctrl+End>", "C:\\>d", 6, 0, false},
        EditCase{"TabFromTheStart", "<Tab>dir", "C:\\>        dir", 16, 0, true},
        EditCase{"TabCountsFromTheText", "d<Tab>x", "C:\\>d       x", 14, 0, false},
        EditCase{"CtrlEnterNothing", "di<Ctrl+j>r", "C:\\>dir", 8, 0, true},
        EditCase{"BellKeys", "di<Up><Down><PgUp><Alt+x>r", "C:\\>dir", 8, 4, true},
        EditCase{"MoreBellKeys", "di<Shift+Tab><Ctrl+g><Ctrl+l><Ctrl+F5>r", "C:\\>dir", 8, 4, true},
        EditCase{"FunctionKeysIgnored", "di<F1><F12>r", "C:\\>dir", 8, 0, true},
        EditCase{"Utf8IsOnePcCharacter", "d\xc3\xa9", "C:\\>d\xc3\xa9", 7, 0, false},
        EditCase{"Utf8DeletedWhole", "\xc3\xa9<Backspace>dir", "C:\\>dir", 8, 0, true},
        EditCase{"Char253AsUtf8Ignored", "d\xc2\xb2ir", "C:\\>dir", 8, 0, true},
        EditCase{"Chars252And254AsUtf8Typed", "\xe2\x81\xbf\xe2\x96\xa0",
                 "C:\\>\xe2\x81\xbf\xe2\x96\xa0", 7, 0, false},
        EditCase{"NonPcCharacterIgnored", "d\xe2\x82\xacir", "C:\\>dir", 8, 0, true},
        EditCase{"InvalidUtf8Dropped", "d\xffi\x80r", "C:\\>dir", 8, 0, true},
        EditCase{"TruncatedUtf8Dropped", "d\xe2\x82ir", "C:\\>dir", 8, 0, true},
        EditCase{"SequenceCutShortByAPause", "d\x1b[<Pause>", "C:\\>d", 6, 0, false},
        EditCase{"OverlongSequenceSwallowed", "d\x1b[11111111111111111111111111111111111111~ir",
                 "C:\\>dir", 8, 0, true},
        EditCase{"UnknownSequencesSwallowed", "d\x1b[99~i\x1b[?1;2cr", "C:\\>dir", 8, 0, true},
        // Ctrl+A, D, O, P, Q, S, V, W, X, Y, Z: glyphs, not flow control, literal-next or stop.
        EditCase{"ControlCharactersAsGlyphs", "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
                 "C:\\>\xe2\x98\xba\xe2\x99\xa6\xe2\x98\xbc\xe2\x96\xba\xe2\x97\x84\xe2\x80\xbc"
                 "\xe2\x96\xac\xe2\x86\xa8\xe2\x86\x91\xe2\x86\x93\xe2\x86\x92",
                 16, 0, false}),
    support::CaseName);

TEST(EditCursor, ShapeFollowsTheModeAndEachLineStartsInOverwrite) {
    Session s;
    auto expectCursor = [&](Cursor::Shape shape, int col, const char* when) {
        await(s, [&] { return s.cursor().shape == shape && s.cursor().col == col; });
        const Cursor c = s.cursor();
        EXPECT_TRUE(c.visible) << when;
        EXPECT_TRUE(c.blinking) << when;
        EXPECT_EQ(c.shape, shape) << when;
        EXPECT_EQ(c.col, col) << when;
    };
    expectCursor(Cursor::Underline, 5, "at start");
    s.key("Ins");
    expectCursor(Cursor::Block, 5, "after Ins");
    s.type("dir");
    expectCursor(Cursor::Block, 8, "typing in insert mode");
    s.key("Ins");
    expectCursor(Cursor::Underline, 8, "after a second Ins");
    s.key("Ins");
    s.key("Enter");
    ASSERT_TRUE(s.waitForText(11, "C:\\>", 5000)) << s.screenText();
    expectCursor(Cursor::Underline, 5, "on the next line");
    EXPECT_EQ(s.cursor().row, 11);
}

// On "copy a.txt b" (columns 5 to 16) the words start at columns 5, 10, 12 and 16.
TEST(EditWords, CtrlLeftAndCtrlRightStopOnWordStarts) {
    Session s;
    s.type("copy a.txt b");
    awaitCursor(s, 1, 17);
    for (int col : {16, 12, 10, 5, 5}) {
        s.key("Ctrl+Left");
        awaitCursor(s, 1, col);
        EXPECT_EQ(s.cursor().col, col);
    }
    for (int col : {10, 12, 16, 17, 17}) {
        s.key("Ctrl+Right");
        awaitCursor(s, 1, col);
        EXPECT_EQ(s.cursor().col, col);
    }
    EXPECT_EQ(s.row(1), "C:\\>copy a.txt b");
    EXPECT_EQ(s.bells(), 0);
}

TEST(EditLegend, CtrlTShowsAndHidesTheKeyLegend) {
    std::string legend;
    for (int k = 1; k <= 10; ++k) legend += std::to_string(k) + std::string(k < 10 ? 7 : 6, ' ');
    Session s;
    s.type("di");
    s.key("Ctrl+t");
    await(s, [&] { return s.rawRow(25) == legend; });
    EXPECT_EQ(s.rawRow(25), legend);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(s.cell(25, 1 + 8 * (k - 1)).glyph, std::to_string(k).substr(0, 1));
    }
    EXPECT_EQ(notGreyOnBlue(s), "");
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.cursor().col, 7);
    s.type("r");
    await(s, [&] { return s.row(1) == "C:\\>dir"; });
    EXPECT_EQ(s.row(1), "C:\\>dir");

    // The legend stays through answers that scroll the window.
    for (int i = 0; i < 3; ++i) {
        s.key("Enter");
        s.type("dir");
    }
    awaitCursor(s, 24, 8);
    EXPECT_EQ(s.row(24), "C:\\>dir");
    EXPECT_EQ(s.rawRow(25), legend);

    s.key("Ctrl+t");
    await(s, [&] { return s.rawRow(25) == std::string(80, ' '); });
    EXPECT_EQ(s.rawRow(25), std::string(80, ' '));
    EXPECT_EQ(notGreyOnBlue(s), "");
    EXPECT_EQ(s.row(24), "C:\\>dir");
    EXPECT_EQ(s.cursor().row, 24);
    EXPECT_EQ(s.cursor().col, 8);
}

// Printable ASCII in a pattern that shows lost, doubled or swapped characters.
std::string pattern(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(EditLongLine, WrapsAndMovesAcrossTheRowEnd) {
    Session s;
    const std::string line = "dir" + pattern(97);  // 100 characters: 76 on row 1, 24 on row 2
    s.type(line);
    awaitCursor(s, 2, 25);
    EXPECT_EQ(s.row(1), "C:\\>" + line.substr(0, 76));
    EXPECT_EQ(s.row(2), line.substr(76));
    EXPECT_EQ(s.cursor().row, 2);
    EXPECT_EQ(s.cursor().col, 25);
    s.key("Home");
    awaitCursor(s, 1, 5);
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.cursor().col, 5);
    s.key("End");
    for (int i = 0; i < 24; ++i) s.key("Left");
    awaitCursor(s, 2, 1);
    EXPECT_EQ(s.cursor().row, 2);
    EXPECT_EQ(s.cursor().col, 1);
    s.key("Left");
    awaitCursor(s, 1, 80);
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.cursor().col, 80);
    s.key("Del");  // the rest of the text moves back over the row end
    await(s, [&] { return s.row(2) == line.substr(77); });
    EXPECT_EQ(s.row(1), "C:\\>" + line.substr(0, 75) + line[76]);
    EXPECT_EQ(s.row(2), line.substr(77));
    s.key("End");
    s.key("Enter");
    await(s, [&] { return s.row(4) == kVolume; });
    EXPECT_EQ(s.row(3), "");
    EXPECT_EQ(s.row(4), kVolume) << s.screenText();
}

TEST(EditLongLine, TextPastTheBottomRowScrollsTheWindow) {
    Session s;
    for (const char* line : {"dir", "dir", "x"}) {
        s.type(line);
        s.key("Enter");
    }
    ASSERT_TRUE(s.waitForText(24, "C:\\>", 5000)) << s.screenText();
    const std::string line = "dir" + pattern(97);
    s.type(line);
    awaitCursor(s, 24, 25);
    EXPECT_EQ(s.row(23), "C:\\>" + line.substr(0, 76));
    EXPECT_EQ(s.row(24), line.substr(76));
    EXPECT_EQ(s.row(22), "");  // the blank row after "Bad command or file name", moved up
    EXPECT_EQ(s.row(25), "");
    EXPECT_EQ(s.cursor().row, 24);
    EXPECT_EQ(s.cursor().col, 25);
    EXPECT_EQ(notGreyOnBlue(s), "");
    s.key("Home");  // the start cell moved up with the rows
    awaitCursor(s, 23, 5);
    EXPECT_EQ(s.cursor().row, 23);
    EXPECT_EQ(s.cursor().col, 5);
    s.key("End");
    s.key("Enter");
    await(s, [&] { return s.row(24) == "C:\\>"; });
    EXPECT_EQ(s.row(24), "C:\\>");
    EXPECT_EQ(s.row(22), "        3 File(s)  20104673 bytes free") << s.screenText();
}

// 255 characters run from row 1, column 5 to row 4, column 19.
TEST(EditLimit, TakesTwoHundredFiftyFiveCharactersAndRingsForMore) {
    Session s;
    const std::string line = "dir" + pattern(252);
    s.type(line);
    awaitCursor(s, 4, 20);
    EXPECT_EQ(s.row(4), line.substr(236));
    EXPECT_EQ(s.cursor().row, 4);
    EXPECT_EQ(s.cursor().col, 20);
    EXPECT_EQ(s.bells(), 0);

    s.type("y");
    await(s, [&] { return s.bells() >= 1; });
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.row(4), line.substr(236));
    EXPECT_EQ(s.cursor().col, 20);
    s.key("Right");  // would enter a blank: refused too
    await(s, [&] { return s.bells() >= 2; });
    EXPECT_EQ(s.bells(), 2);
    EXPECT_EQ(s.cursor().col, 20);

    s.key("Home");
    s.key("Ins");
    s.type("z");  // insert would make 256
    await(s, [&] { return s.bells() >= 3; });
    EXPECT_EQ(s.bells(), 3);
    EXPECT_EQ(s.row(1), "C:\\>" + line.substr(0, 76));
    s.key("Ins");
    s.type("D");  // overwrite keeps the length: taken
    await(s, [&] { return s.row(1)[4] == 'D'; });
    EXPECT_EQ(s.bells(), 3);
    EXPECT_EQ(s.row(1), "C:\\>D" + line.substr(1, 75));

    s.key("End");
    s.key("Enter");
    await(s, [&] { return s.row(6) == kVolume; });
    EXPECT_EQ(s.row(5), "");
    EXPECT_EQ(s.row(6), kVolume) << s.screenText();
}

TEST(EditResize, RepaintsWithoutLosingTheLine) {
    Session s;
    s.type("dir");
    s.resize(20, 60);
    s.resize(25, 80);
    await(s, [&] { return notGreyOnBlue(s).empty(); });
    EXPECT_EQ(s.row(1), "C:\\>dir") << s.screenText();
    EXPECT_EQ(notGreyOnBlue(s), "");
    EXPECT_EQ(s.cursor().row, 1);
    EXPECT_EQ(s.cursor().col, 8);
    s.type("/w");
    s.key("Enter");
    await(s, [&] { return s.row(3) == kVolume; });
    EXPECT_EQ(s.row(1), "C:\\>dir/w");
    EXPECT_EQ(s.row(3), kVolume) << s.screenText();
}

// How long a thread has waited to run, in the kernel's schedstat file: ready, but the
// processors busy with others. 0 where the kernel keeps no such account.
std::chrono::nanoseconds RunQueueWait(const std::string& schedstat) {
    std::ifstream in(schedstat);
    long long running = 0, waiting = 0;
    in >> running >> waiting;
    return std::chrono::nanoseconds(in ? waiting : 0);
}

// Waits until `done`, for `bound` of the time in which the program and this test could run:
// the time either of them waited for a processor that others had (a busy machine) is not
// counted, nor is it the program's. A program that sleeps through a resize waits for no
// processor, so its time counts whole. The test's reader is the thread that calls this.
bool WaitUntilWithin(Session& s, const std::function<bool()>& done,
                     std::chrono::milliseconds bound) {
    const std::string program = "/proc/" + std::to_string(s.pid()) + "/schedstat";
    const std::string reader = "/proc/thread-self/schedstat";
    const auto start = std::chrono::steady_clock::now();
    const auto waitedBefore = RunQueueWait(program) + RunQueueWait(reader);
    for (;;) {
        if (s.waitUntil(done, 10)) return true;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto waited = RunQueueWait(program) + RunQueueWait(reader) - waitedBefore;
        if (elapsed - waited > bound || elapsed > std::chrono::seconds(30)) return done();
    }
}

// A resize may come at any moment: while the program waits for a key, just before it begins to
// wait, or while it repaints for the resize before. Each is repainted at once, never only when
// the next key comes. Bursts of one to three resizes, the first up to 5 ms after the repaint
// before, the others up to 1 ms after the one before; 200 resizes in all. After each burst the
// screen must be the program's again within 200 ms (of the time the machine gave the program
// and the test's reader).
TEST(EditResize, RepaintsAtOnceWhateverMomentTheResizeComes) {
    Session s;
    s.type("dir");
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int resizes = 0; resizes < 200;) {
        const int burst = between(1, 3);
        for (int i = 0; i < burst && resizes < 200; ++i, ++resizes) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(between(0, i == 0 ? 5000 : 1000)));
            // A new size each time: the kernel sends no SIGWINCH for the size the terminal has.
            int rows = s.rows(), cols = s.cols();
            while (rows == s.rows() && cols == s.cols())
                rows = between(10, 25), cols = between(40, 80);
            s.resizeBlank(rows, cols);
        }
        const bool repainted = WaitUntilWithin(
            s, [&] { return s.row(1) == "C:\\>dir" && notGreyOnBlue(s).empty(); },
            std::chrono::milliseconds(200));
        ASSERT_TRUE(repainted) << "resize " << resizes << " to " << s.rows() << "x" << s.cols()
                               << " not repainted:\n"
                               << s.screenText();
    }
}

}  // namespace
}  // namespace e2e
