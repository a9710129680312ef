#include "terminal/capabilities.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

#include "terminal/colours.h"
#include "terminal/sequences.h"

namespace terminal {
namespace {

// COLORTERM values that announce 24-bit colour.
constexpr std::string_view kDirectColourAnnouncements[] = {"truecolor", "24bit"};

bool TermStartsWith(const Environment& env, std::string_view prefix) {
    return env.term && env.term->starts_with(prefix);
}

// A terminal name and the names it goes by with a suffix (xterm-256color, st-256color, ...).
bool NameIs(std::string_view name, std::string_view family) {
    return name == family || (name.starts_with(family) && name[family.size()] == '-');
}

bool NameIsOneOf(std::string_view name, std::span<const std::string_view> families) {
    return std::any_of(families.begin(), families.end(),
                       [&](std::string_view family) { return NameIs(name, family); });
}

// Terminals known to take OSC 12 and 112 whose entries do not list them (Cs, Cr). VTE and
// konsole give their children xterm-256color, and have names of their own too.
constexpr std::string_view kTakeCursorColour[] = {
    "xterm", "rxvt-unicode", "st", "stterm", "vte", "gnome", "konsole", "xterm-kitty", "kitty"};

// Each terminal's own cursor style, unless set up otherwise, where its DECSCUSR 0 is not that: a
// steady block, where DECSCUSR 0 blinks. The first family the name is of counts (kitty's name
// is an xterm's with a suffix).
struct DefaultStyle {
    std::string_view family;
    std::string_view style;
};
constexpr DefaultStyle kDefaultStyles[] = {
    {"xterm-kitty", seq::kCursorDefaultShape}, {"xterm", seq::kCursorSteadyBlock},
    {"rxvt-unicode", seq::kCursorSteadyBlock}, {"rxvt", seq::kCursorSteadyBlock},
    {"mlterm", seq::kCursorSteadyBlock},       {"konsole", seq::kCursorSteadyBlock},
};

// GNU screen names its windows' terminal screen.NAME after the terminal it runs in, where an
// entry of that name is installed: NAME, else "".
std::string_view OuterOfScreen(const Environment& env) {
    constexpr std::string_view kPrefix = "screen.";
    if (!env.term || !env.term->starts_with(kPrefix)) return {};
    return std::string_view(*env.term).substr(kPrefix.size());
}

// The Linux console: linux, and its variants linux-16color, linux-m, ...
bool IsLinuxConsole(const Environment& env) {
    return env.term == "linux" || TermStartsWith(env, "linux-");
}

// A GNU screen window: screen sets $STY, and $TERM to screen or screen-*. $TERM alone can also
// be tmux's (it gives its panes TERM=screen unless told otherwise), which $TMUX tells apart.
bool InGnuScreen(const Environment& env) {
    return env.screen || (TermStartsWith(env, "screen") && !env.tmux);
}

// A tmux pane. $STY as well means screen and tmux run one inside the other, in an order that the
// environment does not tell: then only what holds for both counts.
bool InTmux(const Environment& env) {
    return env.tmux && !env.screen;
}

bool AnnouncesDirectColour(const Environment& env) {
    return env.colorTerm &&
           std::find(std::begin(kDirectColourAnnouncements), std::end(kDirectColourAnnouncements),
                     *env.colorTerm) != std::end(kDirectColourAnnouncements);
}

// Whether erases fill with the current background colour. Without bce they leave the terminal's
// own background, and the renderer paints blanks instead. Rules beside terminfo:
// - tmux erases in the current colour whatever its $TERM says (screen and tmux-256color both
//   lack bce), and itself paints for an outer terminal without it;
// - GNU screen erases in colour only with "defbce on", and then gives its windows its own
//   entry with bce (screen-bce): a $TERM of another terminal there (set by screen's "term"
//   option) says nothing about screen's erase;
// - with no entry, the built-in xterm-like behaviour erases in colour, except in GNU screen.
bool BackgroundErase(const Environment& env, const std::optional<TerminfoEntry>& entry) {
    if (InTmux(env)) return true;
    if (InGnuScreen(env)) return entry && entry->backgroundErase && TermStartsWith(env, "screen");
    return !entry || entry->backgroundErase;
}

// 24-bit colour where it is known to arrive: announced by COLORTERM or by the entry (RGB, or 2^24
// colours), but never on the Linux console, which has 16, nor in GNU screen, which drops the
// 24-bit sequences of its windows. Else the 256-colour cube where the entry has 256 colours;
// else the 16 standard colours, the Linux console always.
ColourTier Colours(const Environment& env, const std::optional<TerminfoEntry>& entry) {
    if (IsLinuxConsole(env)) return ColourTier::Standard16;
    const bool direct = AnnouncesDirectColour(env) || (entry && entry->directColour);
    if (direct && !InGnuScreen(env)) return ColourTier::Direct24;
    if (entry && entry->colours >= 256) return ColourTier::Cube256;
    return ColourTier::Standard16;
}

// The cursor colour by OSC 12 (set) and OSC 112 (reset): where the entry lists them (Cs and Cr:
// xterm, VTE, kitty, alacritty, tmux-256color) or names an xterm, and in tmux, which takes them
// for its pane. Not on the Linux console, which would show the string, nor in GNU screen, which
// does not pass it on; not with no entry, where nothing says the terminal would not show it.
bool CursorColour(const Environment& env, const std::optional<TerminfoEntry>& entry) {
    if (IsLinuxConsole(env) || InGnuScreen(env)) return false;
    if (InTmux(env)) return true;
    return entry && (entry->cursorColour || NameIsOneOf(*env.term, kTakeCursorColour));
}

// Inside GNU screen, the terminal outside it gets OSC 12 wrapped in screen's pass-through
// where screen's name for the window says which terminal that is and it takes OSC 12.
bool CursorColourPassThrough(const Environment& env) {
    return InGnuScreen(env) && !env.tmux && NameIsOneOf(OuterOfScreen(env), kTakeCursorColour);
}

// The cursor's style at the end where the terminal does not say it at start: the entry's Se,
// else the terminal's own default (inside GNU screen, the one of the terminal outside it).
std::string CursorStyleReset(const Environment& env, const std::optional<TerminfoEntry>& entry) {
    if (IsLinuxConsole(env)) return std::string(seq::kLinuxCursorDefault);
    if (entry && !entry->cursorStyleReset.empty()) return entry->cursorStyleReset;
    const std::string_view name = InGnuScreen(env) ? OuterOfScreen(env)
                                  : env.term       ? std::string_view(*env.term)
                                                   : std::string_view();
    for (const DefaultStyle& known : kDefaultStyles) {
        if (NameIs(name, known.family)) return std::string(known.style);
    }
    return std::string(seq::kCursorDefaultShape);
}

// OSC 4 for each of the 16 entries: entry n of the terminal is ANSI colour n, which holds the
// PC colour of the same name.
std::string Osc4Vga() {
    std::string bytes;
    char value[8];
    for (int ansi = 0; ansi < 16; ++ansi) {
        const int pc = (ansi & 8) | kAnsiOfPc[ansi & 7];
        std::snprintf(value, sizeof value, "#%06X", pc::kVgaRgb[pc]);
        bytes +=
            std::string(seq::kPaletteEntrySet) + std::to_string(ansi) + ';' + value + seq::kBel;
    }
    return bytes;
}

// The Linux console's palette sequence, ESC ] P n rrggbb, for each of the 16 entries.
std::string LinuxPaletteVga() {
    std::string bytes;
    char entry[8];
    for (int ansi = 0; ansi < 16; ++ansi) {
        const int pc = (ansi & 8) | kAnsiOfPc[ansi & 7];
        std::snprintf(entry, sizeof entry, "%X%06X", ansi, pc::kVgaRgb[pc]);
        bytes += std::string(seq::kLinuxPaletteEntrySet) + entry;
    }
    return bytes;
}

// The palette, set where the colours are sent by palette entry (24-bit colour gives the VGA
// values anyway) and the terminal lets it be: on the Linux console by its own sequence; by the
// entry's initc where it says the colours can be changed; in tmux, which keeps a palette for
// each pane, by OSC 4. Where initc is OSC 4 itself, or there is no entry's word at all, only a
// terminal that answers OSC 4's question gets it (see WithAnswers). Not in GNU screen, which
// passes none of them on.
void ChoosePalette(const Environment& env, const std::optional<TerminfoEntry>& entry,
                   Capabilities& caps) {
    if (caps.colours == ColourTier::Direct24 || InGnuScreen(env) || !caps.addressesCursor) return;
    if (IsLinuxConsole(env)) {
        caps.palette = PaletteSetting::LinuxConsole;
        caps.paletteSet = LinuxPaletteVga();
        caps.paletteReset = std::string(seq::kLinuxPaletteReset);
        return;
    }
    caps.palette = PaletteSetting::Indexed;
    caps.paletteSet = Osc4Vga();
    caps.paletteReset = std::string(seq::kPaletteReset);
    const bool changeable = entry && entry->paletteChangeable && !entry->paletteVga.empty();
    if (changeable) {
        caps.paletteSet = entry->paletteVga;
        if (!entry->paletteReset.empty()) caps.paletteReset = entry->paletteReset;
    }
    const bool initcIsOsc4 = changeable && entry->paletteVga.starts_with(seq::kPaletteEntrySet);
    caps.paletteIfAnswered = !InTmux(env) && (!changeable || initcIsOsc4);
    // Without an entry's word, nothing but an answer sets it.
    caps.paletteWithoutAnswer = InTmux(env) || changeable;
}

}  // namespace

Capabilities CapabilitiesFor(const Environment& env, const std::optional<TerminfoEntry>& entry) {
    Capabilities caps;
    caps.fromTerminfo = entry.has_value();
    caps.addressesCursor = !entry || entry->addressesCursor;
    caps.backgroundErase = BackgroundErase(env, entry);
    caps.colours = Colours(env, entry);
    caps.utf8 = env.utf8;
    caps.linuxConsole = IsLinuxConsole(env);
    caps.cursorColour = CursorColour(env, entry);
    caps.cursorColourPassThrough = CursorColourPassThrough(env);
    // mlterm names itself xterm unless told otherwise; its $MLTERM tells it apart.
    caps.cursorColourMlterm = !InGnuScreen(env) && !InTmux(env) &&
                              (env.mlterm || (env.term && NameIs(*env.term, "mlterm")));
    caps.cursorStyleReset = CursorStyleReset(env, entry);
    caps.queriesAtStart = !IsLinuxConsole(env) && !InGnuScreen(env);
    ChoosePalette(env, entry, caps);
    caps.escHeldByMultiplexer = env.tmux || env.screen;
    if (entry) {
        // Only a keypad mode that every end can switch off again is switched on.
        if (!entry->keypadLocal.empty()) {
            caps.keypadTransmit = entry->keypadTransmit;
            caps.keypadLocal = entry->keypadLocal;
        }
        caps.keys = entry->keys;
    }
    return caps;
}

Capabilities WithAnswers(Capabilities caps, const FoundAtStart& found, bool asked) {
    caps.found = found;
    const bool keepsDirect = found.directColour && !caps.linuxConsole;
    const bool unanswered =
        asked ? caps.paletteIfAnswered && !found.paletteAnswered() : !caps.paletteWithoutAnswer;
    if (keepsDirect) caps.colours = ColourTier::Direct24;
    if (caps.palette == PaletteSetting::Indexed && (keepsDirect || unanswered)) {
        caps.palette = PaletteSetting::None;
        caps.paletteSet.clear();
        caps.paletteReset.clear();
    }
    return caps;
}

render::RendererOptions RendererOptionsFor(const Capabilities& caps) {
    render::RendererOptions options;
    // With the palette set, its 16 entries are the VGA colours themselves.
    options.colours = caps.palette == PaletteSetting::None ? caps.colours : ColourTier::Standard16;
    options.utf8 = caps.utf8;
    options.linuxConsole = caps.linuxConsole;
    options.backgroundErase = caps.backgroundErase;
    return options;
}

}  // namespace terminal
