/*
 * Drives the renderer with frames and checks the bytes it sends, mostly by feeding them to a
 * libvterm emulator and comparing the emulated screen with the frame cell by cell. A Session holds
 * the frame, the renderer and the emulator: a test edits the frame, show() renders it and feeds
 * the bytes, and expectShowsFrame() compares. Fixed scenarios and seeded random edits run over
 * every variant of the options. Other tests bound or spell out the bytes, check the colour tables,
 * limit memory on huge terminals, and match two renderers of which one is told the rows written.
 */
#include "terminal/render/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "console/text_screen.h"
#include "pc/glyphs.h"
#include "terminal/colours.h"
#include "terminal/sequences.h"
#include "tests/support/case_name.h"
#include "tests/support/vterm_emulator.h"

namespace terminal::render {
namespace {

// An attribute byte holds the foreground in its low four bits, the background in the next three
// and blink in the top bit: 0x17 is foreground 7 on background 1.
constexpr std::uint8_t kBlue = 0x17;  // light grey on blue

using support::Emulator;

// ---- Frames ----

Frame BlankFrame(std::uint8_t attr = kBlue, int rows = 25, int cols = 80) {
    Frame frame;
    frame.height = rows;
    frame.width = cols;
    // Cells lie row by row, so the one at (row, col), both counted from 1, is number (row - 1) *
    // cols + col - 1. RandomEdits::shiftRow relies on that order.
    frame.cells.assign(static_cast<std::size_t>(rows * cols), Cell{' ', attr});
    return frame;
}

// Writes from (row, col) rightwards and drops what passes the right edge instead of wrapping: 30
// characters put at column 70 of 80 fill columns 70 to 80 and lose the other 19.
void Put(Frame& frame, int row, int col, const std::string& text, std::uint8_t attr = kBlue) {
    for (char ch : text) {
        if (col > frame.width) break;
        frame.at(row, col++) = Cell{static_cast<std::uint8_t>(ch), attr};
    }
}

// Repeats one sentence until it is long enough, then cuts it to exactly `width` characters. For
// row 10 the sentence "Row 10 holds words, 70. " has 24, so a width of 80 takes four copies, 96
// characters, and cuts 16; a width of 0 gives an empty string.
std::string LineOfText(int row, int width) {
    std::string text;
    while (static_cast<int>(text.size()) < width)
        text += "Row " + std::to_string(row) + " holds words, " + std::to_string(row * 7) + ". ";
    return text.substr(0, static_cast<std::size_t>(width));
}

Frame TextFrame(std::uint8_t attr = kBlue) {
    Frame frame = BlankFrame(attr);
    // The row number is part of the text, so no two rows are alike and a row that a scroll leaves
    // in the wrong place shows up as a difference.
    for (int row = 1; row <= frame.height; ++row) Put(frame, row, 1, LineOfText(row, 80), attr);
    return frame;
}

// Scrolls rows top..bottom of the frame up by one, as the console does, and notes it.
void ScrollUp(Frame& frame, int top, int bottom, std::uint8_t attr = kBlue) {
    // Copying goes from the top down, so each row is read before it is overwritten.
    for (int row = top; row < bottom; ++row)
        for (int col = 1; col <= frame.width; ++col) frame.at(row, col) = frame.at(row + 1, col);
    for (int col = 1; col <= frame.width; ++col) frame.at(bottom, col) = Cell{' ', attr};
    // One entry is added for each scroll by one row, so three calls before a render leave three
    // entries in order.
    frame.scrolls.push_back({top, bottom});
}

// ---- What the emulated screen should show ----

constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
// The RGB value of each PC colour as 0xRRGGBB, indexed by the PC colour number; ShowsColour and
// the nearest-colour test both measure against it.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Tells whether a colour read back from libvterm is the one the tier should produce for PC colour
// `pc`, 0 to 15. The form has to match as well as the value: an indexed colour does not pass for a
// direct one, even if both would look the same.
bool ShowsColour(const VTermColor& colour, int pc, ColourTier tier) {
    if (tier == ColourTier::Cube256)
        return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == kCube256OfPc[pc];
    if (tier == ColourTier::Direct24) {
        const std::uint32_t rgb = kVga[pc];
        // The default mask must be clear because libvterm can also give its default colours as
        // RGB; a cell left in the terminal's default would otherwise pass whenever the values
        // happened to agree.
        return VTERM_COLOR_IS_RGB(&colour) && !(colour.type & VTERM_COLOR_DEFAULT_MASK) &&
               colour.rgb.red == (rgb >> 16) && colour.rgb.green == ((rgb >> 8) & 0xFF) &&
               colour.rgb.blue == (rgb & 0xFF);
    }
    // PC colours have blue in bit 0 and red in bit 2, ANSI colours the reverse, so the low three
    // bits go through kAnsi and the bright bit is kept. PC 14 becomes kAnsi[6] + 8 = 11.
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == kAnsi[pc & 7] + (pc & 8);
}

// Codes 0, 32 and 255 all draw nothing, so the comparison treats them alike and ignores their
// foreground and blink.
bool IsBlankCode(std::uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255;
}

// Without UTF-8 just the printable ASCII codes 32 to 126 can be sent as they are, and '?' is
// expected for the rest. Blank codes never get here from Differences, which tests them first.
std::uint32_t GlyphShown(std::uint8_t ch, bool utf8) {
    if (utf8 || (ch >= 32 && ch < 127)) return pc::GlyphOf(ch);
    return '?';
}

// Describes the first cells where the emulated screen differs from the frame; empty if none.
// A blank shows only its background.
std::string Differences(const Emulator& vt, const Frame& frame, const RendererOptions& options) {
    std::string report;
    int count = 0;
    // Only the part that both the terminal and the grid cover can be compared: a 25 x 80 frame on
    // a 20 x 60 terminal is checked over 20 rows and 60 columns.
    const int rows = std::min(vt.rows(), frame.height), cols = std::min(vt.cols(), frame.width);
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            const Cell want = frame.at(row, col);
            const VTermScreenCell got = vt.cell(row, col);
            const bool blank = IsBlankCode(want.ch);
            // The background is compared for every cell, with blink masked out of the attribute's
            // upper half. A blank may read back as 0, an erased cell, or as a written space, since
            // the renderer is free to use either.
            const bool same = ShowsColour(got.bg, (want.attr >> 4) & 7, options.colours) &&
                              (blank ? got.chars[0] == 0 || got.chars[0] == ' '
                                     : got.chars[0] == GlyphShown(want.ch, options.utf8) &&
                                           ShowsColour(got.fg, want.attr & 15, options.colours) &&
                                           got.attrs.blink == ((want.attr & 0x80) != 0));
            // The count goes up only for a cell that differs, and the same count serves the check
            // outside the grid, so a badly broken screen gives at most five lines.
            if (!same && count++ < 5)
                report += "(" + std::to_string(row) + "," + std::to_string(col) + ") wants code " +
                          std::to_string(want.ch) + " attr " + std::to_string(want.attr) +
                          ", shows U+" + std::to_string(got.chars[0]) + "\n";
        }
    }
    // Outside the grid the terminal is left alone.
    for (int row = 1; row <= vt.rows(); ++row) {
        for (int col = 1; col <= vt.cols(); ++col) {
            if (row <= frame.height && col <= frame.width) continue;
            const VTermScreenCell got = vt.cell(row, col);
            // A cell outside the grid must still be erased and in the default background. On a 30
            // x 100 terminal that covers rows 26 to 30 and columns 81 to 100, which a clear or
            // scroll of the whole screen in the frame's colour would spoil.
            if ((got.chars[0] != 0 || !VTERM_COLOR_IS_DEFAULT_BG(&got.bg)) && count++ < 5)
                report += "(" + std::to_string(row) + "," + std::to_string(col) +
                          ") outside the grid was written\n";
        }
    }
    return report;
}

// ---- A session: a renderer driving an emulated terminal ----

class Session {
  public:
    // The renderer and the emulator get the same size and the same options, so the emulator erases
    // with the background colour just when the renderer is told that the terminal does.
    Session(RendererOptions options, int rows = 25, int cols = 80)
        : options_(options), renderer_(options), vt_(rows, cols) {
        renderer_.setTerminalSize(rows, cols);
        vt_.backgroundErase = options.backgroundErase;
        // These modes are set here because the tests drive the renderer alone. With autowrap on, a
        // glyph in the last column could carry the next one over to the following row.
        vt_.feed(std::string(seq::kScrollRegionReset) + std::string(seq::kAutowrapOff) +
                 std::string(seq::kSgrReset));
    }

    // Tests edit this frame in place. It lasts from one show() to the next, so each step is a
    // change to what the terminal already shows.
    Frame frame = BlankFrame();

    // Renders the frame, feeds the bytes to the emulator, and returns them.
    std::string show() {
        std::string bytes;
        renderer_.render(frame, bytes);
        vt_.feed(bytes);
        // The scrolls and bells belong to one render. Left in the frame, they would be applied
        // again at the next show() and the rows would move twice.
        frame.scrolls.clear();
        frame.bells = 0;
        return bytes;
    }
    // The emulator is resized before the renderer is told, and the invalidation makes the next
    // render treat the contents as unknown, because cells may have been lost or added.
    void resize(int rows, int cols) {
        vt_.feed("\x1b[0m");  // libvterm fills new cells with the current background
        vt_.resize(rows, cols);
        renderer_.setTerminalSize(rows, cols);
        renderer_.invalidate();
    }
    // Scribbles over the terminal behind the renderer's back, as a suspended program might.
    void scribble() {
        // Besides stray text, this leaves a changed pen (bold, reverse, yellow on red), a visible
        // cursor and a cursor at row 3, column 3, so a renderer that still trusted any of its
        // remembered state would paint wrongly.
        vt_.feed("\x1b[0;1;7;33;41m\x1b[Hjunk\x1b[5;5Hmore junk\x1b[?25h\x1b[3;3H");
        renderer_.invalidate();
    }
    // Clears the terminal in its default colours behind the renderer's back, as a shell might
    // while the program is stopped.
    void wipe() {
        vt_.feed("\x1b[0m\x1b[2J\x1b[H");
        renderer_.invalidate();
    }
    // A hidden cursor may stand anywhere.
    void expectShowsFrame() const {
        // The frame can be compared after show() because show() clears only its scrolls and bells;
        // cells and cursor stay as they were rendered.
        EXPECT_EQ(Differences(vt_, frame, options_), "");
        EXPECT_EQ(vt_.cursorVisible, frame.cursorVisible);
        if (!frame.cursorVisible) return;
        EXPECT_EQ(vt_.cursor(), cursorWanted());
        // The shape is not compared for the Linux console, which sets its cursor by a sequence of
        // its own; RenderLinuxConsole looks for that sequence in the bytes instead.
        if (!options_.linuxConsole) {
            const bool underline = frame.cursorShape == CursorShape::Underline;
            EXPECT_EQ(vt_.cursorShape,
                      underline ? VTERM_PROP_CURSORSHAPE_UNDERLINE : VTERM_PROP_CURSORSHAPE_BLOCK);
            EXPECT_TRUE(vt_.cursorBlink);
        }
    }
    int bellsHeard() const { return vt_.bells; }
    // Where the program leaves the cursor at the end.
    void leave(int row, int col) {
        // Feeds the emulator directly, without the renderer, so that a test can see the cursor
        // still obeys a plain move after the last render.
        vt_.feed("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H\x1b[?25h");
    }
    Pos cursorShown() const { return vt_.cursor(); }
    // The frame's cursor held inside the part that is visible: at (25, 80) in the frame, it is
    // expected at (20, 60) on a 20 x 60 terminal.
    Pos cursorWanted() const {
        return {std::clamp(frame.cursorRow, 1, std::min(vt_.rows(), frame.height)),
                std::clamp(frame.cursorCol, 1, std::min(vt_.cols(), frame.width))};
    }

  private:
    RendererOptions options_;
    Renderer renderer_;
    Emulator vt_;
};

// ---- Sequences of frames: after each step the terminal shows the frame ----

using Step = std::function<void(Session&)>;

// A named list of edits for one terminal size. Each step works on the frame the steps before it
// left, and the screen is rendered and checked after each one, so the order of the steps matters.
struct Scenario {
    const char* name;
    int rows, cols;  // the terminal
    std::vector<Step> steps;
};

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"FullScreen", 25, 80, {[](Session& s) { s.frame = TextFrame(); }}},
        {"SingleCells",
         25,
         80,
         {[](Session& s) { s.frame = TextFrame(); },
          [](Session& s) { s.frame.at(12, 40).ch = 'X'; },
          [](Session& s) { s.frame.at(1, 80).ch = '#'; },
          [](Session& s) {
              // This is the last cell of the screen, where a wrap would scroll everything up. Code
              // 219 is also not printable ASCII, so the variant without UTF-8 expects '?' here.
              s.frame.at(25, 80) = Cell{219, 0x4E};
          },
          [](Session& s) { s.frame.at(25, 1).ch = 1; }}},
        // Changes far apart in one row, then between them: each render must paint every cell
        // from the row's first change to its last, and only those are left to examine.
        {"ChangesAtBothEndsOfARow",
         25,
         80,
         {[](Session& s) { s.frame = TextFrame(); },
          [](Session& s) {
              s.frame.at(5, 1).ch = '<';
              s.frame.at(5, 80).ch = '>';
          },
          [](Session& s) { s.frame.at(5, 40).ch = '|'; },
          [](Session& s) {
              for (int col = 30; col <= 80; ++col) s.frame.at(5, col).ch = ' ';
          },
          [](Session& s) {
              // The scroll carries row 5, edited in the steps before, up to row 4, so this star
              // and the one in the next step test that the record of changed columns moves with
              // the row.
              ScrollUp(s.frame, 1, 25);
              s.frame.at(4, 2).ch = '*';
          },
          [](Session& s) { s.frame.at(4, 79).ch = '*'; }}},
        {"Colours",
         25,
         80,
         {[](Session& s) {
              // Shows each of the 256 attribute bytes once, 16 to a row and three columns apart:
              // attribute 0x9F, which is 159, lands at row 10, column 46. The characters are
              // letters, never blanks, so the foreground is always compared.
              for (int attr = 0; attr < 256; ++attr)
                  s.frame.at(1 + attr / 16, 1 + attr % 16 * 3) = Cell{
                      static_cast<std::uint8_t>('A' + attr % 26), static_cast<std::uint8_t>(attr)};
          },
          [](Session& s) { s.frame.at(3, 4).attr ^= 0x80; },  // blink only
          [](Session& s) { s.frame.at(3, 7).attr ^= 0x08; },  // bright only
          [](Session& s) { s.frame.at(3, 10).attr ^= 0x70; },
          [](Session& s) {  // blanks that differ only in foreground or blink
              // 0x9F, 0x12 and 0x1C share background 1 with the cells around them, so all three
              // must look like plain blue blanks.
              s.frame.at(20, 1) = Cell{' ', 0x9F};
              s.frame.at(20, 2) = Cell{0, 0x12};
              s.frame.at(20, 3) = Cell{255, 0x1C};
          }}},
        {"ScrollKeepingTheBottomRow",
         25,
         80,
         {[](Session& s) {
              s.frame = TextFrame();
              Put(s.frame, 25, 1, std::string(80, '='), 0x70);
          },
          [](Session& s) {
              ScrollUp(s.frame, 1, 24);
              Put(s.frame, 24, 1, "C:\\>DIR");
          },
          [](Session& s) {
              // The scrolled range changes in the middle of the list: after three scrolls of rows
              // 1 to 24, the scroll of 1 to 25 lifts the row of '=' to row 24 and leaves row 25
              // blank.
              for (int i = 0; i < 3; ++i) ScrollUp(s.frame, 1, 24);
              ScrollUp(s.frame, 1, 25);
              Put(s.frame, 23, 1, "after four scrolls");
          }}},
        {"ScrollAboveABlankBottomRow",
         25,
         80,
         {[](Session& s) {
              s.frame = TextFrame();
              Put(s.frame, 25, 1, std::string(80, ' '));
          },
          [](Session& s) {
              // Row 25 is blank in the colour the scroll brings in, so scrolling all 25 rows would
              // look the same as scrolling 24. Three scrolls leave rows 22 to 24 blank, and the
              // text goes into the first of them.
              for (int i = 0; i < 3; ++i) ScrollUp(s.frame, 1, 24);
              Put(s.frame, 22, 1, "three rows up");
          },
          [](Session& s) {
              ScrollUp(s.frame, 1, 24);
              Put(s.frame, 24, 1, "C:\\>");
              s.frame.cursorRow = 24;
              s.frame.cursorCol = 5;
              s.frame.cursorVisible = true;
          },
          [](Session& s) {
              // By the time the frame is rendered row 25 holds text, although it was blank on the
              // terminal, so the scroll and the new text must both come out right.
              ScrollUp(s.frame, 1, 24);
              Put(s.frame, 25, 70, "status");  // the bottom row is not blank after all
          }}},
        {"ScrollOfTheWholeScreen",
         25,
         80,
         {[](Session& s) { s.frame = TextFrame(); },
          [](Session& s) {
              ScrollUp(s.frame, 1, 25);
              ScrollUp(s.frame, 1, 25);
              Put(s.frame, 25, 1, "C:\\>");
          }}},
        {"Clear",
         25,
         80,
         {[](Session& s) { s.frame = TextFrame(); },
          [](Session& s) {
              s.frame = BlankFrame();
              Put(s.frame, 1, 1, "C:\\>");
              s.frame.cursorCol = 5;
              s.frame.cursorVisible = true;
          },
          [](Session& s) { s.wipe(); }}},
        {"SmallerTerminal",
         20,
         60,
         {[](Session& s) { s.frame = TextFrame(); },
          [](Session& s) {
              // Cell (25, 80) is outside this 20 x 60 terminal, while (20, 60) is its last cell.
              // The step after this one scrolls all 25 rows, which brings row 21, out of view
              // until then, into row 20.
              s.frame.at(25, 80).ch = 'Z';
              s.frame.at(20, 60).ch = 'Y';
              s.frame.cursorRow = 25;
              s.frame.cursorCol = 80;
          },
          [](Session& s) { ScrollUp(s.frame, 1, 25); }}},
        {"LargerTerminal",
         30,
         100,
         {[](Session& s) { s.frame = TextFrame(); },
          [](Session& s) {
              // Clears and scrolls a grid smaller than the terminal: neither may touch the rows
              // below it or the columns to its right, which must keep the default background.
              s.frame = BlankFrame(0x1F);
              ScrollUp(s.frame, 1, 25, 0x1F);
          }}},
        {"InvalidateAndRepaint",
         25,
         80,
         {[](Session& s) { s.frame = TextFrame(); }, [](Session& s) { s.scribble(); },
          [](Session& s) { s.wipe(); }, [](Session& s) { s.resize(24, 70); },
          [](Session& s) { s.resize(25, 80); }}},
        {"InsertAndDeleteInARow",
         25,
         80,
         {[](Session& s) { Put(s.frame, 5, 1, "C:\\>COPY A:*.* B:"); },
          [](Session& s) { Put(s.frame, 5, 6, "XCOPY A:*.* B:"); },   // inserted X
          [](Session& s) { Put(s.frame, 5, 5, "XCOPY A:*.* B: "); },  // deleted C
          [](Session& s) { Put(s.frame, 5, 5, "COPY A:*.* B:  "); }}},
        {"Cursor",
         25,
         80,
         {[](Session& s) { s.frame.cursorVisible = true; },
          [](Session& s) { s.frame.cursorShape = CursorShape::HalfBlock; },
          [](Session& s) {
              // The cursor moves while it is hidden, so the next step has to place it at (25, 80)
              // and change its shape in the same render that shows it.
              s.frame.cursorVisible = false;
              s.frame.cursorRow = 25;
              s.frame.cursorCol = 80;
              s.frame.bells = 2;
          },
          [](Session& s) {
              s.frame.cursorVisible = true;
              s.frame.cursorShape = CursorShape::Underline;
          }}},
    };
    return scenarios;
}

// One set of renderer options to run the shared tests with. Each entry sets at most one option and
// leaves the others at their defaults, so a failure in one variant alone points to that option.
struct Variant {
    const char* name;
    RendererOptions options;
};
const Variant kVariants[] = {
    {"Indexed", {}},
    {"Truecolor", {.colours = ColourTier::Direct24}},
    {"Cube256", {.colours = ColourTier::Cube256}},
    {"NoBackgroundErase", {.backgroundErase = false}},
    {"Ascii", {.utf8 = false}},
    {"LinuxConsole", {.linuxConsole = true}},
};

// GoogleTest finds these PrintTo overloads by argument type and uses them to print a parameter;
// without them it would fall back on dumping the bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}
void PrintTo(const Variant& variant, std::ostream* os) {
    *os << variant.name;
}

class RenderSequences : public ::testing::TestWithParam<std::tuple<Scenario, Variant>> {};

TEST_P(RenderSequences, TerminalShowsEachFrame) {
    const auto& [scenario, variant] = GetParam();
    Session session(variant.options, scenario.rows, scenario.cols);
    int bells = 0;
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        scenario.steps[i](session);
        // The bells are added up before show(), which sets the frame's count back to 0, and each
        // frame counts for no more than kMaxBellsPerFrame.
        bells += std::min(session.frame.bells, kMaxBellsPerFrame);
        session.show();
        session.expectShowsFrame();
    }
    EXPECT_EQ(session.bellsHeard(), bells);
}

INSTANTIATE_TEST_SUITE_P(, RenderSequences,
                         ::testing::Combine(::testing::ValuesIn(Scenarios()),
                                            ::testing::ValuesIn(kVariants)),
                         [](const auto& test) {
                             // Joins the two names, as in "CursorAscii". GoogleTest needs names
                             // that are unique and made of letters and digits, so the entries of
                             // both tables have to keep to that.
                             return std::string(std::get<0>(test.param).name) +
                                    std::get<1>(test.param).name;
                         });

// ---- Random frames, edits and scrolls ----

class RandomEdits {
  public:
    // Draws every choice from one generator, so a seed stands for a whole run of edits. Adding,
    // removing or reordering a pick() changes all the edits that follow it.
    explicit RandomEdits(unsigned seed) : rng_(seed) {}

    // Makes one random change to the session. The frame stays 25 x 80 throughout, which the
    // literal bounds below depend on; only the terminal is resized.
    void apply(Session& s) {
        Frame& f = s.frame;
        switch (pick(10)) {
            case 0:
                Put(f, 1 + pick(25), 1 + pick(80), LineOfText(pick(99), pick(30)), attr());
                break;
            case 1:
                for (int n = pick(20); n > 0; --n)
                    f.at(1 + pick(25), 1 + pick(80)) = Cell{static_cast<std::uint8_t>(pick(256)),
                                                            static_cast<std::uint8_t>(pick(256))};
                break;
            case 2:
                fillBlank(f, attr());
                break;
            case 3: {
                // The range always has at least two rows and ends inside the grid: top 24 gives
                // pick(1) = 0 and so bottom 25, and top 1 gives a bottom from 2 to 25.
                const int top = 1 + pick(24);
                const int bottom = top + 1 + pick(25 - top);
                for (int n = 1 + pick(3); n > 0; --n) ScrollUp(f, top, bottom, attr());
                break;
            }
            case 4:
                // Replaces the whole frame, so cursor, bells and any scrolls noted by an earlier
                // edit of the same step go back to their starting values as well.
                f = BlankFrame(attr());
                break;
            case 5:
                shiftRow(f);
                break;
            case 6:
                f.cursorRow = 1 + pick(25);
                f.cursorCol = 1 + pick(80);
                f.cursorVisible = pick(2) == 0;
                f.cursorShape = pick(2) ? CursorShape::Underline : CursorShape::HalfBlock;
                f.bells = pick(2);
                break;
            case 7:  // typing at the cursor
                f.at(f.cursorRow, f.cursorCol).ch = static_cast<std::uint8_t>('a' + pick(26));
                // The cursor stops at column 80, so further typing overwrites the last cell as
                // long as it stays there.
                f.cursorCol = std::min(f.cursorCol + 1, 80);
                break;
            case 8:
                if (pick(4) == 0) s.scribble();
                break;
            default:
                // About one edit in 60 resizes the terminal, to between 10 and 29 rows and 40 and
                // 89 columns, so it may become smaller or larger than the grid on either side.
                if (pick(6) == 0) s.resize(10 + pick(20), 40 + pick(50));
                break;
        }
    }

  private:
    // Gives 0 to n - 1. The distribution needs a range that is not empty, so n must be at least 1;
    // callers that shrink the range, such as pick(26 - top) with top at most 25, keep to that.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::uint8_t attr() {
        static constexpr std::uint8_t kCommon[] = {kBlue, 0x1F, 0x71, 0x07, 0x9E};
        // Two times in three this is one of five common attributes, so neighbouring edits often
        // share colours; otherwise it is any byte, blink included.
        return pick(3) ? kCommon[pick(5)] : static_cast<std::uint8_t>(pick(256));
    }
    void fillBlank(Frame& f, std::uint8_t a) {
        // Both ends are included and stay inside the grid: with top 25, pick(26 - top) is 0 and
        // the block is one row high.
        const int top = 1 + pick(25), left = 1 + pick(80);
        const int bottom = top + pick(26 - top), right = left + pick(81 - left);
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) f.at(r, c) = Cell{' ', a};
    }
    // Text from a column on moves right or left by a few cells, as in line editing.
    void shiftRow(Frame& f) {
        const int row = 1 + pick(25), col = 1 + pick(70), by = 1 + pick(3);
        std::vector<Cell> cells(f.cells.begin() + (row - 1) * 80, f.cells.begin() + row * 80);
        if (pick(2)) {
            // The row is now 80 + by cells long; the copy at the end takes the first 80, so what
            // was pushed past the right edge is lost.
            cells.insert(cells.begin() + col - 1, static_cast<std::size_t>(by), Cell{'i', attr()});
        } else {
            // With col at most 70 and by at most 3, the cells erased end at column 72 at the
            // latest. Blanks then fill the row up to 80 again, which the copy below needs.
            cells.erase(cells.begin() + col - 1, cells.begin() + col - 1 + by);
            cells.insert(cells.end(), static_cast<std::size_t>(by), Cell{' ', kBlue});
        }
        std::copy(cells.begin(), cells.begin() + 80, f.cells.begin() + (row - 1) * 80);
    }

    std::mt19937 rng_;
};

class RenderProperty : public ::testing::TestWithParam<Variant> {};

TEST_P(RenderProperty, TerminalShowsEveryRandomFrame) {
    // Each seed begins with a new session, so nothing carries over from one run to the next and a
    // failing seed can be repeated alone.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Session session(GetParam().options);
        RandomEdits edits(seed);
        session.frame = TextFrame();
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            // One, two or three edits go into a frame in turn, so scrolls, clears and writes also
            // meet within a single render.
            for (int n = 1 + step % 3; n > 0; --n) edits.apply(session);
            session.show();
            session.expectShowsFrame();
            // Each frame is built on the screen the last one left, so after the first difference
            // the later ones would only repeat it.
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, RenderProperty, ::testing::ValuesIn(kVariants), support::CaseName);

// ---- Economy ----

// The parameters of each control sequence CSI <digits and ;> `final` in the bytes.
std::vector<std::string> CsiParams(const std::string& bytes, char final) {
    std::vector<std::string> found;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // The first byte after the digits and semicolons is taken as the final one.
        // "\x1b[0;37;44m" gives "0;37;44" for 'm', "\x1b[r" gives an empty string for 'r', and
        // "\x1b[?25h" is not matched for 'h' because it stops at '?'.
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && bytes[end] == final)
            found.push_back(bytes.substr(at + 2, end - at - 2));
    }
    return found;
}

class RenderEconomy : public ::testing::Test {
  protected:
    Session session{RendererOptions{}};

    void SetUp() override {
        // The first frame is painted here and its bytes dropped, so the tests measure only what a
        // later change costs.
        session.frame = TextFrame();
        session.frame.cursorRow = 25;
        session.frame.cursorCol = 1;
        session.show();
    }
};

TEST_F(RenderEconomy, NothingChangedSendsNothing) {
    EXPECT_EQ(session.show(), "");
}

// Each bell of one burst of input sounds, changed cells or not; a flood of them stays short.
TEST_F(RenderEconomy, EachBellOfAFrameSoundsUpToABound) {
    // The three cases share one session, so the emulator's total at the end must be the sum of
    // what each was allowed to send: 3 + 2 + kMaxBellsPerFrame.
    const struct {
        int bells;
        bool withChange;
        long sent;
    } cases[] = {{3, false, 3}, {2, true, 2}, {624985, false, kMaxBellsPerFrame}};
    int heard = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bells) + (c.withChange ? " with a change" : " alone"));
        if (c.withChange) session.frame.at(12, 40).ch = 'B';
        session.frame.bells = c.bells;
        const std::string bytes = session.show();
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\a'), c.sent);
        heard += static_cast<int>(c.sent);
    }
    EXPECT_EQ(session.bellsHeard(), heard);
}

TEST_F(RenderEconomy, OneCellCostsAFewBytes) {
    session.frame.at(12, 40).ch = 'X';
    // A cursor move such as "\x1b[12;40H" takes 8 bytes and the glyph one more, so 20 leaves room
    // for a colour change but not for repainting the row.
    EXPECT_LT(session.show().size(), 20u);
    session.frame.at(3, 70).attr = 0x1E;
    EXPECT_LT(session.show().size(), 20u);
    session.expectShowsFrame();
}

TEST_F(RenderEconomy, TypingAtTheCursorCostsTheGlyph) {
    session.frame.cursorVisible = true;
    session.frame.cursorRow = 10;
    session.frame.cursorCol = 5;
    // Puts the terminal's cursor on the cell about to change. Writing the glyph moves it on to the
    // column the frame wants next, and the pen already has the right colours, so nothing but the
    // glyph is needed.
    session.show();
    session.frame.at(10, 5).ch = 'd';
    session.frame.cursorCol = 6;
    EXPECT_EQ(session.show(), "d");
    session.frame.at(10, 6).ch = 130;  // é
    session.frame.cursorCol = 7;
    EXPECT_EQ(session.show(), "\u00E9");
}

// From a known pen only what changes is sent; from an unknown one, a full SGR.
TEST_F(RenderEconomy, ColourChangeSendsOnlyTheChangedPart) {
    // Each case changes one part of light grey on blue: 0x14 the foreground to PC red, which is
    // ANSI 1 and so 31, 0x47 the background in the same way to 41, 0x97 adds blink, and 0x1F makes
    // the foreground bright white.
    const struct {
        std::uint8_t attr;
        const char* sgr;
    } cases[] = {{0x14, "\x1b[31m"}, {0x47, "\x1b[41m"}, {0x97, "\x1b[5m"}, {0x1F, "\x1b[97m"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sgr + 1);
        // A new session for each case puts the pen back to kBlue, so the colours of one case do
        // not affect what the next has to send.
        Session fresh{RendererOptions{}};
        fresh.frame = TextFrame();
        fresh.frame.cursorRow = 10;
        fresh.frame.cursorCol = 5;
        fresh.frame.cursorVisible = true;
        EXPECT_EQ(CsiParams(fresh.show(), 'm').at(0).substr(0, 2), "0;");
        fresh.frame.at(10, 5).attr = c.attr;
        fresh.frame.cursorCol = 6;
        // The "1" is the glyph of the cell itself: column 5 of "Row 10 holds words".
        EXPECT_EQ(fresh.show(), std::string(c.sgr) + "1");
    }
}

// As in the fake format: a counter that changes while the cursor is hidden costs the step back
// and the digit; the cursor is placed again only when it is shown.
TEST_F(RenderEconomy, HiddenCursorStaysWhereThePaintingEnded) {
    // The text is 11 characters long and fills columns 10 to 20, so painting ends with the cursor
    // at column 21. One backspace brings it onto the digit, and writing the digit takes it back to
    // 21 for the next round.
    Put(session.frame, 20, 10, "Cylinder  1");
    session.show();
    for (char digit = '2'; digit <= '9'; ++digit) {
        session.frame.at(20, 20).ch = static_cast<std::uint8_t>(digit);
        EXPECT_EQ(session.show(), std::string("\b") + digit);
    }
    session.expectShowsFrame();

    session.scribble();  // the terminal's cursor is no longer where the renderer left it
    session.frame.at(20, 20).ch = '0';
    session.show();
    session.expectShowsFrame();

    session.frame.cursorVisible = true;
    session.frame.cursorRow = 12;
    session.frame.cursorCol = 34;
    session.show();
    session.expectShowsFrame();
    session.frame.cursorVisible = false;
    session.show();
    session.leave(7, 8);
    EXPECT_EQ(session.cursorShown(), (Pos{7, 8}));
}

// Rows 1..R-1 scroll. When row R is blank in the colour the scroll brings in, the whole screen
// scrolls without a scroll region; otherwise the region keeps row R in place. Rows of the
// terminal below the grid are never scrolled.
TEST(RenderScrollAboveTheBottomRow, ScrollsTheWholeScreenWhenThatLooksTheSame) {
    const struct {
        const char* name;
        RendererOptions options;
        int rows;          // the terminal's
        int scrollBottom;  // the frame scrolls rows 1..scrollBottom
        int count;
        std::uint8_t belowAttr;  // the row below them, blank in these colours
        bool belowText;
        bool region;  // a scroll region is wanted
    } cases[] = {
        {"BlankBottomRow", {}, 25, 24, 4, kBlue, false, false},
        {"BlankBottomRowOneScroll", {}, 25, 24, 1, kBlue, false, false},
        {"BlankBottomRowTruecolor",
         {.colours = ColourTier::Direct24},
         25,
         24,
         4,
         kBlue,
         false,
         false},
        {"BottomRowWithText", {}, 25, 24, 4, kBlue, true, true},
        {"BottomRowInAnotherColour", {}, 25, 24, 4, 0x70, false, true},
        {"LinuxConsole", {.linuxConsole = true}, 25, 24, 4, kBlue, false, false},
        {"LinuxConsoleBottomRowWithText", {.linuxConsole = true}, 25, 24, 1, kBlue, true, true},
        {"SmallerTerminal", {}, 20, 19, 3, kBlue, false, false},
        {"TerminalOneRowTaller", {}, 26, 25, 3, kBlue, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.options, c.rows, 80);
        session.frame = TextFrame();
        // With scrollBottom at 25 the frame has no row below the scrolled ones; the row to be kept
        // is then the terminal's own row 26, outside the grid.
        if (c.scrollBottom < 25)
            Put(session.frame, c.scrollBottom + 1, 1,
                c.belowText ? LineOfText(99, 80) : std::string(80, ' '), c.belowAttr);
        session.frame.cursorRow = c.scrollBottom;
        session.show();
        for (int i = 0; i < c.count; ++i) ScrollUp(session.frame, 1, c.scrollBottom);
        Put(session.frame, c.scrollBottom, 1, "C:\\>");
        const std::string bytes = session.show();
        session.expectShowsFrame();
        // CSI r sets or resets the scroll region, so finding none means the whole screen was
        // scrolled.
        EXPECT_EQ(CsiParams(bytes, 'r').empty(), !c.region) << ::testing::PrintToString(bytes);
        if (c.options.linuxConsole) {
            EXPECT_TRUE(CsiParams(bytes, 'S').empty());
        }
        // Even with a scroll region set and reset, the cost stays under half of one repainted row
        // of 80 cells.
        EXPECT_LT(bytes.size(), 40u);
    }
}

TEST_F(RenderEconomy, ScrollMovesRowsInsteadOfRepainting) {
    ScrollUp(session.frame, 1, 25);
    Put(session.frame, 25, 1, "C:\\>");
    session.frame.cursorCol = 5;
    EXPECT_LT(session.show().size(), 20u);
    session.expectShowsFrame();
}

TEST_F(RenderEconomy, BlankScreenIsClearedNotWritten) {
    session.frame = BlankFrame();
    Put(session.frame, 1, 1, "C:\\>");
    session.frame.cursorCol = 5;
    // Writing the blanks out would take about 2000 bytes, so under 20 is only possible by erasing.
    EXPECT_LT(session.show().size(), 20u);
    session.expectShowsFrame();
}

TEST(RenderLinuxConsole, ScrollsWithLineFeedsAndSetsItsOwnCursor) {
    Session session({.linuxConsole = true});
    session.frame = TextFrame();
    session.show();
    // Row 25 holds text and must stay in place, so this is a scroll of part of the screen, not one
    // the whole screen could stand in for.
    ScrollUp(session.frame, 1, 24);
    session.frame.cursorVisible = true;
    session.frame.cursorShape = CursorShape::HalfBlock;
    const std::string bytes = session.show();
    EXPECT_TRUE(CsiParams(bytes, 'S').empty());
    EXPECT_NE(bytes.find("\x1b[?4c"), std::string::npos);
    session.expectShowsFrame();
}

// ---- Colour tiers ----

// The 256-colour tier takes for each PC colour the nearest of the cube and grey ramp by squared
// RGB distance.
TEST(RenderColourTiers, NearestOfTheCubeAndGreyRamp) {
    // For PC 7, 0xAAAAAA, grey 248 is 2 away in each channel and scores 12, while the cube's
    // 0xAFAFAF is 5 away and scores 75, so the grey ramp wins. For PC 6 the cube's 0xAF5F00 scores
    // 25 + 100 = 125.
    const struct {
        int pc;
        int index;
        std::uint32_t rgb;
    } cases[] = {
        {0, 16, 0x000000},  {1, 19, 0x0000AF}, {6, 130, 0xAF5F00},  {7, 248, 0xA8A8A8},
        {8, 240, 0x585858}, {9, 63, 0x5F5FFF}, {14, 227, 0xFFFF5F}, {15, 231, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc);
        EXPECT_EQ(kCube256OfPc[c.pc], c.index);
        EXPECT_EQ(RgbOf256(c.index), c.rgb);
    }
    // No index of 16..255 is nearer to any PC colour than the one chosen.
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift : {16, 8, 0}) {
            // Each channel is made signed before subtracting; the difference of two unsigned
            // values would wrap when the second is larger.
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            sum += d * d;
        }
        return sum;
    };
    // Indexes 0 to 15 are left out because terminals let users change those colours, so their RGB
    // values are not fixed. An equal distance is accepted, so the table may hold either of two
    // equally near colours.
    for (int pc = 0; pc < 16; ++pc)
        for (int index = 16; index < 256; ++index)
            EXPECT_GE(distance(RgbOf256(index), kVga[pc]),
                      distance(RgbOf256(kCube256OfPc[pc]), kVga[pc]))
                << pc << " " << index;
}

// Light grey on blue in each tier's own form.
TEST(RenderColourTiers, EachTierSendsItsOwnForm) {
    // All three are the same attribute 0x17: PC blue is 1 but ANSI blue is 4, hence 44; the
    // 256-colour indexes are 248 and 19; and 170 is 0xAA. The leading 0 resets a pen whose state
    // is not yet known.
    const struct {
        ColourTier tier;
        const char* sgr;
    } cases[] = {
        {ColourTier::Standard16, "\x1b[0;37;44m"},
        {ColourTier::Cube256, "\x1b[0;38;5;248;48;5;19m"},
        {ColourTier::Direct24, "\x1b[0;38;2;170;170;170;48;2;0;0;170m"},
    };
    for (const auto& c : cases) {
        Session session({.colours = c.tier});
        Put(session.frame, 1, 1, "C:\\>");
        const std::string bytes = session.show();
        EXPECT_NE(bytes.find(c.sgr), std::string::npos) << ::testing::PrintToString(bytes);
        session.expectShowsFrame();
    }
}

// ---- Huge terminals ----

// The renderer's memory follows the grid, not the terminal: cells are kept only for the part
// the grid covers, and sizes are counted in wide arithmetic (46341 squared passes INT_MAX).
TEST(RenderHugeTerminal, MemoryFollowsTheGrid) {
    const struct {
        const char* name;
        int rows, cols;  // the terminal, after the start at 25 x 80
    } cases[] = {
        {"8000x8000", 8000, 8000},
        {"46341x46341", 46341, 46341},
        {"BeyondTheLimit", 1 << 30, 1 << 30},
        {"NegativeSides", -5, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The renderer runs without an emulator here, since an emulated screen of these sizes
        // would itself need huge memory; the checks use just the bytes and cellBytes().
        Renderer renderer({});
        renderer.setTerminalSize(25, 80);
        Frame frame = TextFrame();
        std::string bytes;
        renderer.render(frame, bytes);
        // At 25 x 80 the terminal covers the whole grid, so this is already the most the grid
        // should need, whatever size the terminal takes next.
        const std::size_t atStart = renderer.cellBytes();
        renderer.setTerminalSize(c.rows, c.cols);
        frame.at(1, 1).ch = 'k';
        bytes.clear();
        renderer.render(frame, bytes);
        EXPECT_FALSE(bytes.empty());
        EXPECT_LE(renderer.cellBytes(), atStart);
        bytes.clear();
        renderer.render(frame, bytes);
        // The renderer must still remember what it sent: after a change of size the first render
        // sends something, and the same frame again sends nothing, even for negative sides.
        EXPECT_EQ(bytes, "");
    }
}

// A grid of the largest size the console keeps, on a terminal larger still: painted whole, and
// with memory for the grid's cells only.
TEST(RenderHugeTerminal, LargestGridOnALargerTerminal) {
    Renderer renderer({});
    renderer.setTerminalSize(1500, 2000);
    Frame frame = BlankFrame(kBlue, 1000, 1000);
    // Rows go 1, 38, 75 and so on; 27 steps of 37 make 999, so the last row written is exactly row
    // 1000, which the search below looks for.
    for (int row = 1; row <= 1000; row += 37) Put(frame, row, 1, LineOfText(row, 1000));
    std::string bytes;
    renderer.render(frame, bytes);
    EXPECT_NE(bytes.find("Row 1000 holds words"), std::string::npos);
    // Allows 8 bytes for each of the million cells of the grid; keeping cells for the whole 1500 x
    // 2000 terminal would mean three million of them.
    EXPECT_LE(renderer.cellBytes(), std::size_t{1000} * 1000 * 8);
    frame.at(500, 500).ch = '*';
    bytes.clear();
    renderer.render(frame, bytes);
    EXPECT_LT(bytes.size(), 20u);
}

// ---- The rows a frame notes as written ----

// The console's screen notes the rows it writes, and the renderer compares only those: the
// bytes must be those of comparing every row, whatever the screen did (typing, scrolling the
// window or the whole screen, clearing, the key legend, colours, a repaint after a resize).
class RenderWrittenRows : public ::testing::TestWithParam<Variant> {};

TEST_P(RenderWrittenRows, SameBytesAsComparingEveryRow) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        console::TextScreen screen;
        // The two renderers have the same options and go through the same sizes and frames; they
        // differ only in whether the frame says which rows were written.
        Renderer hinted(GetParam().options);
        Renderer comparing(GetParam().options);
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            switch (pick(12)) {
                case 0:
                    // Up to 99 characters are printed, more than the 80 columns, so text can also
                    // run past the end of a row.
                    screen.print(LineOfText(pick(99), pick(100)), console::PrintEnd::NewLine);
                    break;
                case 1:
                    // Any code from 0 to 255, so control codes are tried along with glyphs.
                    screen.putChar(static_cast<std::uint8_t>(pick(256)));
                    break;
                case 2:
                    screen.locate(1 + pick(24), 1 + pick(80));
                    break;
                case 3:
                    screen.setCharacter(1 + pick(25), 1 + pick(80), 'x');
                    break;
                case 4:
                    if (pick(4) == 0) screen.scrollWholeScreen();
                    break;
                case 5:
                    if (pick(8) == 0) screen.clearScreen();
                    break;
                case 6:
                    if (pick(4) == 0) screen.toggleKeyLegend();
                    break;
                case 7:
                    screen.setColor(pick(32), pick(8));
                    break;
                case 8:
                    screen.nextLine();
                    break;
                case 9:
                    if (pick(10) == 0) {
                        const int rows = 10 + pick(20), cols = 40 + pick(50);
                        // Both renderers are resized together, as they would otherwise send
                        // different bytes for a reason that has nothing to do with the written
                        // rows.
                        hinted.setTerminalSize(rows, cols);
                        comparing.setTerminalSize(rows, cols);
                    }
                    break;
                default:
                    screen.print(std::to_string(pick(1000)), console::PrintEnd::None);
            }
            pc::Frame& frame = screen.frame();
            // The copy is taken before either render and has the same cells, scrolls and bells.
            // With notesWrites off, its renderer has to compare every row.
            pc::Frame unhinted = frame;
            unhinted.notesWrites = false;
            std::string withHint, withoutHint;
            hinted.render(frame, withHint);
            comparing.render(unhinted, withoutHint);
            // `frame` refers to the screen's own frame, so this starts its notes afresh for the
            // next step. It must wait until the frame is rendered: clearing earlier would hide
            // rows that the hinted renderer has not yet compared.
            frame.clearWritten();
            frame.scrolls.clear();
            frame.bells = 0;
            // Stops at the first mismatch, because from then on the two renderers no longer stand
            // for the same terminal contents.
            ASSERT_EQ(withHint, withoutHint);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, RenderWrittenRows, ::testing::ValuesIn(kVariants), support::CaseName);

}  // namespace
}  // namespace terminal::render
