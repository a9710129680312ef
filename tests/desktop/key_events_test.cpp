// SDL's key presses and typed text made into the PC's keys: a table of presses, as SDL reports
// them on X11, with what they typed.
#include "hosts/desktop/key_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace hosts::desktop {
namespace {

using pc::Key;
using pc::KeyName;

// One key press and the result it must give. The scancode names the key's place on the keyboard
// and the sym what the layout puts there; the two differ in the row with the Q key's place and the
// letter a.
struct PressCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    // The UTF-8 text that came with the press, empty if it typed nothing.
    const char* typed;
    // Empty where the press gives no key of its own: either its text is left to be handled as
    // typed text, or, as with Pause alone, nothing comes of it.
    std::optional<Key> key;
    // True where the key already stands for the typed text, as Alt+X does for its "x". Alt+minus
    // here typed nothing, so it gives a key but takes no text.
    bool takesText;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the raw bytes.
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows pair presses that differ in one thing. Keypad 7 is Home or a typed 7 depending on
// NumLock. Ctrl turns a letter into its place in the alphabet, so C gives 3. Right Alt depends on
// the text: X that typed "x" counts as Alt, but Q that typed "@" is the layout's third level and
// stays plain text.
const PressCase kPresses[] = {
    {"a letter types as text", SDL_SCANCODE_A, SDLK_a, 0, "a", std::nullopt, false},
    {"keypad 7 without NumLock is Home", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, "",
     Key::named(KeyName::Home), false},
    {"keypad 7 with NumLock types 7", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7", std::nullopt,
     false},
    {"keypad 5 without NumLock", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, "", Key::named(KeyName::Center),
     false},
    {"keypad point without NumLock is Del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, "",
     Key::named(KeyName::Delete), false},
    {"Ctrl and keypad 4 is Ctrl+Left", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL, "",
     Key::named(KeyName::Left, pc::Ctrl), false},
    {"Shift on a grey key is dropped", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LSHIFT, "",
     Key::named(KeyName::Home), false},
    {"Ctrl+Pause is Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, "",
     Key::named(KeyName::Break), false},
    {"Pause alone is nothing", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, "", std::nullopt, false},
    {"Ctrl+C is the character 3", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, "", Key::character(3), false},
    {"Ctrl takes the layout's letter", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, "", Key::character(1),
     false},
    {"Ctrl+2 is the character 0", SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, "", Key::character(0), false},
    {"Ctrl+[ is Esc", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, "",
     Key::character(27), false},
    {"Ctrl+Alt+B", SDL_SCANCODE_B, SDLK_b, KMOD_LCTRL | KMOD_LALT, "", Key::character(2, pc::Alt),
     false},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, "", Key::function(1), false},
    {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT, "", Key::function(12, pc::Shift), false},
    {"Ctrl+Alt+F5", SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL | KMOD_LALT, "",
     Key::function(5, pc::Ctrl | pc::Alt), false},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, "", Key::character(13), false},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, "", Key::character(13), false},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, "",
     Key::named(KeyName::Enter, pc::Ctrl), false},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, "", Key::named(KeyName::ShiftTab),
     false},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, "", Key::character(8), false},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, "", Key::character(127),
     false},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, "", Key::character(27), false},
    {"Alt+X takes its text", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x", Key::character('x', pc::Alt),
     true},
    {"right Alt+X on a US layout is Alt", SDL_SCANCODE_X, SDLK_x, KMOD_RALT, "x",
     Key::character('x', pc::Alt), true},
    {"AltGr+Q on a German layout types @", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@", std::nullopt,
     false},
    {"AltGr reported as Mode", SDL_SCANCODE_E, SDLK_e, KMOD_MODE, "\xE2\x82\xAC", std::nullopt,
     false},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, "1", Key::character('1', pc::Alt), true},
    {"Alt with a key that typed nothing", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT, "",
     Key::character('-', pc::Alt), false},
};

class PressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressTest, IsThePcKeyOfThePress) {
    const PressCase& c = GetParam();
    // The braces zero the field that the table does not set.
    SDL_Keysym press{};
    press.scancode = c.scancode;
    press.sym = c.sym;
    press.mod = c.mod;
    const PressResult result = KeyOfPress(press, c.typed);
    EXPECT_EQ(result.key, c.key);
    EXPECT_EQ(result.takesText, c.takesText);
}

// Test names may hold only letters, digits and underscores, which the names in the table do not
// keep to, so the index is used: the first row is case0.
INSTANTIATE_TEST_SUITE_P(Presses, PressTest, ::testing::ValuesIn(kPresses),
                         [](const auto& c) { return "case" + std::to_string(c.index); });

struct TextCase {
    const char* text;
    // In the order typed; empty where no character of the text has a PC code.
    std::vector<Key> keys;
};

TEST(TypedTextTest, EachCharacterIsItsPcCode) {
    // The accented letters are two UTF-8 bytes but one key each, and the text with two letters
    // gives two keys in order. The last text is split so that the b is not read as a digit of the
    // hex escape.
    const TextCase cases[] = {
        {"a", {Key::character('a')}},
        {"\xC3\xA9", {Key::glyphOf(130)}},                             // é
        {"\xC3\xA4\xC3\x9F", {Key::glyphOf(132), Key::glyphOf(225)}},  // ä ß
        {"\xE2\x99\xA5", {Key::glyphOf(3)}},  // the heart: code 3 as a glyph, no break
        {"\xE2\x82\xAC", {}},                 // the euro sign: not in the PC's set
        {"\xE4\xB8\xAD", {}},                 // not in the PC's set either
        {"\xFF"
         "b",
         {Key::character('b')}},  // a broken byte is dropped
    };
    for (const TextCase& c : cases) {
        std::vector<Key> keys;
        // The callback gets one key at a time, so text without a PC code shows up as a list left
        // empty.
        KeysOfText(c.text, [&](Key key) { keys.push_back(key); });
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

}  // namespace
}  // namespace hosts::desktop
