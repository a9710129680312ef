// Every escape sequence the program sends to a terminal, by name, with its mnemonic and effect
// (ECMA-48, DEC private modes, xterm extensions). Nothing else in the program spells an output
// sequence; the key decoder reads the terminal's own sequences and keeps them to itself.
#pragma once

#include <string_view>

namespace platform::seq {

// ---- Introducers ----
inline constexpr std::string_view kCsi = "\x1b[";  // CSI - control sequence introducer
inline constexpr std::string_view kOsc = "\x1b]";  // OSC - operating system command
inline constexpr char kBel = '\a';                 // BEL - the beep; also ends an OSC
inline constexpr char kCan = '\x18';               // CAN - cancels a sequence half written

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
inline constexpr std::string_view kCursorBlinkingBlock = "\x1b[1 q";  // DECSCUSR 1
inline constexpr std::string_view kCursorBlinkingUnder = "\x1b[3 q";  // DECSCUSR 3
// The Linux console's own cursor (CSI ? n c): 0 default, 2 underline, 4 lower half block.
inline constexpr std::string_view kLinuxCursorDefault = "\x1b[?0c";
inline constexpr std::string_view kLinuxCursorUnderline = "\x1b[?2c";
inline constexpr std::string_view kLinuxCursorHalfBlock = "\x1b[?4c";

// ---- Modes set at start and put back ----
// Each is set for the run and undone at every end (see platform/restore.cpp).
inline constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";  // DECSC: position and attributes
inline constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";                                           // DECRC: back where DECSC was
inline constexpr char kCursorPositionFinal = 'H';  // CUP - CSI row ; col H, counted from 1
// OSC 12 sets the cursor's colour (here the PC's light grey text colour); OSC 112 gives the
// terminal its own colour back. Both end with BEL, which every terminal that knows them takes.
inline constexpr std::string_view kCursorColourPc = "\x1b]12;#AAAAAA\a";
inline constexpr std::string_view kCursorColourReset = "\x1b]112\a";

}  // namespace platform::seq
