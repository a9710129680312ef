#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../cannot_run.h"
#include "hosts/posix/process_capabilities.h"
#include "terminal/input/key_decoder.h"

namespace pc {

// Readable keys in failure messages.
static void PrintTo(const Key& key, std::ostream* os) {
    *os << "{name " << int(key.name) << ", ch " << int(key.ch) << ", fn " << int(key.fn)
        << ", mods " << int(key.mods) << "}";
}

}  // namespace pc

namespace hosts::posix {

namespace {

using Tier = terminal::ColourTier;

// Whether the terminfo database has an entry, looked up by hand: the entries of Debian's
// ncurses-term (st-256color, xterm-direct) may be missing, those of ncurses-base never are.
bool EntryInstalled(const std::string& name) {
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        struct stat st {};
        if (stat((std::string(dir) + "/" + name[0] + "/" + name).c_str(), &st) == 0) return true;
    }
    return false;
}

terminal::Environment Env(std::optional<std::string> term,
                          std::optional<std::string> colorTerm = {}, bool tmux = false,
                          bool screen = false) {
    return terminal::Environment{std::move(term), std::move(colorTerm), tmux, screen, true};
}

constexpr const char* kXtermKeypadOn = "\x1b[?1h\x1b=";

struct Expected {
    bool fromTerminfo;
    bool addressesCursor;
    bool backgroundErase;
    Tier colours;
    bool cursorColour;
    std::string keypadTransmit;
    bool linuxConsole = false;
    terminal::PaletteSetting palette = terminal::PaletteSetting::None;
};

constexpr auto kIndexed = terminal::PaletteSetting::Indexed;

// The capabilities for real terminfo entries under the environments they meet: the colour tier,
// erase, cursor colour and keypad rules, and the palette of a terminal that answers for it.
TEST(CapabilitiesTest, FollowTerminfoAndTheEnvironment) {
    const struct {
        terminal::Environment env;
        Expected expected;
    } cases[] = {
        // Directly in a terminal: 256 colours from the entry, 24-bit where announced; the palette
        // set where the terminal answers for it, unless 24-bit colour is used.
        {Env("xterm-256color"),
         {true, true, true, Tier::Cube256, true, kXtermKeypadOn, false, kIndexed}},
        {Env("xterm-256color", "truecolor"),
         {true, true, true, Tier::Direct24, true, kXtermKeypadOn}},
        {Env("xterm-256color", "24bit"), {true, true, true, Tier::Direct24, true, kXtermKeypadOn}},
        {Env("xterm-256color", "yes"),
         {true, true, true, Tier::Cube256, true, kXtermKeypadOn, false, kIndexed}},
        {Env("xterm"), {true, true, true, Tier::Standard16, true, kXtermKeypadOn, false, kIndexed}},
        {Env("st-256color"),
         {true, true, true, Tier::Cube256, true, kXtermKeypadOn, false, kIndexed}},
        {Env("xterm-direct"), {true, true, true, Tier::Direct24, true, kXtermKeypadOn}},
        // GNU screen: no bce by default, no 24-bit colour however announced, no cursor colour.
        {Env("screen"), {true, true, false, Tier::Standard16, false, kXtermKeypadOn}},
        {Env("screen", "truecolor"), {true, true, false, Tier::Standard16, false, kXtermKeypadOn}},
        {Env("screen-256color", "truecolor", false, true),
         {true, true, false, Tier::Cube256, false, kXtermKeypadOn}},
        {Env("screen-bce", {}, false, true),
         {true, true, true, Tier::Standard16, false, kXtermKeypadOn}},
        {Env("xterm-256color", "truecolor", false, true),
         {true, true, false, Tier::Cube256, false, kXtermKeypadOn}},
        // tmux: erases in colour and passes 24-bit colour and the cursor colour, whatever its
        // $TERM; with $STY as well, screen may be the inner one.
        {Env("screen-256color", {}, true),
         {true, true, true, Tier::Cube256, true, kXtermKeypadOn, false, kIndexed}},
        {Env("screen-256color", "truecolor", true),
         {true, true, true, Tier::Direct24, true, kXtermKeypadOn}},
        {Env("tmux-256color", "truecolor", true),
         {true, true, true, Tier::Direct24, true, kXtermKeypadOn}},
        {Env("screen-256color", "truecolor", true, true),
         {true, true, false, Tier::Cube256, false, kXtermKeypadOn}},
        // The Linux console: 16 colours, its own cursor and palette, no cursor colour, no keypad
        // strings.
        {Env("linux", "truecolor"),
         {true, true, true, Tier::Standard16, false, "", true,
          terminal::PaletteSetting::LinuxConsole}},
        {Env("linux-16color", "truecolor"),
         {true, true, true, Tier::Standard16, false, "", true,
          terminal::PaletteSetting::LinuxConsole}},
        // A terminal that cannot place its cursor.
        {Env("dumb"), {true, false, false, Tier::Standard16, false, ""}},
        // No entry: the built-in xterm-like behaviour.
        {Env({}), {false, true, true, Tier::Standard16, false, "", false, kIndexed}},
        {Env({}, "truecolor"), {false, true, true, Tier::Direct24, false, ""}},
        {Env({}, "truecolor", false, true), {false, true, false, Tier::Standard16, false, ""}},
        {Env("no-such-terminal", "24bit"), {false, true, true, Tier::Direct24, false, ""}},
        {Env("../../../etc/passwd"),
         {false, true, true, Tier::Standard16, false, "", false, kIndexed}},
    };
    for (const auto& c : cases) {
        const std::string term = c.env.term.value_or("(unset)");
        SCOPED_TRACE(term + " COLORTERM=" + c.env.colorTerm.value_or("") +
                     (c.env.tmux ? " TMUX" : "") + (c.env.screen ? " STY" : ""));
        if (c.expected.fromTerminfo && !EntryInstalled(term)) {
            test_support::CaseCannotRun("no terminfo entry for " + term +
                                        " (install ncurses-term)");
            continue;
        }
        terminal::FoundAtStart answered;
        answered.palette[0] = "rgb:0000/0000/0000";
        const terminal::Capabilities caps =
            terminal::WithAnswers(CapabilitiesFor(c.env), answered, true);
        EXPECT_EQ(caps.fromTerminfo, c.expected.fromTerminfo);
        EXPECT_EQ(caps.addressesCursor, c.expected.addressesCursor);
        EXPECT_EQ(caps.backgroundErase, c.expected.backgroundErase);
        EXPECT_EQ(caps.colours, c.expected.colours);
        EXPECT_EQ(caps.cursorColour, c.expected.cursorColour);
        EXPECT_EQ(caps.keypadTransmit, c.expected.keypadTransmit);
        EXPECT_EQ(caps.linuxConsole, c.expected.linuxConsole);
        EXPECT_EQ(caps.palette, c.expected.palette);
        EXPECT_EQ(caps.paletteSet.empty(), caps.palette == terminal::PaletteSetting::None);
        EXPECT_EQ(caps.paletteReset.empty(), caps.palette == terminal::PaletteSetting::None);
        EXPECT_EQ(caps.keypadLocal.empty(), caps.keypadTransmit.empty());
        EXPECT_EQ(caps.keys.empty(), !caps.fromTerminfo || term == "dumb");
    }
}

// st sends ESC [ 2 ~ and ESC [ 3 ~ for Insert and Delete with the keypad in transmit mode, and
// the editing functions ESC [ 4 h and ESC [ P without it; its entry's keys and the built-in
// tables read both, and the other keys of both modes.
TEST(CapabilitiesTest, StKeysDecodeInBothKeypadModes) {
    if (!EntryInstalled("st-256color")) CANNOT_RUN("no st-256color entry (install ncurses-term)");
    const terminal::Capabilities caps = CapabilitiesFor(Env("st-256color"));
    terminal::input::KeyDecoder decoder(caps.keys);
    decoder.feed(
        "\x1b[2~\x1b[3~\x1b[4h\x1b[P"  // Insert, Delete: transmit, then local mode
        "\x1bOA\x1b[A\x1b[1~\x1b[4~\x1b[5~\x1bOP\x1b[24~");
    std::vector<pc::Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    const std::vector<pc::Key> expected = {
        pc::Key::named(pc::KeyName::Insert),
        pc::Key::named(pc::KeyName::Delete),
        pc::Key::named(pc::KeyName::Insert),
        pc::Key::named(pc::KeyName::Delete),
        pc::Key::named(pc::KeyName::Up),
        pc::Key::named(pc::KeyName::Up),
        pc::Key::named(pc::KeyName::Home),
        pc::Key::named(pc::KeyName::End),
        pc::Key::named(pc::KeyName::PageUp),
        pc::Key::function(1),
        pc::Key::function(12),
    };
    EXPECT_EQ(keys, expected);
}

// ReadCapabilities reads the process's own environment.
TEST(CapabilitiesTest, ReadsTheProcessEnvironment) {
    const struct {
        const char* name;
        const char* value;
    } variables[] = {
        {"TERM", "screen-256color"},
        {"COLORTERM", "truecolor"},
        {"TMUX", "/tmp/t,1,0"},
        {"STY", ""},
    };
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& v : variables) {
        const char* old = std::getenv(v.name);
        saved.emplace_back(v.name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(v.name, v.value, 1);
    }
    const terminal::Capabilities caps = ReadCapabilities();
    for (const auto& [name, value] : saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    EXPECT_TRUE(caps.fromTerminfo);
    EXPECT_TRUE(caps.backgroundErase);  // tmux: $TMUX set, and an empty $STY is unset
    EXPECT_EQ(caps.colours, Tier::Direct24);
}

}  // namespace
}  // namespace hosts::posix
