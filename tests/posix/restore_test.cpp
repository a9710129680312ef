// The enter and leave sequences, played into libvterm: whatever the run changed (scroll region,
// attributes, autowrap, cursor, keypad), the leave puts back, with the cursor where it stood,
// also after a write cut short in the middle of a sequence.
#include "hosts/posix/restore.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <string>

#include "tests/support/case_name.h"
#include "tests/support/vterm_emulator.h"

namespace hosts::posix {
namespace {

using support::Emulator;

// What a run does to the terminal after the enter sequence: a scroll region, colours, a hidden
// cursor in another shape, and the cursor left at row 7, column 9.
const std::string kDrawing = "\x1b[1;1HTOP\x1b[5;10r\x1b[1;33;44m\x1b[?25l\x1b[3 q\x1b[7;9H";

struct RestoreCase {
    const char* name;
    terminal::Capabilities caps;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

terminal::Capabilities WithKeypad() {
    terminal::Capabilities caps;
    caps.keypadTransmit = "\x1b[?1h\x1b=";
    caps.keypadLocal = "\x1b[?1l\x1b>";
    return caps;
}

terminal::Capabilities LinuxConsole() {
    terminal::Capabilities caps;
    caps.linuxConsole = true;
    return caps;
}

terminal::Capabilities WithCursorColour() {
    terminal::Capabilities caps;
    caps.cursorColour = true;
    return caps;
}

const RestoreCase kCases[] = {
    {"Defaults", terminal::Capabilities{}},
    {"LinuxConsole", LinuxConsole()},
    {"KeypadTransmit", WithKeypad()},
    {"CursorColour", WithCursorColour()},
};

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, LeaveUndoesWhatTheRunChangedAndKeepsTheCursor) {
    const terminal::Capabilities& caps = GetParam().caps;
    struct End {
        const char* name;
        std::string bytes;
    };
    // A signal may cut the last write short inside a sequence (here a cursor move).
    const End ends[] = {{"normal", terminal::LeaveSequence(caps)},
                        {"signal", "\x1b[12;" + terminal::SignalLeaveSequence(caps)}};
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        Emulator vt;
        vt.feed(terminal::EnterSequence(caps));
        EXPECT_EQ(vt.text(), "") << "the enter sequence showed something";
        if (!caps.keypadTransmit.empty()) {
            EXPECT_EQ(vt.keyBytes(VTERM_KEY_UP), "\x1bOA") << "no keypad transmit mode";
        }
        vt.feed(kDrawing);
        vt.feed(end.bytes);

        EXPECT_EQ(vt.text(), "TOP") << "the leave sequence showed something";
        EXPECT_EQ(vt.cursor(), (terminal::render::Pos{7, 9}));
        EXPECT_TRUE(vt.cursorVisible);
        if (!caps.linuxConsole) {  // libvterm does not know the Linux console's own shapes
            EXPECT_EQ(vt.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
        }
        EXPECT_TRUE(vt.penIsPlain());
        EXPECT_EQ(vt.keyBytes(VTERM_KEY_UP), "\x1b[A");
        EXPECT_EQ(vt.keyBytes(VTERM_KEY_KP_1), "1");

        vt.feed("\x1b[20;80HXY");  // autowrap on: Y goes to the next row
        EXPECT_EQ(vt.glyph(21, 1), 'Y');
        vt.feed("\x1b[25;1H\n");  // the whole screen scrolls: TOP leaves row 1
        EXPECT_EQ(vt.glyph(1, 1), ' ');
    }
}

INSTANTIATE_TEST_SUITE_P(Restore, Restore, ::testing::ValuesIn(kCases), support::CaseName);

// The normal end: the cursor placed where the program left it, then the leave sequence.
TEST(RestoreNormalEnd, LeavesTheCursorWhereTheProgramEnded) {
    struct At {
        int row, col;
    };
    for (const At at : {At{1, 1}, At{3, 1}, At{1, 7}, At{25, 80}}) {
        SCOPED_TRACE(std::to_string(at.row) + "," + std::to_string(at.col));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        hosts::posix::RecordTerminal({}, fds[1], terminal::Capabilities{});
        hosts::posix::PutBackTerminal(at.row, at.col);
        close(fds[1]);
        std::string sent;
        char buffer[256];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) sent.append(buffer, n);
        close(fds[0]);
        Emulator vt;
        vt.feed(terminal::EnterSequence(terminal::Capabilities{}) + kDrawing + sent);
        EXPECT_EQ(vt.cursor(), (terminal::render::Pos{at.row, at.col}));
        EXPECT_TRUE(vt.cursorVisible);
        EXPECT_TRUE(vt.penIsPlain());
    }
}

// The cursor and the palette are left as they were found: the style and colour the terminal
// said at start, else the entry's reset or the terminal's own default; the palette reset.
TEST(RestoreModes, LeaveTheCursorAndPaletteAsFound) {
    terminal::Capabilities answered;
    answered.found.style = 2;
    answered.found.colour = "rgb:0000/0000/0000";
    answered.cursorStyleReset = "\x1b[0 q";
    // alacritty names black for the cursor it draws in the cell's colours, before and after
    // OSC 112 alike: no colour of the user's, and OSC 112 gives its own back.
    terminal::Capabilities ownColour = answered;
    ownColour.found.defaultColour = "rgb:0000/0000/0000";
    terminal::Capabilities usersColour = ownColour;
    usersColour.found.colour = "rgb:ffff/0000/0000";
    terminal::Capabilities unanswered;
    unanswered.cursorColour = true;
    unanswered.cursorStyleReset = "\x1b[2 q";
    terminal::Capabilities palette;
    palette.palette = terminal::PaletteSetting::Indexed;
    palette.paletteSet = "\x1b]4;1;#0000AA\a";
    palette.paletteReset = "\x1b]104\a";
    palette.found.palette[1] = "rgb:cdcd/0000/0000";
    terminal::Capabilities inScreen;
    inScreen.cursorColourPassThrough = true;
    inScreen.paletteSet = "\x1b]4;1;#0000AA\a";
    inScreen.paletteReset = "\x1b]104\a";
    const struct {
        const char* name;
        terminal::Capabilities caps;
        std::string enterHas, leaveHas;
    } cases[] = {
        {"answered", answered, "\x1b]12;#AAAAAA\a", "\x1b[2 q\x1b]12;rgb:0000/0000/0000\a"},
        {"the terminal's own colour", ownColour, "\x1b]12;#AAAAAA\a", "\x1b[2 q\x1b]112\a"},
        {"the user's colour", usersColour, "\x1b]12;#AAAAAA\a",
         "\x1b[2 q\x1b]12;rgb:ffff/0000/0000\a"},
        {"unanswered", unanswered, "\x1b]12;#AAAAAA\a", "\x1b[2 q\x1b]112\a"},
        {"palette found", palette, "\x1b]4;1;#0000AA\a",
         "\x1b]104\a\x1b]104;0\a\x1b]4;1;rgb:cdcd/0000/0000\a\x1b]104;2\a"},
        {"in GNU screen, palette set", inScreen, "\x1bP\x1b]12;#AAAAAA\a\x1b\\\x1b]4;1;#0000AA\a",
         "\x1bP\x1b]112\a\x1b\\\x1b]104\a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(terminal::EnterSequence(c.caps).find(c.enterHas), std::string::npos);
        EXPECT_NE(terminal::LeaveSequence(c.caps).find(c.leaveHas), std::string::npos);
        EXPECT_NE(terminal::SignalLeaveSequence(c.caps).find(c.leaveHas), std::string::npos);
    }
}

// Every mode the run sets has an undo; a set without one would stay after the end.
TEST(RestoreModes, EveryChangeHasAnUndo) {
    terminal::Capabilities caps = WithKeypad();
    caps.cursorColour = true;
    caps.paletteSet = "\x1b]4;1;#0000AA\a";
    caps.paletteReset = "\x1b]104\a";
    for (const terminal::ModeChange& change : ModeChangesFor(caps)) {
        EXPECT_FALSE(change.undo.empty()) << change.name;
    }
}

}  // namespace
}  // namespace hosts::posix
