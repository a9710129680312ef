// ncurses is driven through its documented API only: newterm on a temporary file, colour
// pairs, wide characters, and one doupdate per screen.
#include <curses.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/replay.h"
#include "pc/glyphs.h"

namespace bench {
namespace {

// PC colour 0-7 -> curses colour; the bright ones are 8 more.
constexpr short kCursesOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short CursesColour(int pc) {
    return static_cast<short>(kCursesOfPc[pc & 7] + (pc >= 8 ? 8 : 0));
}
// With a home attribute, cells of those colours use colour pair 0, which then has them: the
// pair ncurses itself returns to after each update.
std::optional<std::uint8_t> home;

short PairOf(std::uint8_t attr) {
    if (home && (attr & 0x7F) == *home) return 0;
    return static_cast<short>(1 + (attr & 0x0F) * 8 + ((attr >> 4) & 0x07));
}

void InitPairs() {
    start_color();
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 8; ++bg)
            init_pair(static_cast<short>(1 + fg * 8 + bg), CursesColour(fg), CursesColour(bg));
    if (home && assume_default_colors(CursesColour(*home & 0x0F), CursesColour(*home >> 4)) == ERR)
        throw std::runtime_error("assume_default_colors failed");
}

void PutCell(int row, int col, const pc::Cell& cell) {
    wchar_t text[2] = {static_cast<wchar_t>(pc::GlyphOf(cell.ch)), L'\0'};
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    cchar_t wide;
    setcchar(&wide, text, attrs, PairOf(cell.attr), nullptr);
    // The bottom right cell is stored even though the cursor cannot move on from it.
    mvwadd_wch(stdscr, row - 1, col - 1, &wide);
}

// Where terminfo strings sent outside the screen update go: the same file, after ncurses' own
// buffered output. xterm's strings have no padding, so they are written as they are.
std::FILE* extraOut = nullptr;

// The cursor shape as fakecmd sets it (blinking underline 3, blinking block 1), through the
// terminal's Ss string.
void SetCursorShape(pc::CursorShape shape) {
    static char name[] = "Ss";
    const char* ss = tigetstr(name);
    if (!ss || ss == reinterpret_cast<const char*>(-1)) return;
    std::fflush(extraOut);
    std::fputs(tiparm(ss, shape == pc::CursorShape::Underline ? 3 : 1), extraOut);
}

// Bytes ncurses has written to the file so far.
std::size_t Written(std::FILE* out) {
    std::fflush(out);
    struct stat st;
    if (::fstat(fileno(out), &st) != 0) throw std::runtime_error("fstat failed");
    return static_cast<std::size_t>(st.st_size);
}

}  // namespace

ReplayCount ReplayWithNcurses(const std::vector<ShownFrame>& frames, bool insertDelete,
                              std::optional<std::uint8_t> homeAttribute) {
    home = homeAttribute;
    std::setlocale(LC_ALL, "C.UTF-8");
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    if (!out || !in) throw std::runtime_error("cannot open the files for ncurses");

    SCREEN* screen = newterm("xterm-256color", out, in);
    if (!screen) throw std::runtime_error("newterm failed");
    set_term(screen);
    nonl();
    typeahead(-1);
    idlok(stdscr, insertDelete ? TRUE : FALSE);
    idcok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    InitPairs();

    ReplayCount count;
    count.setup = Written(out);
    std::size_t before = count.setup;
    extraOut = out;
    std::optional<bool> cursorShown;  // unknown until the first screen sets it
    std::optional<pc::CursorShape> shape;
    const pc::Frame* previous = nullptr;
    for (const ShownFrame& shown : frames) {
        const pc::Frame& frame = shown.frame;
        if (!frame.cursorVisible && cursorShown != false) curs_set(0);
        for (int row = 1; row <= frame.height; ++row)
            for (int col = 1; col <= frame.width; ++col)
                if (!previous || previous->at(row, col) != frame.at(row, col))
                    PutCell(row, col, frame.at(row, col));
        // A hidden cursor may stay wherever the update ends, as fakecmd leaves it.
        leaveok(stdscr, frame.cursorVisible ? FALSE : TRUE);
        if (frame.cursorVisible) wmove(stdscr, frame.cursorRow - 1, frame.cursorCol - 1);
        wnoutrefresh(stdscr);
        doupdate();
        if (frame.cursorVisible && shape != frame.cursorShape) {
            SetCursorShape(frame.cursorShape);
            shape = frame.cursorShape;
        }
        if (frame.cursorVisible && cursorShown != true) curs_set(1);
        cursorShown = frame.cursorVisible;
        if (frame.bells > 0) beep();  // bells of one screen sound once, as fakecmd sends them
        const std::size_t now = Written(out);
        count.perFrame.push_back(now - before);
        before = now;
        previous = &frame;
    }
    endwin();
    count.teardown = Written(out) - before;
    std::fseek(out, static_cast<long>(count.setup), SEEK_SET);
    for (std::size_t size : count.perFrame) {
        std::string bytes(size, '\0');
        if (std::fread(bytes.data(), 1, size, out) != size) throw std::runtime_error("short read");
        count.bytes.push_back(std::move(bytes));
    }
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
    return count;
}

std::string NcursesVersion() {
    const std::string text = curses_version();  // "ncurses 6.4.20221231"
    const std::size_t number = text.find_first_of("0123456789");
    if (number == std::string::npos) return text;
    const std::size_t patch = text.find('.', text.find('.', number) + 1);
    return text.substr(number, patch == std::string::npos ? std::string::npos : patch - number);
}

}  // namespace bench
