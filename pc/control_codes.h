// The PC's control codes by name: the character codes below 32 (and 127) that act instead of
// showing a glyph when they are printed, typed or decoded. Shared by the text screen, the line
// editor and the key decoder, so that each says which code it means.
#pragma once

#include <cstdint>

namespace pc::code {

inline constexpr std::uint8_t kNul = 0;              // Ctrl+2; a blank on screen
inline constexpr std::uint8_t kCtrlC = 3;            // the break character
inline constexpr std::uint8_t kBell = 7;             // beeps when printed
inline constexpr std::uint8_t kBackspace = 8;        // Ctrl+H, and what Backspace sends
inline constexpr std::uint8_t kTab = 9;              // Ctrl+I
inline constexpr std::uint8_t kLineFeed = 10;        // Ctrl+J
inline constexpr std::uint8_t kHome = 11;            // Ctrl+K: the cursor to the top left
inline constexpr std::uint8_t kFormFeed = 12;        // Ctrl+L: clears the screen
inline constexpr std::uint8_t kCarriageReturn = 13;  // Enter, Ctrl+M
inline constexpr std::uint8_t kEscape = 27;          // Esc
inline constexpr std::uint8_t kCursorRight = 28;     // Ctrl+\ on the PC
inline constexpr std::uint8_t kCursorLeft = 29;      // Ctrl+]
inline constexpr std::uint8_t kCursorUp = 30;        // Ctrl+6
inline constexpr std::uint8_t kCursorDown = 31;      // Ctrl+-
inline constexpr std::uint8_t kBlank = ' ';
inline constexpr std::uint8_t kDelete = 127;  // what many terminals send for Backspace

}  // namespace pc::code
