// What the terminal can do, and the rules that derive it from the environment (TERM, COLORTERM,
// the multiplexer, the locale) and the terminal's terminfo entry. Where $TERM is unset or has no
// entry, the built-in xterm-like defaults hold. The host reads the environment and the entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/render/options.h"

namespace terminal {

// How the 16 palette entries are set to the VGA values for the run: not at all, by the entry's
// own strings (terminfo initc and oc) or OSC 4 and 104, or by the Linux console's sequence.
enum class PaletteSetting : std::uint8_t { None, Indexed, LinuxConsole };

// The palette entries the run sets, 0-15.
inline constexpr int kPaletteEntries = 16;

// What the terminal said at start of its cursor, palette and colours, where it answers the
// queries (its answers may come late, during the run). Colours as the terminal named them, such
// as rgb:0000/0000/0000.
struct FoundAtStart {
    std::optional<int> style;  // DECSCUSR 0-6
    std::optional<std::string> colour;
    // The terminal's own cursor colour, asked after OSC 112: where it is the colour found, the
    // cursor had no colour of the user's, and OSC 112 puts it back (alacritty names black for
    // its cursor drawn in the cell's colours).
    std::optional<std::string> defaultColour;
    std::array<std::optional<std::string>, kPaletteEntries> palette{};
    bool directColour = false;  // a 24-bit colour set was kept as set: the terminal shows it
    bool operator==(const FoundAtStart&) const = default;

    bool paletteAnswered() const {
        for (const auto& entry : palette)
            if (entry) return true;
        return false;
    }
};

struct Capabilities {
    bool fromTerminfo = false;    // $TERM had a terminfo entry; else built-in defaults
    bool addressesCursor = true;  // cup: false for TERM=dumb and the like
    bool backgroundErase = true;  // erases fill with the current background (bce, or a rule)
    ColourTier colours = ColourTier::Standard16;
    bool utf8 = true;           // the locale's character set is UTF-8
    bool linuxConsole = false;  // TERM=linux: its own cursor shapes, no SU
    bool cursorColour = false;  // takes OSC 12 (set) and OSC 112 (reset)
    // The cursor colour goes through GNU screen's pass-through (DCS ... ST) to the terminal
    // outside it, which takes it.
    bool cursorColourPassThrough = false;
    // mlterm takes no OSC 12, but its own setting of the cursor colour (OSC 5379).
    bool cursorColourMlterm = false;
    // How the cursor's style is put back when the terminal did not say it: the entry's Se, else
    // DECSCUSR of the terminal's own default.
    std::string cursorStyleReset;
    // The cursor's style and colour may be asked at start: not on the Linux console or in GNU
    // screen, which answer neither query and show what they do not know.
    bool queriesAtStart = true;
    FoundAtStart found;  // learnt at start from the terminal itself
    PaletteSetting palette = PaletteSetting::None;
    std::string paletteSet;    // the 16 entries to the VGA values; empty where not set
    std::string paletteReset;  // every entry back to the terminal's own
    // The palette is set only where the terminal answers the question for its entries (OSC 4,
    // the form of the entry's initc too): many terminals name themselves xterm and ignore it.
    bool paletteIfAnswered = false;
    // Where nothing can be asked: the palette is set on the word of the entry (initc) or of
    // the environment (tmux) alone.
    bool paletteWithoutAnswer = false;
    // In tmux or GNU screen, which hold a lone ESC and send it with the key after it: ESC and a
    // printable character together are the Esc key and that character, not Alt.
    bool escHeldByMultiplexer = false;
    std::string keypadTransmit;            // smkx, sent at start; empty without rmkx
    std::string keypadLocal;               // rmkx, sent at every end; may be empty
    std::vector<input::TerminfoKey> keys;  // added to the decoder's built-in tables
};

// What the capabilities depend on besides the terminfo database.
struct Environment {
    std::optional<std::string> term;       // $TERM; unset when empty
    std::optional<std::string> colorTerm;  // $COLORTERM
    bool tmux = false;                     // $TMUX set: a tmux pane
    bool screen = false;                   // $STY set: a GNU screen window
    bool utf8 = true;                      // the locale's character set is UTF-8
    bool mlterm = false;                   // $MLTERM set: an mlterm, whatever its $TERM
};

// What a terminfo entry says, as far as the capabilities use it.
struct TerminfoEntry {
    bool backgroundErase = false;    // bce
    bool addressesCursor = false;    // cup
    int colours = 0;                 // colors; 0 where absent
    bool directColour = false;       // RGB, or colors of 2^24: 24-bit colour
    bool cursorColour = false;       // Cs and Cr: the cursor colour by OSC 12 and 112
    std::string cursorStyleReset;    // Se: the terminal's own cursor style
    bool paletteChangeable = false;  // ccc with initc
    std::string paletteVga;          // initc for each of the 16 entries, to the VGA values
    std::string paletteReset;        // oc
    std::string keypadTransmit;      // smkx
    std::string keypadLocal;         // rmkx
    std::vector<input::TerminfoKey> keys;
};

// The rules: the capabilities of a terminal with this environment and entry (none where
// $TERM is unset or has no entry).
Capabilities CapabilitiesFor(const Environment& environment,
                             const std::optional<TerminfoEntry>& entry);

// The capabilities once the terminal's answers to the start-up questions are in (`asked`: they
// were asked): 24-bit colour where it kept one, and then no palette; the palette where it is set
// only on an answer and none came. Without questions, an entry's initc stands on its own.
Capabilities WithAnswers(Capabilities caps, const FoundAtStart& found, bool asked);

// The renderer's options for a terminal with `caps`.
render::RendererOptions RendererOptionsFor(const Capabilities& caps);

}  // namespace terminal
