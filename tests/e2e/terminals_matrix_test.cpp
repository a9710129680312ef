// The same screens in real terminal programs: fakecmd run directly, inside tmux, inside GNU
// screen, under the terminfo entries of st and the Linux console. After every step the screen
// that arrives at the outer terminal (libvterm) must match, cell for cell and in how its colours
// look, the screen of a direct run in an xterm that takes 24-bit colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "../cannot_run.h"
#include "harness.h"
#include "terminals_host.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

constexpr int kLightGrey = 7, kBlue = 1;
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

// How the blue and the light grey reach the outer terminal.
enum class ColourForm {
    Standard16,  // SGR 44 / 37: palette entries 4 and 7
    Cube256,     // the nearest 256-colour entries: 19 (#0000AF) and 248 (#A8A8A8)
    Rgb,         // 24-bit: #0000AA and #AAAAAA
};

struct KeyBytes {
    std::string_view name, bytes;
};

struct Terminal {
    const char* name;
    Host host;
    const char* term;    // TERM of the program started in the pty
    bool truecolor;      // COLORTERM=truecolor in its environment
    const char* inside;  // the TERM fakecmd gets: tmux is told it, screen chooses it
    ColourForm colours;
    std::vector<KeyBytes> keys;  // where this terminal's keys differ from an xterm's
};

void PrintTo(const Terminal& t, std::ostream* os) {
    *os << t.name;
}

// st sends these for Insert, Delete and the arrows with the keypad in local mode, and the
// xterm forms once a program has switched it to transmit mode.
const std::vector<KeyBytes> kStLocal = {
    {"Ins", "\x1b[4h"}, {"Del", "\x1b[P"}, {"Left", "\x1b[D"}, {"Right", "\x1b[C"}};
const std::vector<KeyBytes> kStTransmit = {
    {"Ins", "\x1b[2~"}, {"Del", "\x1b[3~"}, {"Left", "\x1bOD"}, {"Right", "\x1bOC"}};

const Terminal kTerminals[] = {
    // libvterm keeps a 24-bit colour set, as its answer to DECRQSS for SGR shows, whatever
    // $TERM and COLORTERM say; it answers no palette question.
    {"Xterm256", Host::Direct, "xterm-256color", false, "xterm-256color", ColourForm::Rgb, {}},
    {"XtermTruecolor", Host::Direct, "xterm-256color", true, "xterm-256color", ColourForm::Rgb, {}},
    // tmux keeps the palette set in its pane and sends its entries on as 24-bit colours.
    {"Tmux", Host::Tmux, "xterm-256color", false, "tmux-256color", ColourForm::Rgb, {}},
    {"TmuxTruecolor", Host::Tmux, "xterm-256color", true, "tmux-256color", ColourForm::Rgb, {}},
    // TERM=screen has no bce and 8 colours; tmux erases in the current colour all the same.
    {"TmuxAsScreen", Host::Tmux, "xterm-256color", false, "screen", ColourForm::Rgb, {}},
    // screen in an xterm-256color names its windows' terminal screen.xterm-256color, 256 colours
    // and no bce; it drops 24-bit colour even when the outer terminal announced it.
    {"Screen",
     Host::Screen,
     "xterm-256color",
     false,
     "screen.xterm-256color",
     ColourForm::Cube256,
     {}},
    {"ScreenTruecolor",
     Host::Screen,
     "xterm-256color",
     true,
     "screen.xterm-256color",
     ColourForm::Cube256,
     {}},
    // In a terminal it has no entry of its own for, screen's windows get plain TERM=screen: 8
    // colours, no bce.
    {"ScreenAsScreen", Host::Screen, "xterm", true, "screen", ColourForm::Standard16, {}},
    {"StKeypadLocal", Host::Direct, "st-256color", false, "st-256color", ColourForm::Rgb, kStLocal},
    {"StKeypadTransmit", Host::Direct, "st-256color", false, "st-256color", ColourForm::Rgb,
     kStTransmit},
    // The Linux console shows 16 colours, whatever COLORTERM says.
    {"LinuxConsole", Host::Direct, "linux", true, "linux", ColourForm::Standard16, {}},
};

HostOptions optionsFor(const Terminal& t) {
    HostOptions options{.host = t.host, .env = {std::string("TERM=") + t.term}};
    options.env.emplace_back(t.truecolor ? "COLORTERM=truecolor" : "COLORTERM");
    if (t.host == Host::Tmux) options.innerTerm = t.inside;
    return options;
}

// The direct run every terminal is compared with.
const Terminal kReference = kTerminals[1];

std::string bytesOfKey(const Terminal& t, std::string_view name) {
    for (const auto& k : t.keys) {
        if (k.name == name) return std::string(k.bytes);
    }
    return keyBytes(name);
}

// ---- The screens ------------------------------------------------------------------------------

struct Step {
    const char* typed;                   // typed first, as it stands
    std::vector<std::string_view> keys;  // then these keys, by name
    int doneRow;                         // the step is done when this row reads doneText
    const char* doneText;
    bool ends = false;  // the step ends fakecmd
};

struct Screens {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Screens& s, std::ostream* os) {
    *os << s.name;
}

const Step kDir = {"dir\r", {}, 11, "C:\\>"};
const Step kBreak = {"dir", {"Ctrl+c"}, 2, kHitAnyKey.data()};

const Screens kScreens[] = {
    {"Start", {}},
    {"Dir", {kDir}},
    {"Format", {{"format\r", {}, 8, "C:\\>"}}},
    {"Scroll", {kDir, {"dir\r", {}, 21, "C:\\>"}, {"dir\r", {}, 24, "C:\\>"}}},
    // "dxr", back onto the x, delete it, insert mode, an i before the r: "dir".
    {"EditedLine",
     {{"dxr", {"Left", "Left", "Del", "Ins"}, 1, "C:\\>dr"},
      {"i", {}, 1, "C:\\>dir"},
      {"", {"Right", "Enter"}, 11, "C:\\>"}}},
    {"Break", {kBreak}},
    {"End", {kBreak, {"x", {}, 0, "", true}}},
};

// ---- Comparing --------------------------------------------------------------------------------

// A blank shows no text colour, and a multiplexer does not keep one for erased cells: the text
// colour counts only under a glyph.
bool blank(const Cell& c) {
    return c.glyph == " ";
}

constexpr int kNoText = -100;

int textLook(const Cell& c) {
    return blank(c) ? kNoText : LookOf(c.fg, c.rawFg);
}

std::string describe(const Cell& c) {
    return "'" + c.glyph + "' fg " + std::to_string(textLook(c)) + " bg " +
           std::to_string(LookOf(c.bg, c.rawBg));
}

// The first difference between the screens as text ("" when they match): glyphs, the PC colours
// the cells look like, the cursor's place and visibility.
std::string firstDifference(const Session& want, const Session& got) {
    for (int r = 1; r <= want.rows(); ++r) {
        for (int c = 1; c <= want.cols(); ++c) {
            const Cell w = want.cell(r, c), g = got.cell(r, c);
            if (w.glyph != g.glyph || textLook(w) != textLook(g) ||
                LookOf(w.bg, w.rawBg) != LookOf(g.bg, g.rawBg)) {
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": want " +
                       describe(w) + ", got " + describe(g);
            }
        }
    }
    const Cursor w = want.cursor(), g = got.cursor();
    if (w.row != g.row || w.col != g.col || w.visible != g.visible) {
        return "cursor: want " + std::to_string(w.row) + "," + std::to_string(w.col) +
               (w.visible ? " shown" : " hidden") + ", got " + std::to_string(g.row) + "," +
               std::to_string(g.col) + (g.visible ? " shown" : " hidden");
    }
    return "";
}

// The first cell that does not look light grey on blue, as text; "" if none.
std::string firstCellNotGreyOnBlue(const Session& s) {
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const Cell cell = s.cell(r, c);
            if ((!blank(cell) && textLook(cell) != kLightGrey) ||
                LookOf(cell.bg, cell.rawBg) != kBlue) {
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                       describe(cell);
            }
        }
    }
    return "";
}

bool stepDone(const Session& s, const Step& step) {
    return s.row(step.doneRow) == step.doneText;
}

void play(const Terminal& t, Session& s, const Step& step) {
    s.send(step.typed);
    for (auto key : step.keys) {
        const std::string bytes = bytesOfKey(t, key);
        ASSERT_FALSE(bytes.empty()) << key;
        s.send(bytes);
    }
}

// Modes a program may set in the terminal itself, and what puts each back.
struct TerminalMode {
    const char* name;
    std::string_view set, reset;
};

constexpr TerminalMode kTerminalModes[] = {
    {"cursor keys in application mode", "\x1b[?1h", "\x1b[?1l"},
    {"keypad in application mode", "\x1b=", "\x1b>"},
    {"cursor colour", "\x1b]12;", "\x1b]112"},
};

// The first mode of kTerminalModes that output set and did not put back after, "" if none.
std::string modeLeftSet(const std::string& output) {
    for (const auto& mode : kTerminalModes) {
        const auto set = output.rfind(mode.set);
        if (set == std::string::npos) continue;
        const auto reset = output.rfind(mode.reset);
        if (reset == std::string::npos || reset < set) return mode.name;
    }
    return "";
}

// Waits (a bounded time) for the terminal under test to show the reference's screen.
void awaitSameScreen(HostedRun& run, const Session& want, int timeoutMs) {
    run.session().waitUntil([&] { return firstDifference(want, run.session()).empty(); },
                            timeoutMs);
}

// ---- The matrix: terminals x screens ----------------------------------------------------------

class TerminalMatrix : public ::testing::TestWithParam<std::tuple<Terminal, Screens>> {};

TEST_P(TerminalMatrix, ScreensMatchTheDirectRun) {
    const Terminal& t = std::get<0>(GetParam());
    const Screens& screens = std::get<1>(GetParam());
    const std::string missing = MissingFor(t.host, t.inside);
    if (!missing.empty()) CANNOT_RUN("no " << missing);
    HostedRun reference(optionsFor(kReference));
    HostedRun run(optionsFor(t));
    Session& want = reference.session();
    Session& got = run.session();
    ASSERT_TRUE(want.waitForText(1, "C:\\>")) << want.screenText();
    awaitSameScreen(run, want, 10000);
    ASSERT_EQ(firstDifference(want, got), "") << "at the start\n" << got.screenText();

    for (std::size_t i = 0; i < screens.steps.size(); ++i) {
        const Step& step = screens.steps[i];
        const std::string where = "after step " + std::to_string(i + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(play(kReference, want, step));
        ASSERT_NO_FATAL_FAILURE(play(t, got, step));
        if (step.ends) {
            ASSERT_TRUE(reference.waitForEnd()) << want.screenText();
            ASSERT_TRUE(run.waitForEnd()) << where << got.screenText();
        } else {
            ASSERT_TRUE(want.waitUntil([&] { return stepDone(want, step); })) << want.screenText();
            // The two programs run side by side, and the one under test may be further behind
            // than a screen's drawing (a whole format, on a busy machine): its step too.
            got.waitUntil([&] { return stepDone(got, step); });
        }
        want.settle();
        awaitSameScreen(run, want, 5000);
        ASSERT_EQ(firstDifference(want, got), "") << where << got.screenText();
        EXPECT_EQ(firstCellNotGreyOnBlue(got), "") << where << got.screenText();
    }
    if (!screens.steps.empty() && screens.steps.back().ends) {
        EXPECT_EQ(run.exitStatus(), 0);
        EXPECT_EQ(run.modesAfter(), run.modesBefore());
        EXPECT_TRUE(got.cursor().visible);
        // What fakecmd sent itself, where no host stands between it and the outer terminal.
        if (t.host == Host::Direct) {
            EXPECT_EQ(modeLeftSet(got.output()), "");
        }
    }
}

std::string matrixCaseName(const ::testing::TestParamInfo<std::tuple<Terminal, Screens>>& c) {
    return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix,
                         ::testing::Combine(::testing::ValuesIn(kTerminals),
                                            ::testing::ValuesIn(kScreens)),
                         matrixCaseName);

// ---- How the colours arrive -------------------------------------------------------------------

struct FormColours {
    RawColour blue, grey;
};

// Palette entries by index alone (their RGB is the outer terminal's business), 24-bit colours
// by value.
FormColours coloursOf(ColourForm form) {
    switch (form) {
        case ColourForm::Standard16:
            return {{4, 0, false}, {7, 0, false}};
        case ColourForm::Cube256:
            return {{19, 0, false}, {248, 0, false}};
        case ColourForm::Rgb:
            return {{kNoIndex, 0x0000AA, false}, {kNoIndex, 0xAAAAAA, false}};
    }
    return {};
}

std::string describe(const RawColour& c) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%06X", c.rgb);
    return (c.isDefault           ? "default"
            : c.index == kNoIndex ? "rgb"
                                  : std::to_string(c.index)) +
           " #" + rgb;
}

// The first cell whose colours did not arrive as want, as text; "" if none. The text colour
// of blanks counts only where blanksToo (no multiplexer in between keeps it).
std::string firstCellNotIn(const Session& s, const FormColours& want, bool blanksToo) {
    auto same = [](const RawColour& a, const RawColour& b) {
        return a.isDefault == b.isDefault && a.index == b.index &&
               (a.index != kNoIndex || a.rgb == b.rgb);
    };
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const Cell cell = s.cell(r, c);
            const bool textCounts = blanksToo || !blank(cell);
            if (!same(cell.rawBg, want.blue) || (textCounts && !same(cell.rawFg, want.grey))) {
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": fg " +
                       describe(cell.rawFg) + " bg " + describe(cell.rawBg);
            }
        }
    }
    return "";
}

class TerminalMatrixColours : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminalMatrixColours, StartScreenArrivesInTheTerminalsForm) {
    const Terminal& t = GetParam();
    const std::string missing = MissingFor(t.host, t.inside);
    if (!missing.empty()) CANNOT_RUN("no " << missing);
    HostedRun run(optionsFor(t));
    Session& s = run.session();
    const FormColours want = coloursOf(t.colours);
    const bool direct = t.host == Host::Direct;
    s.waitUntil([&] { return s.row(1) == "C:\\>" && firstCellNotIn(s, want, direct).empty(); },
                5000);
    EXPECT_EQ(s.row(1), "C:\\>");
    EXPECT_EQ(firstCellNotIn(s, want, direct), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrixColours, ::testing::ValuesIn(kTerminals),
                         support::CaseName);

}  // namespace
}  // namespace e2e
