// What the terminal can do, and the rules that derive it from the environment (TERM, COLORTERM,
// the multiplexer, the locale) and the terminal's terminfo entry. Where $TERM is unset or has no
// entry, the built-in xterm-like defaults hold. The host reads the environment and the entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/input/key_decoder.h"
#include "terminal/renderer.h"

namespace platform {

struct Capabilities {
    bool fromTerminfo = false;    // $TERM had a terminfo entry; else built-in defaults
    bool addressesCursor = true;  // cup: false for TERM=dumb and the like
    bool backgroundErase = true;  // erases fill with the current background (bce, or a rule)
    ColourTier colours = ColourTier::Standard16;
    bool utf8 = true;               // the locale's character set is UTF-8
    bool linuxConsole = false;      // TERM=linux: its own cursor shapes, no SU
    bool cursorColour = false;      // takes OSC 12 (set) and OSC 112 (reset)
    std::string keypadTransmit;     // smkx, sent at start; empty without rmkx
    std::string keypadLocal;        // rmkx, sent at every end; may be empty
    std::vector<TerminfoKey> keys;  // added to the decoder's built-in tables
};

// What the capabilities depend on besides the terminfo database.
struct Environment {
    std::optional<std::string> term;       // $TERM; unset when empty
    std::optional<std::string> colorTerm;  // $COLORTERM
    bool tmux = false;                     // $TMUX set: a tmux pane
    bool screen = false;                   // $STY set: a GNU screen window
    bool utf8 = true;                      // the locale's character set is UTF-8
};

// What a terminfo entry says, as far as the capabilities use it.
struct TerminfoEntry {
    bool backgroundErase = false;  // bce
    bool addressesCursor = false;  // cup
    int colours = 0;               // colors; 0 where absent
    bool directColour = false;     // RGB, or colors of 2^24: 24-bit colour
    bool cursorColour = false;     // Cs and Cr: the cursor colour by OSC 12 and 112
    std::string keypadTransmit;    // smkx
    std::string keypadLocal;       // rmkx
    std::vector<TerminfoKey> keys;
};

// The rules: the capabilities of a terminal with this environment and entry (none where
// $TERM is unset or has no entry).
Capabilities CapabilitiesFor(const Environment& environment,
                             const std::optional<TerminfoEntry>& entry);

// The renderer's options for a terminal with `caps`.
RendererOptions RendererOptionsFor(const Capabilities& caps);

}  // namespace platform
