#include "terminal/start_replies.h"

#include <algorithm>
#include <cctype>

namespace terminal {
namespace {

// Replies are short; a terminal (or a user typing at start) cannot make the reader hold more.
constexpr std::size_t kMaxHeld = 4096;
constexpr std::size_t kMaxColourName = 64;

constexpr char kEsc = '\x1b';

// The body of the control string that `introducer` (P for DCS, ] for OSC) starts, up to ST or
// BEL; the first complete one. Empty and false where there is none.
bool ControlStringBody(std::string_view bytes, char introducer, std::string_view prefix,
                       std::string_view& body) {
    const std::string start = std::string{kEsc, introducer} + std::string(prefix);
    for (std::size_t at = bytes.find(start); at != std::string_view::npos;
         at = bytes.find(start, at + 1)) {
        const std::size_t from = at + start.size();
        const std::size_t end = bytes.find_first_of("\x1b\a", from);
        if (end == std::string_view::npos) return false;
        body = bytes.substr(from, end - from);
        return true;
    }
    return false;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A colour name is sent back to the terminal as it came: only the letters, digits and marks of
// the forms rgb:RRRR/GGGG/BBBB and #RRGGBB.
bool SafeColourName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxColourName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '/' ||
                      c == '#' || c == '.';
           });
}

}  // namespace

void StartReplies::feed(std::string_view bytes) {
    bytes_.append(bytes.substr(0, kMaxHeld - std::min(kMaxHeld, bytes_.size())));
}

// DA1's answer: CSI ? digits and semicolons, then c.
bool StartReplies::fenced() const {
    for (std::size_t at = bytes_.find("\x1b[?"); at != std::string::npos;
         at = bytes_.find("\x1b[?", at + 1)) {
        const std::size_t end = bytes_.find_first_not_of("0123456789;", at + 3);
        if (end != std::string::npos && bytes_[end] == 'c') return true;
    }
    return false;
}

FoundAtStart StartReplies::found() const {
    FoundAtStart found;
    std::string_view body;
    // DECRQSS: DCS 1 $ r n SP q ST (some terminals give 0 for a valid request, as the VT does).
    for (std::string_view valid : {"1$r", "0$r"}) {
        if (found.style || !ControlStringBody(bytes_, 'P', valid, body)) continue;
        if (body.size() <= 4 && body.ends_with(" q") &&
            AllDigits(body.substr(0, body.size() - 2))) {
            const int style = std::stoi(std::string(body.substr(0, body.size() - 2)));
            if (style <= 6) found.style = style;
        }
    }
    if (ControlStringBody(bytes_, ']', "12;", body) && SafeColourName(body)) {
        found.colour = std::string(body);
    }
    for (int entry = 0; entry < kPaletteEntries; ++entry) {
        const std::string prefix = "4;" + std::to_string(entry) + ";";
        if (ControlStringBody(bytes_, ']', prefix, body) && SafeColourName(body))
            found.palette[entry] = std::string(body);
    }
    return found;
}

}  // namespace terminal
