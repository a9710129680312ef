// The page's key presses as PC keys: by the character the layout gives the key (Ctrl with a
// letter too), by the physical key where there is no such character.
#include "hosts/web/page_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace hosts::web {
namespace {

using pc::Alt;
using pc::Ctrl;
using pc::Key;
using pc::KeyName;
using pc::Shift;

// One press as the page reports it, with the PC key it must become. In these rows either `named`
// or `character` is filled, not both: a press that gives a character has an empty `named`, and a
// press with a name has character 0.
struct PressCase {
    const char* what;
    // The physical key, which stays the same whatever the layout prints on it: KeyI with U'c' is
    // Dvorak's C. It is empty for the heart and the euro sign, so there the character alone must
    // decide.
    const char* code;
    const char* named;
    char32_t character;
    std::uint8_t mods;
    // std::nullopt means the press gives no key. That differs from Key::character(0), a real key
    // that Ctrl+2 produces.
    std::optional<Key> key;
};

// With Ctrl, a Latin letter becomes its place in the alphabet: c gives 3, m gives 13, z gives 26.
// The character goes before the physical key, so '[' on Minus gives 27; ф has no such code, so
// KeyA decides and gives 1. Adding Alt to Ctrl+C changes the result from 3 to Break.
const PressCase kPresses[] = {
    {"a letter", "KeyA", "", U'a', 0, Key::character('a')},
    {"Shift is in the character", "KeyA", "", U'A', Shift, Key::character('A')},
    {"Alt stays on the key", "KeyX", "", U'x', Alt, Key::character('x', Alt)},
    {"Ctrl with a letter", "KeyC", "", U'c', Ctrl, Key::character(3)},
    {"Ctrl by the physical key where the layout has no Latin letter", "KeyA", "", U'ф', Ctrl,
     Key::character(1)},
    {"Ctrl+C on Dvorak, whose C is on the key of I", "KeyI", "", U'c', Ctrl, Key::character(3)},
    {"Ctrl+A on AZERTY, on the key of Q", "KeyQ", "", U'a', Ctrl, Key::character(1)},
    {"Ctrl+M on AZERTY, on the key of the semicolon", "Semicolon", "", U'm', Ctrl,
     Key::character(13)},
    {"Ctrl+Z on QWERTZ, on the key of Y", "KeyY", "", U'z', Ctrl, Key::character(26)},
    {"Ctrl+Shift with a letter", "KeyC", "", U'C', Ctrl | Shift, Key::character(3)},
    {"Ctrl+[ where the layout puts it", "Minus", "", U'[', Ctrl, Key::character(27)},
    {"Ctrl with a sign that has no control character goes by the key", "BracketLeft", "", U'ü',
     Ctrl, Key::character(27)},
    {"Ctrl+Alt+C on Dvorak stands for Ctrl+Break", "KeyI", "", U'c', Ctrl | Alt,
     Key::named(KeyName::Break)},
    {"Ctrl+2 is code 0", "Digit2", "", U'2', Ctrl, Key::character(0)},
    {"Ctrl with a key that gives nothing", "Digit1", "", U'1', Ctrl, std::nullopt},
    {"Ctrl+Pause is Ctrl+Break", "Pause", "Cancel", 0, Ctrl, Key::named(KeyName::Break)},
    {"Ctrl+Alt+C stands for Ctrl+Break", "KeyC", "", U'c', Ctrl | Alt, Key::named(KeyName::Break)},
    {"Enter", "Enter", "Enter", 0, 0, Key::character(13)},
    {"Ctrl+Enter", "NumpadEnter", "Enter", 0, Ctrl, Key::named(KeyName::Enter, Ctrl)},
    {"Shift+Tab", "Tab", "Tab", 0, Shift, Key::named(KeyName::ShiftTab)},
    {"Backspace", "Backspace", "Backspace", 0, 0, Key::character(8)},
    {"Esc", "Escape", "Escape", 0, 0, Key::character(27)},
    {"Shift is dropped on a grey key", "ArrowLeft", "ArrowLeft", 0, Shift,
     Key::named(KeyName::Left)},
    {"Ctrl stays on a grey key", "End", "End", 0, Ctrl, Key::named(KeyName::End, Ctrl)},
    {"the keypad without NumLock", "Numpad8", "ArrowUp", 0, 0, Key::named(KeyName::Up)},
    {"the keypad's 5 without NumLock", "Numpad5", "Clear", 0, 0, Key::named(KeyName::Center)},
    {"the keypad with NumLock", "Numpad8", "", U'8', 0, Key::character('8')},
    {"a function key keeps Shift", "F5", "F5", 0, Shift, Key::function(5, Shift)},
    {"F11", "F11", "F11", 0, 0, Key::function(11)},
    {"a picture character is its glyph", "", "", U'♥', 0, Key::glyphOf(3)},
    {"a letter past ASCII", "Semicolon", "", U'é', 0, Key::glyphOf(0x82)},
    {"a character the PC lacks", "", "", U'€', 0, std::nullopt},
    {"a key the PC lacks", "AudioVolumeUp", "AudioVolumeUp", 0, 0, std::nullopt},
};

TEST(PageKeysTest, PressesAreThePcKeys) {
    for (const PressCase& press : kPresses) {
        // EXPECT rather than ASSERT lets the rows after a failing one run too, and the row's text
        // tells which press went wrong.
        EXPECT_EQ(web::PageKeyOf(press.code, press.named, press.character, press.mods), press.key)
            << press.what;
    }
}

}  // namespace
}  // namespace hosts::web
