// Console key events as PC keys: the events as a console reports them (Wine's among them, which
// carry the PC's own scan codes) against the keys the PC keyboard gives.
#include "hosts/windows/key_events.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace hosts::windows {
namespace {

using pc::Key;
using pc::KeyName;

// One row of the table: a console event and the PC key that PcKeyOf must make of it.
struct Case {
    // Printed when the row fails, which is the quickest way to tell which of the rows it was.
    const char* what;
    // Filled in by position: key down, virtual key code, scan code, UTF-16 character (0 for none),
    // control key state.
    KeyEvent event;
    // Empty when the event gives no key at all, as for a release, a Shift on its own or a
    // character the PC lacks. That differs from Key::character(0), which is a real key: Ctrl+2
    // gives it.
    std::optional<Key> key;
};

constexpr std::uint32_t kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr std::uint32_t kLeftAlt = LEFT_ALT_PRESSED;
constexpr std::uint32_t kShift = SHIFT_PRESSED;
// Windows reports AltGr as the right Alt together with a left Ctrl, so the right Alt bit is what
// tells it from a true Ctrl+Alt.
constexpr std::uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// Rows that differ in one field pin down which field decides. With C held under left Ctrl and left
// Alt, the character may be 0 or 3 and the key is Break both times; under AltGr the character
// counts, so U+00A2 becomes glyph 155 and U+0107, which has no PC code, becomes nothing. Rows with
// virtual key 0 must be recognised by scan code (0x52 is Insert) or, with that 0 too, by
// character.
const Case kCases[] = {
    {"a letter", {true, 'A', 0x1E, u'a', 0}, Key::character('a')},
    {"its release", {false, 'A', 0x1E, u'a', 0}, std::nullopt},
    {"Shift alone", {true, VK_SHIFT, 0x2A, 0, kShift}, std::nullopt},
    {"Ins", {true, VK_INSERT, 0x52, 0, 0}, Key::named(KeyName::Insert)},
    {"Del", {true, VK_DELETE, 0x53, 0, ENHANCED_KEY}, Key::named(KeyName::Delete)},
    {"Home", {true, VK_HOME, 0x47, 0, 0}, Key::named(KeyName::Home)},
    {"Ins by its scan code alone", {true, 0, 0x52, 0, 0}, Key::named(KeyName::Insert)},
    {"Ctrl+Left", {true, VK_LEFT, 0x4B, 0, kLeftCtrl}, Key::named(KeyName::Left, pc::Ctrl)},
    {"Shift+Up drops the Shift", {true, VK_UP, 0x48, 0, kShift}, Key::named(KeyName::Up)},
    {"keypad 5 without NumLock", {true, VK_CLEAR, 0x4C, 0, 0}, Key::named(KeyName::Center)},
    {"keypad 7 with NumLock", {true, VK_NUMPAD7, 0x47, u'7', NUMLOCK_ON}, Key::character('7')},
    {"F5", {true, VK_F5, 0x3F, 0, 0}, Key::function(5)},
    {"Shift+F12 keeps the Shift", {true, VK_F12, 0x58, 0, kShift}, Key::function(12, pc::Shift)},
    {"F11 by its scan code alone", {true, 0, 0x57, 0, 0}, Key::function(11)},
    {"Shift+Tab", {true, VK_TAB, 0x0F, u'\t', kShift}, Key::named(KeyName::ShiftTab)},
    {"Tab", {true, VK_TAB, 0x0F, u'\t', 0}, Key::character(9)},
    {"Enter", {true, VK_RETURN, 0x1C, u'\r', 0}, Key::character(13)},
    {"Ctrl+Enter", {true, VK_RETURN, 0x1C, u'\n', kLeftCtrl}, Key::named(KeyName::Enter, pc::Ctrl)},
    {"Backspace", {true, VK_BACK, 0x0E, u'\b', 0}, Key::character(8)},
    {"Esc", {true, VK_ESCAPE, 0x01, 27, 0}, Key::character(27)},
    {"Esc without its character, as Wine sends it",
     {true, VK_ESCAPE, 0x01, 0, 0},
     Key::character(27)},
    {"Ctrl+C, with processed input off", {true, 'C', 0x2E, 3, kLeftCtrl}, Key::character(3)},
    {"Ctrl+2", {true, '2', 0x03, 0, kLeftCtrl}, Key::character(0)},
    {"Alt+x", {true, 'X', 0x2D, u'x', kLeftAlt}, Key::character('x', pc::Alt)},
    {"AltGr+Q typing @", {true, 'Q', 0x10, u'@', kAltGr}, Key::character('@')},
    {"Ctrl+Break, as a console passes it on",
     {true, VK_CANCEL, 0x46, 3, kLeftCtrl},
     Key::named(KeyName::Break)},
    {"Ctrl+Pause, as Wine's window passes it on",
     {true, VK_CANCEL, 0x45, 0, kLeftCtrl},
     Key::named(KeyName::Break)},
    {"Ctrl+Alt+C, for Ctrl+Break",
     {true, 'C', 0x2E, 0, kLeftCtrl | kLeftAlt},
     Key::named(KeyName::Break)},
    {"Ctrl+Alt+C with Ctrl's character",
     {true, 'C', 0x2E, 3, kLeftCtrl | kLeftAlt},
     Key::named(KeyName::Break)},
    {"AltGr+C typing a c acute", {true, 'C', 0x2E, u'\u0107', kAltGr}, std::nullopt},
    {"AltGr+C typing a cent sign", {true, 'C', 0x2E, u'\u00a2', kAltGr}, Key::glyphOf(155)},
    {"e acute, typed without a key", {true, 0, 0, u'\u00e9', 0}, Key::glyphOf(130)},
    {"the heart", {true, 0, 0, u'\u2665', 0}, Key::glyphOf(3)},
    {"a character the PC lacks", {true, 0, 0, u'\u4e00', 0}, std::nullopt},
};

TEST(KeyEvents, BecomeThePcKeys) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows
    // every row that fails.
    for (const Case& c : kCases) EXPECT_EQ(PcKeyOf(c.event), c.key) << c.what;
}

}  // namespace
}  // namespace hosts::windows
