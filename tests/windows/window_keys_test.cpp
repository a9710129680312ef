// The window's key messages as PC keys: which presses are keys of their own and which leave the
// key to the character the system makes of them (so that no key arrives twice), and the
// characters themselves.
#include "hosts/windows/window_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace hosts::windows {
namespace {

using pc::Key;
using pc::KeyName;

// These masks are the Windows console's control key state bits; a row ORs them together as one
// event would report them.
constexpr std::uint32_t kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr std::uint32_t kLeftAlt = LEFT_ALT_PRESSED;
constexpr std::uint32_t kShift = SHIFT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl, so this state also looks like a
// Ctrl+Alt chord. The tables pair it with left Alt cases to keep the two apart.
constexpr std::uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

struct KeyDown {
    const char* what;
    std::uint16_t virtualKey;
    std::uint16_t scanCode;
    std::uint32_t state;
    std::optional<Key> key;  // nothing: the character message brings the key
};

// Neighbouring rows differ in one input to show what decides. Scan code 0x47 as VK_HOME is Home,
// but as VK_NUMPAD7 with NumLock it is left to the character message. Enter alone is left too,
// while Ctrl+Enter is a named key.
const KeyDown kKeyDowns[] = {
    {"a letter", 'A', 0x1E, 0, std::nullopt},
    {"Ctrl+C, which brings character 3", 'C', 0x2E, kLeftCtrl, std::nullopt},
    {"Esc, which brings character 27", VK_ESCAPE, 0x01, 0, std::nullopt},
    {"Enter", VK_RETURN, 0x1C, 0, std::nullopt},
    {"Ctrl+Enter", VK_RETURN, 0x1C, kLeftCtrl, Key::named(KeyName::Enter, pc::Ctrl)},
    {"Shift+Tab", VK_TAB, 0x0F, kShift, Key::named(KeyName::ShiftTab)},
    {"keypad 7 without NumLock", VK_HOME, 0x47, 0, Key::named(KeyName::Home)},
    {"keypad 7 with NumLock", VK_NUMPAD7, 0x47, NUMLOCK_ON, std::nullopt},
    {"the grey Home", VK_HOME, 0x47, ENHANCED_KEY | NUMLOCK_ON, Key::named(KeyName::Home)},
    {"keypad 5 without NumLock", VK_CLEAR, 0x4C, 0, Key::named(KeyName::Center)},
    {"Ctrl+Right", VK_RIGHT, 0x4D, kLeftCtrl | ENHANCED_KEY, Key::named(KeyName::Right, pc::Ctrl)},
    {"Alt+F10", VK_F10, 0x44, kLeftAlt, Key::function(10, pc::Alt)},
    {"Shift+F1", VK_F1, 0x3B, kShift, Key::function(1, pc::Shift)},
    {"Ctrl+F12", VK_F12, 0x58, kLeftCtrl, Key::function(12, pc::Ctrl)},
    {"Ctrl+Pause", VK_CANCEL, 0x45, kLeftCtrl | ENHANCED_KEY, Key::named(KeyName::Break)},
    {"Ctrl+Alt+C", 'C', 0x2E, kLeftCtrl | kLeftAlt, Key::named(KeyName::Break)},
    {"AltGr+C, which a layout may give a character", 'C', 0x2E, kAltGr, std::nullopt},
    {"Shift alone", VK_SHIFT, 0x2A, kShift, std::nullopt},
};

// EXPECT lets the loop go on after a mismatch, so one run reports every failing row by its
// description.
TEST(WindowKeys, KeyDownsWithoutACharacterAreKeysOfTheirOwn) {
    for (const KeyDown& k : kKeyDowns)
        EXPECT_EQ(KeyOfKeyDown(k.virtualKey, k.scanCode, k.state), k.key) << k.what;
}

struct Character {
    const char* what;
    char16_t character;
    std::uint32_t state;
    std::optional<Key> key;
};

// Ctrl is already folded into the character, so 3 carries no modifier, while left Alt is added as
// pc::Alt. AltGr only helped to type its character and adds nothing. Characters above ASCII become
// PC codes, as U+00E9 becomes 130; the euro sign and a lone surrogate give no key.
const Character kCharacters[] = {
    {"a letter", u'a', 0, Key::character('a')},
    {"Ctrl+C", 3, kLeftCtrl, Key::character(3)},
    {"Esc", 27, 0, Key::character(27)},
    {"Alt+x", u'x', kLeftAlt, Key::character('x', pc::Alt)},
    {"AltGr+Q typing @", u'@', kAltGr, Key::character('@')},
    {"e acute from a dead key", u'\u00e9', 0, Key::glyphOf(130)},
    {"a German sharp s", u'\u00df', 0, Key::glyphOf(225)},
    {"a character the PC lacks", u'\u20ac', 0, std::nullopt},
    {"half of a pair", u'\xd83d', 0, std::nullopt},
};

TEST(WindowKeys, CharactersAreTheirPcCodes) {
    for (const Character& c : kCharacters)
        EXPECT_EQ(KeyOfCharacter(c.character, c.state), c.key) << c.what;
}

// Enter needs a plain Alt here: AltGr+Enter, which also contains an Alt bit, must not switch.
TEST(WindowKeys, AltEnterSwitchesTheWindow) {
    EXPECT_TRUE(SwitchesTheWindow(VK_RETURN, kLeftAlt));
    EXPECT_FALSE(SwitchesTheWindow(VK_RETURN, 0));
    EXPECT_FALSE(SwitchesTheWindow(VK_RETURN, kAltGr));
    EXPECT_FALSE(SwitchesTheWindow('X', kLeftAlt));
}

}  // namespace
}  // namespace hosts::windows
