#include "terminal/capabilities.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

// COLORTERM values that announce 24-bit colour.
constexpr std::string_view kDirectColourAnnouncements[] = {"truecolor", "24bit"};

bool TermStartsWith(const Environment& env, std::string_view prefix) {
    return env.term && env.term->starts_with(prefix);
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
    return entry && (entry->cursorColour || TermStartsWith(env, "xterm"));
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

RendererOptions RendererOptionsFor(const Capabilities& caps) {
    RendererOptions options;
    options.colours = caps.colours;
    options.utf8 = caps.utf8;
    options.linuxConsole = caps.linuxConsole;
    options.backgroundErase = caps.backgroundErase;
    return options;
}

}  // namespace platform
