// fakecmd-desktop.exe under Wine on a desktop of its own (Xvfb at 1280 x 1024 with openbox, the
// desktop edition's test session), typed at through the X server and read back by screenshot:
// every screen pixel against the VGA glyphs of what the Linux program shows for the same keys,
// in the largest 4:3 box and black outside; the cursor's scan lines in both phases of its blink;
// the keypad with NumLock off and on, characters of a French layout with its dead keys, and the
// break keys; Alt+Enter; and the ends from outside, the window closed or the session ended
// during a FORMAT.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../cannot_run.h"
#include "pc/glyphs.h"
#include "tests/desktop/vga_screen.h"
#include "tests/desktop/x_session.h"
#include "tests/support/case_name.h"
#include "wine_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using desktop_test::Box;
using desktop_test::Cursor;
using desktop_test::Screenshot;
using desktop_test::TextScreen;
using desktop_test::XSession;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kCellWidth = 9, kCellHeight = 16;
constexpr int kPictureWidth = 80 * kCellWidth, kPictureHeight = 25 * kCellHeight;
constexpr std::uint32_t kVgaLightGrey = 0xAAAAAA, kVgaBlue = 0x0000AA;
// Wine starts slower than the Linux program, the first time in a prefix slowest.
constexpr auto kShown = std::chrono::seconds(60);
constexpr int kFormatMs = 120000;
constexpr int kEndMs = 30000;
// Screenshots to look for both phases of the cursor's blink in (about 9 a second).
constexpr int kBlinkShots = 60;
constexpr char kHitAnyKey[] = "Hit any key to return to system";

// The window tests' own Wine prefix: its server binds Wine's desktop to the display of its
// first window, so each test starts one for its own display and ends it.
const std::string kPrefixEntry = std::string("WINEPREFIX=") + FAKECMD_WINE_DESKTOP_PREFIX;

Options DesktopOptions(const XSession& x) {
    Options options;
    options.argv = {"wine", FAKECMD_WINDOWS_DESKTOP_EXE};
    options.env = x.environment();
    options.env.push_back(kPrefixEntry);
    options.startWaitMs = 0;  // a window writes nothing on the terminal
    return options;
}

// The box a VGA monitor shows the 720 x 400 picture in: the largest 4:3 one, centred.
Box LargestBox(int width, int height) {
    if (width * 3 > height * 4) {
        const int boxWidth = height * 4 / 3;
        return {(width - boxWidth) / 2, 0, boxWidth, height};
    }
    const int boxHeight = width * 3 / 4;
    return {0, (height - boxHeight) / 2, width, boxHeight};
}
const Box kBox = LargestBox(kScreenWidth, kScreenHeight);

// The first code point of a UTF-8 cell.
char32_t CodePointOf(const std::string& glyph) {
    if (glyph.empty()) return U' ';
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(glyph[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return lead;
    const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = lead & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra && i < glyph.size(); ++i) c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

// The cells the Linux program shows, as PC codes and attributes.
TextScreen CellsOf(const Session& linux) {
    TextScreen screen;
    for (int row = 1; row <= linux.rows(); ++row) {
        for (int col = 1; col <= linux.cols(); ++col) {
            const Cell cell = linux.cell(row, col);
            const int fg = cell.fg < 0 ? 7 : cell.fg, bg = cell.bg < 0 ? 0 : cell.bg;
            screen.at(row, col) = {pc::PcCodeOf(CodePointOf(cell.glyph)).value_or(' '),
                                   static_cast<std::uint8_t>(bg << 4 | fg)};
        }
    }
    return screen;
}

// Waits until the screen shows what `linux` shows, pixel for pixel, the cursor's cell in either
// phase of its blink; what remains wrong, or "".
std::string ShownOnceDrawn(const XSession& x, Session& linux,
                           std::chrono::milliseconds timeout = kShown) {
    linux.settle();
    const TextScreen expected = CellsOf(linux);
    const Cursor cursor{linux.cursor().row, linux.cursor().col};
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string wrong;
    do {
        const Screenshot shot = x.screenshot();
        const long pixels = desktop_test::CountWrongPixels(shot, expected, cursor, kBox);
        if (pixels == 0) return "";
        const TextScreen seen = desktop_test::ReadCells(shot, kBox);
        wrong = std::to_string(pixels) + " pixels wrong; row 1 reads \"" + seen.row(1) + "\"";
    } while (std::chrono::steady_clock::now() < end);
    return wrong;
}

// The picture pixel that a screen pixel of the box shows: the one nearest to its centre.
int PictureCoordinate(int screen, int boxStart, int boxSize, int pictureSize) {
    return static_cast<int>((2 * static_cast<long>(screen - boxStart) + 1) * pictureSize /
                            (2 * static_cast<long>(boxSize)));
}

// The scan lines of a blank cell that are lit in light grey on blue, or nothing when the
// screenshot caught a line half drawn.
std::optional<std::set<int>> LitLines(const Screenshot& shot, int row, int col) {
    std::vector<int> lit(kCellHeight, 0), unlit(kCellHeight, 0);
    for (int y = kBox.y; y < kBox.y + kBox.height; ++y) {
        const int py = PictureCoordinate(y, kBox.y, kBox.height, kPictureHeight);
        if (py / kCellHeight + 1 != row) continue;
        const auto line = static_cast<std::size_t>(py % kCellHeight);
        for (int x = kBox.x; x < kBox.x + kBox.width; ++x) {
            if (PictureCoordinate(x, kBox.x, kBox.width, kPictureWidth) / kCellWidth + 1 != col)
                continue;
            const std::uint32_t colour = shot.at(x, y);
            if (colour == kVgaLightGrey)
                ++lit[line];
            else if (colour == kVgaBlue)
                ++unlit[line];
            else
                return std::nullopt;
        }
    }
    std::set<int> lines;
    for (std::size_t line = 0; line < lit.size(); ++line) {
        if (lit[line] && unlit[line]) return std::nullopt;
        if (lit[line]) lines.insert(static_cast<int>(line));
    }
    return lines;
}

// The sets of lit scan lines that the cursor's cell shows over a run of screenshots.
std::set<std::set<int>> CursorPhases(const XSession& x, int row, int col) {
    std::set<std::set<int>> phases;
    for (int shot = 0; shot < kBlinkShots && phases.size() < 2; ++shot)
        if (std::optional<std::set<int>> lines = LitLines(x.screenshot(), row, col))
            phases.insert(*lines);
    return phases;
}

// The same keys for both: xdotool's for the window, the harness's for the Linux program.
struct Keys {
    std::vector<std::string> xdotool;
    std::string linux;  // bytes typed, or a key name of the harness when `named`
    bool named = false;
};

void Press(const XSession& x, Session& linux, const Keys& keys) {
    x.xdotool(keys.xdotool);
    if (keys.named)
        linux.key(keys.linux);
    else
        linux.type(keys.linux);
}

// Ends the wait after a break or a failure: a key pressed before the wait's pause is over does
// not count, so it is pressed again until the program ends; its exit status.
int EndWithAKey(const XSession& x, Session& windows) {
    int status = -1;
    for (int press = 0; press < 30 && status == -1; ++press) {
        x.xdotool({"key", "x"});
        status = windows.waitExit(2000);
    }
    return status;
}

class WindowsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::optional<std::string> missing = desktop_test::MissingDesktopTools())
            CANNOT_RUN(*missing);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "fakecmd-window-" + std::to_string(getpid()) + "-" +
                           test->test_suite_name() + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        logs_ = fs::temp_directory_path() / name;
        fs::create_directories(logs_);
        x_.emplace(kScreenWidth, kScreenHeight, logs_);
    }
    void TearDown() override {
        if (!x_) return;
        RunToEnd({"env", kPrefixEntry, "wineserver", "--kill"});
        x_.reset();
        fs::remove_all(logs_);
    }
    void RunToEnd(const std::vector<std::string>& args) const { x_->run(args); }

    const XSession& x() const { return *x_; }

  private:
    fs::path logs_;
    std::optional<XSession> x_;
};

TEST_F(WindowsWindow, ShowsTheStartScreenDirAndTheFormatAsTheVgaDoes) {
    Session linux(LinuxOptions());
    Session windows(DesktopOptions(x()));
    ASSERT_TRUE(linux.waitForText(1, "C:\\>"));
    ASSERT_EQ(ShownOnceDrawn(x(), linux), "") << "the start screen; Wine said:\n"
                                              << windows.screenText();
    Press(x(), linux, {{"type", "dir"}, "dir"});
    Press(x(), linux, {{"key", "Return"}, "Enter", true});
    EXPECT_EQ(ShownOnceDrawn(x(), linux), "")
        << "after DIR; fakecmd-desktop.exe " << (windows.running() ? "runs" : "has ended")
        << ", Wine said:\n"
        << windows.screenText();
    Press(x(), linux, {{"type", "format"}, "format"});
    Press(x(), linux, {{"key", "Return"}, "Enter", true});
    ASSERT_TRUE(linux.waitForText(0, "Head: 619 Cylinder: 4", kFormatMs)) << linux.screenText();
    EXPECT_EQ(ShownOnceDrawn(x(), linux, std::chrono::milliseconds(kFormatMs)), "")
        << "after FORMAT";
    const fs::path junk = fs::path(windows.dir()) / "JUNK.FIL";
    ASSERT_TRUE(fs::is_regular_file(junk));
    EXPECT_EQ(fs::file_size(junk), 0u);
}

// The VGA's cursor: the bottom two scan lines in overwrite mode, the lower half in insert mode,
// each seen lit and unlit as it blinks.
TEST_F(WindowsWindow, BlinksTheCursorOnItsScanLines) {
    Session linux(LinuxOptions());
    Session windows(DesktopOptions(x()));
    ASSERT_EQ(ShownOnceDrawn(x(), linux), "");
    EXPECT_EQ(CursorPhases(x(), 1, 5), (std::set<std::set<int>>{{}, {14, 15}}));
    x().xdotool({"key", "Insert"});
    EXPECT_EQ(CursorPhases(x(), 1, 5),
              (std::set<std::set<int>>{{}, {8, 9, 10, 11, 12, 13, 14, 15}}));
}

// Keypad 7 is Home with NumLock off and the digit with it on; on a French layout, é is a key of
// its own and ü and ê come from dead keys, each as its PC code.
TEST_F(WindowsWindow, TakesTheKeypadBothWaysAndALayoutsCharactersAsTheirPcCodes) {
    // Wine reads the layout when it starts.
    ASSERT_EQ(x().run({"setxkbmap", "fr"}), 0);
    Session linux(LinuxOptions());
    Session windows(DesktopOptions(x()));
    ASSERT_EQ(ShownOnceDrawn(x(), linux), "");
    const Keys keys[] = {
        {{"type", "abc"}, "abc"},
        {{"key", "KP_Home"}, "Home", true},
        {{"type", "x"}, "x"},
        {{"key", "Num_Lock", "KP_Home", "Num_Lock"}, "7"},
        {{"key", "End"}, "End", true},
        {{"type", "\u00e9"}, "\u00e9"},
        {{"key", "dead_diaeresis", "u", "dead_circumflex", "e"}, "\u00fc\u00ea"},
    };
    for (const Keys& k : keys) Press(x(), linux, k);
    ASSERT_TRUE(linux.waitForText(1, "C:\\>x7c\u00e9\u00fc\u00ea"));
    EXPECT_EQ(ShownOnceDrawn(x(), linux), "") << linux.screenText();
}

struct BreakKey {
    const char* name;
    const char* xdotool;
    const char* linux;  // the harness's name
};

class WindowsWindowBreaks : public WindowsWindow, public ::testing::WithParamInterface<BreakKey> {};

TEST_P(WindowsWindowBreaks, AtThePromptThenAKeyEndsWithStatus0) {
    Session linux(LinuxOptions());
    Session windows(DesktopOptions(x()));
    ASSERT_EQ(ShownOnceDrawn(x(), linux), "");
    Press(x(), linux, {{"type", "dir"}, "dir"});
    Press(x(), linux, {{"key", GetParam().xdotool}, GetParam().linux, true});
    ASSERT_TRUE(linux.waitForText(2, kHitAnyKey)) << linux.screenText();
    EXPECT_EQ(ShownOnceDrawn(x(), linux), "") << linux.screenText();
    EXPECT_EQ(EndWithAKey(x(), windows), 0);
}

INSTANTIATE_TEST_SUITE_P(, WindowsWindowBreaks,
                         ::testing::Values(BreakKey{"CtrlPause", "ctrl+Pause", "Ctrl+Break"},
                                           BreakKey{"CtrlC", "ctrl+c", "Ctrl+c"},
                                           BreakKey{"CtrlAltC", "ctrl+alt+c", "Ctrl+Break"}),
                         support::CaseName);

// Alt+Enter: a window on the desktop (the box's top left corner is the desktop's, no longer the
// picture's), and full screen again.
TEST_F(WindowsWindow, AltEnterSwitchesToAWindowAndBack) {
    Session linux(LinuxOptions());
    Session windows(DesktopOptions(x()));
    ASSERT_EQ(ShownOnceDrawn(x(), linux), "");
    x().xdotool({"key", "alt+Return"});
    EXPECT_TRUE(windows.waitUntil(
        [&] {
            const Screenshot shot = x().screenshot();
            return shot.width > 0 && shot.at(kBox.x, kBox.y) != kVgaBlue;
        },
        kFormatMs));
    x().xdotool({"key", "alt+Return"});
    EXPECT_EQ(ShownOnceDrawn(x(), linux), "");
}

// Closing the window, and the end of the session (a log-off or shut-down), during a FORMAT: the
// run ends at once with JUNK.FIL closed where the step stood, holding nothing or one line end.
struct EndFromOutside {
    const char* name;
    std::vector<std::string> command;
};

class WindowsWindowEnds : public WindowsWindow,
                          public ::testing::WithParamInterface<EndFromOutside> {};

TEST_P(WindowsWindowEnds, DuringTheFormatLeavesJunkFilEmptyOrOneLineEnd) {
    Session linux(LinuxOptions());
    Session windows(DesktopOptions(x()));
    ASSERT_EQ(ShownOnceDrawn(x(), linux), "");
    x().xdotool({"type", "format"});
    x().xdotool({"key", "Return"});
    const fs::path junk = fs::path(windows.dir()) / "JUNK.FIL";
    ASSERT_TRUE(windows.waitUntil([&] { return fs::exists(junk); }, kFormatMs));
    RunToEnd(GetParam().command);
    EXPECT_EQ(windows.waitExit(kEndMs), 0);
    const auto size = fs::file_size(junk);
    EXPECT_TRUE(size == 0 || size == 2) << size << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    , WindowsWindowEnds,
    ::testing::Values(EndFromOutside{"WindowClosed", {"xdotool", "key", "alt+F4"}},
                      EndFromOutside{"SessionEnded",
                                     {"env", kPrefixEntry, "wineboot", "--end-session"}}),
    support::CaseName);

}  // namespace
}  // namespace e2e
