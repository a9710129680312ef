// The capability rules on entries and environments given by hand: the colour tier, erase,
// cursor colour and keypad rules, the cursor's reset and the multiplexers' held Esc.
#include "terminal/capabilities.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace terminal {
namespace {

using Tier = ColourTier;

Environment Env(std::optional<std::string> term, std::optional<std::string> colorTerm = {},
                bool tmux = false, bool screen = false) {
    return Environment{std::move(term), std::move(colorTerm), tmux, screen, true};
}

constexpr const char* kXtermKeypadOn = "\x1b[?1h\x1b=";

// The rules on entries that no installed terminal may have.
TEST(CapabilitiesTest, RulesOnEntries) {
    TerminfoEntry direct;
    direct.colours = 256;
    direct.directColour = true;
    TerminfoEntry plain;
    TerminfoEntry cursor;
    cursor.cursorColour = true;
    // A keypad mode that the entry cannot switch off again is never switched on.
    TerminfoEntry keypadOnOnly;
    keypadOnOnly.keypadTransmit = kXtermKeypadOn;
    TerminfoEntry keypadOnOff = keypadOnOnly;
    keypadOnOff.keypadLocal = "\x1b[?1l\x1b>";
    const struct {
        Environment env;
        TerminfoEntry entry;
        bool backgroundErase;
        Tier colours;
        bool cursorColour;
        std::string keypadTransmit = "";
    } cases[] = {
        {Env("other"), direct, false, Tier::Direct24, false},
        {Env("other", {}, false, true), direct, false, Tier::Cube256, false},
        {Env("other", {}, true), plain, true, Tier::Standard16, true},
        {Env("other"), cursor, false, Tier::Standard16, true},
        {Env("linux"), cursor, false, Tier::Standard16, false},
        {Env("xterm-new"), plain, false, Tier::Standard16, true},
        {Env("other"), keypadOnOnly, false, Tier::Standard16, false, ""},
        {Env("other"), keypadOnOff, false, Tier::Standard16, false, kXtermKeypadOn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.env.term + (c.env.tmux ? " TMUX" : "") + (c.env.screen ? " STY" : ""));
        const Capabilities caps = CapabilitiesFor(c.env, c.entry);
        EXPECT_EQ(caps.backgroundErase, c.backgroundErase);
        EXPECT_EQ(caps.colours, c.colours);
        EXPECT_EQ(caps.cursorColour, c.cursorColour);
        EXPECT_EQ(caps.keypadTransmit, c.keypadTransmit);
    }
}

// How the cursor's style is put back where the terminal does not say it, the cursor colour
// through GNU screen to the terminal outside it, and the held Esc of the multiplexers.
TEST(CapabilitiesTest, CursorAtTheEndAndEscInAMultiplexer) {
    TerminfoEntry withSe;
    withSe.cursorStyleReset = "\x1b[4 q";
    const std::optional<TerminfoEntry> plain = TerminfoEntry{};
    const struct {
        Environment env;
        std::optional<TerminfoEntry> entry;
        std::string styleReset;
        bool passThrough, escHeld, queries;
    } cases[] = {
        {Env("xterm-256color"), plain, "\x1b[2 q", false, false, true},
        {Env("rxvt-unicode-256color"), plain, "\x1b[2 q", false, false, true},
        {Env("mlterm"), plain, "\x1b[2 q", false, false, true},
        {Env("st-256color"), plain, "\x1b[0 q", false, false, true},
        {Env("xterm-kitty"), plain, "\x1b[0 q", false, false, true},
        {Env("other"), withSe, "\x1b[4 q", false, false, true},
        {Env({}), std::nullopt, "\x1b[0 q", false, false, true},
        {Env("screen.xterm-256color", {}, false, true), plain, "\x1b[2 q", true, true, false},
        {Env("screen.rxvt-unicode-256color", {}, false, true), plain, "\x1b[2 q", true, true,
         false},
        {Env("screen.mlterm", {}, false, true), plain, "\x1b[2 q", false, true, false},
        {Env("screen", {}, false, true), plain, "\x1b[0 q", false, true, false},
        {Env("tmux-256color", {}, true), plain, "\x1b[0 q", false, true, true},
        {Env("linux"), plain, "\x1b[?0c", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.term.value_or("(unset)") + (c.env.tmux ? " TMUX" : "") +
                     (c.env.screen ? " STY" : ""));
        const Capabilities caps = CapabilitiesFor(c.env, c.entry);
        EXPECT_EQ(caps.cursorStyleReset, c.styleReset);
        EXPECT_EQ(caps.cursorColourPassThrough, c.passThrough);
        EXPECT_EQ(caps.escHeldByMultiplexer, c.escHeld);
        EXPECT_EQ(caps.queriesAtStart, c.queries);
    }
}

// The palette and the colour tier once the answers are in: the palette set only where the
// terminal answered for it, unless the entry's own initc (not OSC 4) or tmux vouch for it, or
// nothing could be asked; 24-bit colour, and no palette, where a 24-bit colour was kept.
TEST(CapabilitiesTest, TheAnswersDecideThePaletteAndTheTier) {
    TerminfoEntry osc4Initc;  // xterm-256color, st-256color, alacritty, kitty, VTE
    osc4Initc.addressesCursor = true;
    osc4Initc.colours = 256;
    osc4Initc.paletteChangeable = true;
    osc4Initc.paletteVga = "\x1b]4;0;rgb:00/00/00\x1b\\";
    TerminfoEntry ownInitc = osc4Initc;
    ownInitc.paletteVga = "\x1b]P0000000";
    TerminfoEntry plain;  // mlterm, konsole: 8 colours, no initc
    plain.addressesCursor = true;
    FoundAtStart none;
    FoundAtStart palette;
    palette.palette[7] = "rgb:aaaa/aaaa/aaaa";
    FoundAtStart direct = palette;
    direct.directColour = true;
    const auto Indexed = PaletteSetting::Indexed, None = PaletteSetting::None;
    const struct {
        const char* name;
        Environment env;
        TerminfoEntry entry;
        FoundAtStart found;
        bool asked;
        PaletteSetting palette;
        Tier colours;
    } cases[] = {
        {"answered", Env("xterm-256color"), osc4Initc, palette, true, Indexed, Tier::Cube256},
        {"not answered", Env("xterm-256color"), osc4Initc, none, true, None, Tier::Cube256},
        {"not asked: initc", Env("xterm-256color"), osc4Initc, none, false, Indexed, Tier::Cube256},
        {"its own initc", Env("other"), ownInitc, none, true, Indexed, Tier::Cube256},
        {"no initc, answered", Env("mlterm"), plain, palette, true, Indexed, Tier::Standard16},
        {"no initc, not asked", Env("mlterm"), plain, none, false, None, Tier::Standard16},
        {"tmux", Env("tmux-256color", {}, true), osc4Initc, none, true, Indexed, Tier::Cube256},
        {"24-bit kept", Env("xterm-256color"), osc4Initc, direct, true, None, Tier::Direct24},
        {"24-bit announced", Env("xterm-256color", "truecolor"), osc4Initc, none, true, None,
         Tier::Direct24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Capabilities caps = WithAnswers(CapabilitiesFor(c.env, c.entry), c.found, c.asked);
        EXPECT_EQ(caps.palette, c.palette);
        EXPECT_EQ(caps.paletteSet.empty(), c.palette == None);
        EXPECT_EQ(caps.colours, c.colours);
        EXPECT_EQ(caps.found, c.found);
    }
}

}  // namespace
}  // namespace terminal
