// What the end-to-end tests of the program's ends check in what it sent to the terminal: that
// the output ends with the terminal put back.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace e2e {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes with escapes and control characters spelt out, for messages.
inline std::string visible(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            text += "\\e";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// Where the last scroll region other than the whole screen was set (CSI top ; bottom r), or npos.
inline std::size_t lastScrollRegion(const std::string& out) {
    std::size_t last = std::string::npos;
    for (std::size_t at = out.find("\x1b["); at != std::string::npos;
         at = out.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
        if (end > at + 2 && end < out.size() && out[end] == 'r') last = at;
    }
    return last;
}

// The modes a run may set that the end must put back, each by what sets it and what undoes it.
struct SetMode {
    const char* name;
    std::string_view set, undo;
};
inline constexpr SetMode kSetModes[] = {
    {"cursor keys in application mode", "\x1b[?1h", "\x1b[?1l"},  // DECCKM, part of smkx
    {"keypad in application mode", "\x1b=", "\x1b>"},             // DECKPAM / DECKPNM
    {"cursor colour", "\x1b]12;", "\x1b]112"},                    // OSC 12 / OSC 112
};

// "" when every mode set in the output is undone after it was last set.
inline std::string modesProblem(const std::string& out) {
    std::string problem;
    const std::size_t region = lastScrollRegion(out);
    const std::size_t whole = out.rfind("\x1b[r");
    if (region != std::string::npos && (whole == std::string::npos || whole < region))
        problem += ", scroll region";
    for (const SetMode& mode : kSetModes) {
        const std::size_t at = out.rfind(mode.set);
        const std::size_t undo = out.rfind(mode.undo);
        if (at != std::string::npos && (undo == std::string::npos || undo < at))
            problem += std::string(", ") + mode.name;
    }
    return problem.empty() ? "" : "left set at the end:" + problem.substr(1);
}

// "" when the output ends with the terminal put back: after the last text, hidden cursor,
// autowrap off or colour, it shows the cursor, switches autowrap on and resets the attributes.
inline std::string restoreProblem(const std::string& out) {
    std::size_t tailStart = 0;
    bool shown = false, wrap = false, reset = false;
    for (std::size_t i = 0; i < out.size();) {
        std::size_t end = i + 1;
        bool spoils = false;
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            end = i + 2;
            // An ESC cuts a sequence short, as it does in a terminal.
            while (end < out.size() && out[end] != '\x1b' && (out[end] < 0x40 || out[end] > 0x7e))
                ++end;
            if (end < out.size() && out[end] != '\x1b') ++end;
            const std::string seq = out.substr(i, end - i);
            const bool sgrReset = seq == "\x1b[m" || seq == "\x1b[0m";
            spoils = seq == "\x1b[?25l" || seq == "\x1b[?7l" || (seq.back() == 'm' && !sgrReset);
            shown = shown || seq == "\x1b[?25h";
            wrap = wrap || seq == "\x1b[?7h";
            reset = reset || sgrReset;
        } else if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == ']') {
            // An operating system command, up to BEL or ST: it shows nothing.
            end = out.find_first_of("\a\x1b", i + 2);
            end = end == std::string::npos ? out.size() : end + (out[end] == '\a' ? 1 : 2);
        } else if (out[i] == '\x1b') {
            end = std::min(i + 2, out.size());
        } else {
            spoils = static_cast<unsigned char>(out[i]) >= 0x20;
        }
        if (spoils) {
            tailStart = end;
            shown = wrap = reset = false;
        }
        i = end;
    }
    if (shown && wrap && reset) return modesProblem(out);
    return std::string("the end of the output lacks") + (shown ? "" : " cursor-on") +
           (wrap ? "" : " autowrap-on") + (reset ? "" : " attribute-reset") + ": \"" +
           visible(std::string_view(out).substr(tailStart)) + "\"";
}

// "" when the output ends with a complete reset that a half-written sequence cannot swallow: a
// CAN, then the scroll region, attributes, autowrap, cursor and its shape put back.
inline std::string resetProblem(const std::string& out) {
    const std::size_t cancel = out.rfind('\x18');
    if (cancel == std::string::npos)
        return "no CAN ends the output: \"" +
               visible(out.substr(out.size() - std::min<std::size_t>(out.size(), 60))) + "\"";
    const std::string tail = out.substr(cancel);
    constexpr const char* kResets[] = {"\x1b[r", "\x1b[0m", "\x1b[?7h", "\x1b[?25h"};
    std::string missing;
    for (const char* reset : kResets) {
        if (tail.find(reset) == std::string::npos) missing += " " + visible(reset);
    }
    // The cursor's style as the terminal said it was at start (DECSCUSR n).
    bool style = false;
    for (std::size_t at = tail.find("\x1b["); at != std::string::npos && !style;
         at = tail.find("\x1b[", at + 1)) {
        style = at + 5 <= tail.size() && std::isdigit(static_cast<unsigned char>(tail[at + 2])) &&
                tail.compare(at + 3, 2, " q") == 0;
    }
    if (!style) missing += " " + visible("\x1b[n q");
    if (!missing.empty()) return "after the last CAN (\"" + visible(tail) + "\") lack" + missing;
    return restoreProblem(out);
}

}  // namespace e2e
