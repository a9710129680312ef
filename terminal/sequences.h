// Every escape sequence the program sends to a terminal, by name, with its mnemonic and effect
// (ECMA-48, DEC private modes, xterm extensions). Nothing else in the program spells an output
// sequence; the key decoder reads the terminal's own sequences and keeps them to itself.
#pragma once

#include <string_view>

namespace terminal::seq {

// ---- Introducers ----
inline constexpr std::string_view kCsi = "\x1b[";  // CSI - control sequence introducer
inline constexpr std::string_view kOsc = "\x1b]";  // OSC - operating system command
inline constexpr char kBel = '\a';                 // BEL - the beep; also ends an OSC
inline constexpr char kCan = '\x18';               // CAN - cancels a sequence half written
inline constexpr std::string_view kDcs = "\x1bP";  // DCS - device control string
inline constexpr std::string_view kSt = "\x1b\\";  // ST - string terminator

// ---- The renderer's painting ----
// Parametrised sequences are CSI, the parameters, then the final byte named here; a count or
// position of 1 is the default and may be left out.
inline constexpr char kCupFinal = 'H';      // CUP row;col - cursor to a row and column
inline constexpr char kVpaFinal = 'd';      // VPA row - cursor to a row, same column
inline constexpr char kChaFinal = 'G';      // CHA col - cursor to a column, same row
inline constexpr char kCuuFinal = 'A';      // CUU n - cursor up n rows
inline constexpr char kCudFinal = 'B';      // CUD n - cursor down n rows
inline constexpr char kCufFinal = 'C';      // CUF n - cursor right n columns
inline constexpr char kCubFinal = 'D';      // CUB n - cursor left n columns
inline constexpr char kEchFinal = 'X';      // ECH n - erase n characters from the cursor on
inline constexpr char kIchFinal = '@';      // ICH n - insert n blanks, the rest moves right
inline constexpr char kDchFinal = 'P';      // DCH n - delete n characters, the rest moves left
inline constexpr char kSuFinal = 'S';       // SU n - scroll the region up n rows
inline constexpr char kDecstbmFinal = 'r';  // DECSTBM top;bottom - scroll region; homes cursor
inline constexpr char kSgrFinal = 'm';      // SGR p;p;... - graphic rendition
inline constexpr std::string_view kEraseLineToEnd = "\x1b[K";  // EL 0 - cursor to the row's end
inline constexpr std::string_view kEraseToEnd = "\x1b[J";      // ED 0 - cursor to the screen's end
inline constexpr std::string_view kEraseScreen = "\x1b[2J";    // ED 2 - the whole screen
inline constexpr std::string_view kReverseIndex = "\x1bM";     // RI - cursor up one row
inline constexpr char kLineFeed = '\n';        // LF - down one row; scrolls at the region's bottom
inline constexpr char kCarriageReturn = '\r';  // CR - to the first column
inline constexpr char kBackspace = '\b';       // BS - left one column
inline constexpr char kParamSeparator = ';';

// SGR parameters.
inline constexpr std::string_view kSgrParamReset = "0";     // all attributes and colours off
inline constexpr std::string_view kSgrParamBlink = "5";     // blink on
inline constexpr std::string_view kSgrParamNoBlink = "25";  // blink off
inline constexpr int kSgrFgBase = 30;                       // 30-37: foreground of 8 colours
inline constexpr int kSgrFgBrightBase = 90;                 // 90-97: bright foreground (aixterm)
inline constexpr int kSgrBgBase = 40;                       // 40-47: background of 8 colours
inline constexpr std::string_view kSgrParamFgIndexed = "38;5;";  // 38;5;n - foreground n of 256
inline constexpr std::string_view kSgrParamBgIndexed = "48;5;";  // 48;5;n - background n of 256
inline constexpr std::string_view kSgrParamFgRgb = "38;2;";      // 38;2;r;g;b - 24-bit foreground
inline constexpr std::string_view kSgrParamBgRgb = "48;2;";      // 48;2;r;g;b - 24-bit background

// ---- Graphic rendition ----
inline constexpr std::string_view kSgrReset = "\x1b[0m";  // SGR 0 - attributes and colours off

// ---- Modes ----
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";  // DECAWM off: the last column stays
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";   // DECAWM on: the terminal's default
inline constexpr std::string_view kCursorHide = "\x1b[?25l";  // DECTCEM off
inline constexpr std::string_view kCursorShow = "\x1b[?25h";  // DECTCEM on
inline constexpr std::string_view kScrollRegionReset = "\x1b[r";  // DECSTBM: the whole screen;
                                                                  // homes the cursor

// ---- Cursor shape ----
inline constexpr std::string_view kCursorDefaultShape = "\x1b[0 q";   // DECSCUSR 0
inline constexpr std::string_view kCursorSteadyBlock = "\x1b[2 q";    // DECSCUSR 2
inline constexpr std::string_view kCursorShapeIntermediate = " q";    // DECSCUSR n: CSI n SP q
inline constexpr std::string_view kCursorBlinkingBlock = "\x1b[1 q";  // DECSCUSR 1
inline constexpr std::string_view kCursorBlinkingUnder = "\x1b[3 q";  // DECSCUSR 3
// The Linux console's own cursor (CSI ? n c): 0 default, 2 underline, 4 lower half block.
inline constexpr std::string_view kLinuxCursorDefault = "\x1b[?0c";
inline constexpr std::string_view kLinuxCursorUnderline = "\x1b[?2c";
inline constexpr std::string_view kLinuxCursorHalfBlock = "\x1b[?4c";

// ---- Modes set at start and put back ----
// Each is set for the run and undone at every end (see terminal/modes.h).
inline constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";  // DECSC: position and attributes
inline constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";  // DECRC: back where DECSC was
// OSC 12 sets the cursor's colour (here the PC's light grey text colour); OSC 112 gives the
// terminal its own colour back. Both end with BEL, which every terminal that knows them takes.
inline constexpr std::string_view kCursorColourPc = "\x1b]12;#AAAAAA\a";
// A cursor colour a hair from the PC's, set at start just before OSC 112: a terminal that still
// names it afterwards takes no OSC 112 (st), so the colour found is put back by name.
inline constexpr std::string_view kCursorColourMark = "\x1b]12;#AAAAAB\a";
inline constexpr unsigned kCursorColourMarkRgb = 0xAAAAAB;
inline constexpr std::string_view kCursorColourReset = "\x1b]112\a";
inline constexpr std::string_view kCursorColourSet = "\x1b]12;";  // OSC 12 ; colour BEL
// mlterm's own settings, OSC 5379 ; name=value BEL: the cursor's colour, and its default back.
inline constexpr std::string_view kMltermCursorColourPc = "\x1b]5379;cursor_bg_color=#AAAAAA\a";
inline constexpr std::string_view kMltermCursorColourReset = "\x1b]5379;cursor_bg_color=\a";

// ---- The palette ----
// OSC 4 ; n ; #RRGGBB BEL sets palette entry n; OSC 104 gives every entry back, OSC 104 ; n
// entry n (some terminals know only that form, some neither: they get the colour found).
inline constexpr std::string_view kPaletteEntrySet = "\x1b]4;";
inline constexpr std::string_view kPaletteReset = "\x1b]104\a";
inline constexpr std::string_view kPaletteEntryReset = "\x1b]104;";  // OSC 104 ; n BEL
// The Linux console's own: ESC ] P n rrggbb (n and the colour in hex) and ESC ] R to reset.
inline constexpr std::string_view kLinuxPaletteEntrySet = "\x1b]P";
inline constexpr std::string_view kLinuxPaletteReset = "\x1b]R";

// ---- Queries, sent once at start ----
// DECRQSS for DECSCUSR: the terminal answers DCS 1 $ r n SP q ST with its cursor style n.
inline constexpr std::string_view kQueryCursorStyle = "\x1bP$q q\x1b\\";
// OSC 12 ; ? : the terminal answers OSC 12 ; its cursor colour, ended as it ends strings.
inline constexpr std::string_view kQueryCursorColour = "\x1b]12;?\x1b\\";
// OSC 4 ; n ; ? : the terminal answers OSC 4 ; n ; the colour of palette entry n.
inline constexpr std::string_view kQueryPaletteEntry = "\x1b]4;";  // then n ; ? ST
inline constexpr std::string_view kQueryEnd = ";?\x1b\\";
// DA1 - primary device attributes: every VT100-like terminal answers CSI ? ... c. Sent after
// each of the queries above, in order, it shows that any answer to them has come.
inline constexpr std::string_view kQueryDeviceAttributes = "\x1b[c";
// Whether the terminal keeps a 24-bit colour: one is set (SGR 38;2;1;2;3), DECRQSS asks for the
// SGR in force (the answer is DCS 1 $ r ... m ST), and SGR 0 clears it again.
inline constexpr std::string_view kProbeDirectColour = "\x1b[38;2;1;2;3m";
inline constexpr std::string_view kQueryGraphicRendition = "\x1bP$qm\x1b\\";

}  // namespace terminal::seq
