// The keys that terminals' sequences stand for: the tables of sequences (xterm, VT220, rxvt, the
// Linux console, kitty), the numbers a sequence carries, and how its modifiers fold into a PC
// key. The scanner reads the bytes; these say what they mean.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "pc/keys.h"

namespace terminal::input::decoding {

using pc::Alt;
using pc::Ctrl;
using pc::Key;
using pc::KeyName;
using pc::Modifier;
using pc::Shift;

inline constexpr char kBel = '\a';
inline constexpr char kCan = '\x18';
inline constexpr char kSub = '\x1a';
// Larger numbers in a sequence mean nothing to us; capping them keeps the parsing simple.
inline constexpr int kMaxNumber = 1'000'000;

struct FinalKey {
    char final;
    Key key;
};

// The keys that both CSI 1;m X and SS3 X name: arrows, Home, End, keypad 5, F1 to F4.
inline constexpr FinalKey kCursorFinals[] = {
    {'A', Key::named(KeyName::Up)},
    {'B', Key::named(KeyName::Down)},
    {'C', Key::named(KeyName::Right)},
    {'D', Key::named(KeyName::Left)},
    {'H', Key::named(KeyName::Home)},
    {'F', Key::named(KeyName::End)},
    {'E', Key::named(KeyName::Center)},
    {'P', Key::function(1)},
    {'Q', Key::function(2)},
    {'R', Key::function(3)},
    {'S', Key::function(4)},
};

// Whole CSI sequences that are keys although their numbers and final say something else: the
// editing functions st sends for Insert and Delete while the keypad is not in transmit mode,
// IRM set (CSI 4 h) and DCH (CSI P). With parameters, CSI 1;m P stays F1.
struct ExactCsi {
    std::string_view afterCsi;
    Key key;
};
inline constexpr ExactCsi kEditingFunctions[] = {
    {"4h", Key::named(KeyName::Insert)},
    {"P", Key::named(KeyName::Delete)},
};

// CSI only: the Linux console's keypad 5, Shift+Tab, rxvt's Shift+arrows.
inline constexpr FinalKey kCsiFinals[] = {
    {'G', Key::named(KeyName::Center)},       {'Z', Key::named(KeyName::ShiftTab)},
    {'a', Key::named(KeyName::Up, Shift)},    {'b', Key::named(KeyName::Down, Shift)},
    {'c', Key::named(KeyName::Right, Shift)}, {'d', Key::named(KeyName::Left, Shift)},
};

// SS3 only: the keypad in application mode, and rxvt's Ctrl+arrows. With NumLock on, every
// terminal tried (xterm, rxvt-unicode, st, mlterm, kitty, konsole, VTE) sends the keypad's digits
// as digits even in application mode; the SS3 forms of the digit keys come from rxvt-unicode,
// mlterm and st with NumLock off, where the keys are Home, End, Ins, Del and the arrows, as on
// the PC. (mlterm's terminfo entry names them in another layout, so the table decides.)
inline constexpr FinalKey kSs3Finals[] = {
    {'M', Key::character(13)},
    {'I', Key::character(9)},
    {'X', Key::character('=')},
    {'j', Key::character('*')},
    {'k', Key::character('+')},
    {'l', Key::character(',')},
    {'m', Key::character('-')},
    {'n', Key::named(KeyName::Delete)},
    {'o', Key::character('/')},
    {'p', Key::named(KeyName::Insert)},
    {'q', Key::named(KeyName::End)},
    {'r', Key::named(KeyName::Down)},
    {'s', Key::named(KeyName::PageDown)},
    {'t', Key::named(KeyName::Left)},
    {'u', Key::named(KeyName::Center)},
    {'v', Key::named(KeyName::Right)},
    {'w', Key::named(KeyName::Home)},
    {'x', Key::named(KeyName::Up)},
    {'y', Key::named(KeyName::PageUp)},
    {'a', Key::named(KeyName::Up, Ctrl)},
    {'b', Key::named(KeyName::Down, Ctrl)},
    {'c', Key::named(KeyName::Right, Ctrl)},
    {'d', Key::named(KeyName::Left, Ctrl)},
};

struct NumberKey {
    int number;
    Key key;
};

// CSI n ~ and CSI n;m ~ (VT220, xterm, rxvt, Linux console). 25 to 34 are Shift+F3 to
// Shift+F10 on rxvt and the Linux console.
inline constexpr NumberKey kNumberedKeys[] = {
    {1, Key::named(KeyName::Home)},   {2, Key::named(KeyName::Insert)},
    {3, Key::named(KeyName::Delete)}, {4, Key::named(KeyName::End)},
    {5, Key::named(KeyName::PageUp)}, {6, Key::named(KeyName::PageDown)},
    {7, Key::named(KeyName::Home)},   {8, Key::named(KeyName::End)},
    {11, Key::function(1)},           {12, Key::function(2)},
    {13, Key::function(3)},           {14, Key::function(4)},
    {15, Key::function(5)},           {17, Key::function(6)},
    {18, Key::function(7)},           {19, Key::function(8)},
    {20, Key::function(9)},           {21, Key::function(10)},
    {23, Key::function(11)},          {24, Key::function(12)},
    {25, Key::function(3, Shift)},    {26, Key::function(4, Shift)},
    {28, Key::function(5, Shift)},    {29, Key::function(6, Shift)},
    {31, Key::function(7, Shift)},    {32, Key::function(8, Shift)},
    {33, Key::function(9, Shift)},    {34, Key::function(10, Shift)},
};

// The final byte of a numbered key and the modifiers it stands for (rxvt's ^ $ @).
struct NumberFinal {
    char final;
    std::uint8_t mods;
};
inline constexpr NumberFinal kNumberFinals[] = {
    {'~', 0}, {'^', Ctrl}, {'$', Shift}, {'@', Ctrl | Shift}};

// Byte sequences that are a key by themselves once no more bytes follow.
struct TimeoutKey {
    std::string_view bytes;
    Key key;
};
inline constexpr TimeoutKey kTimeoutKeys[] = {
    {"\x1b", Key::character(27)},        {"\x1b\x1b", Key::character(27, Alt)},
    {"\x1b[", Key::character('[', Alt)}, {"\x1bO", Key::character('O', Alt)},
    {"\x1b]", Key::character(']', Alt)}, {"\x1bP", Key::character('P', Alt)},
    {"\x1b_", Key::character('_', Alt)}, {"\x1b^", Key::character('^', Alt)},
    {"\x1bX", Key::character('X', Alt)},
};

// The second byte of the control strings a terminal sends as replies: OSC (colour and title
// reports), DCS (DECRQSS, XTGETTCAP), APC, PM and SOS. Their 8-bit C1 forms are not read: in
// UTF-8 those bytes are continuation bytes.
inline constexpr char kStringIntroducers[] = {']', 'P', '_', '^', 'X'};
// What ends a control string besides ST: BEL (xterm's OSC end), and CAN and SUB, which cancel it.
inline constexpr char kStringEnds[] = {kBel, kCan, kSub};

// The numbers of a sequence: fields split by ';', each with parts split by ':' (kitty's
// sub-parameters). Empty and absent numbers are 0.
struct Parameters {
    static constexpr int kFields = 4;
    static constexpr int kParts = 3;
    std::array<std::array<int, kParts>, kFields> value{};
    int fields = 0;

    int at(int field, int part = 0) const { return value[field][part]; }
};

// Parses "1;5" or "97:65;5"; nothing for private markers (< = > ?), intermediate bytes or more
// numbers than any key uses: those are reports and replies, not keys.
std::optional<Parameters> ParseParameters(std::string_view text);

// Alt on a key. Ctrl+Alt+C stands for Ctrl+Break, which no terminal sends; Alt with the glyph
// of code 3 is only that glyph.
Key WithAlt(Key key);

// A Unicode character as a key: its PC code, or nothing when the PC character set lacks it.
// Past ASCII the character is a glyph: U+2665 is the heart, code 3, typed as text, never the
// control character Ctrl+C; only the control bytes themselves act as keys.
std::optional<Key> CharacterKey(char32_t c);

std::optional<Key> CsiKey(const Parameters& p, char final);

std::optional<Key> Ss3Key(const Parameters& p, char final);

}  // namespace terminal::input::decoding
