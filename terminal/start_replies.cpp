#include "terminal/start_replies.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "terminal/sequences.h"

namespace terminal {
namespace {

constexpr std::size_t kMaxColourName = 64;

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

// Sets `slot` to `value` where it is unset; true when it changed.
template <typename T>
bool Learn(std::optional<T>& slot, T value) {
    if (slot) return false;
    slot = std::move(value);
    return true;
}

// DECRQSS's answer: "1$r" (some terminals give "0$r" for a valid request, as the VT does) and
// the setting. Nothing for an invalid request.
std::optional<std::string_view> SettingOf(std::string_view body) {
    for (std::string_view valid : {"1$r", "0$r"}) {
        if (body.starts_with(valid) && body.size() > valid.size()) return body.substr(valid.size());
    }
    return std::nullopt;
}

// DECSCUSR's setting: the style number and " q".
std::optional<int> StyleOf(std::string_view setting) {
    if (!setting.ends_with(" q") || setting.size() > 4) return std::nullopt;
    const std::string_view number = setting.substr(0, setting.size() - 2);
    if (!AllDigits(number)) return std::nullopt;
    const int style = std::stoi(std::string(number));
    return style <= 6 ? std::optional<int>(style) : std::nullopt;
}

// SGR's setting, ended by m, holds the 24-bit colour that was set: 38, 2, an optional empty
// colour space, 1, 2, 3 (xterm gives "0;38:2::1:2:3m", kitty "38:2:1:2:3m"; a terminal that
// took the nearest palette entry gives "38;5;16m").
bool KeepsDirectColour(std::string_view setting) {
    if (!setting.ends_with('m')) return false;
    std::vector<std::string_view> numbers;
    std::size_t from = 0;
    const std::string_view params = setting.substr(0, setting.size() - 1);
    for (std::size_t at = 0; at <= params.size(); ++at) {
        if (at == params.size() || params[at] == ';' || params[at] == ':') {
            numbers.push_back(params.substr(from, at - from));
            from = at + 1;
        }
    }
    for (std::size_t i = 0; i + 4 < numbers.size(); ++i) {
        if (numbers[i] != "38" || numbers[i + 1] != "2") continue;
        std::size_t j = i + 2;
        if (numbers[j].empty() && j + 3 < numbers.size()) ++j;
        if (j + 2 < numbers.size() && numbers[j] == "1" && numbers[j + 1] == "2" &&
            numbers[j + 2] == "3")
            return true;
    }
    return false;
}

// One channel of a colour name, 1 to 4 hex digits, as 8 bits.
std::optional<unsigned> Channel(std::string_view hex) {
    if (hex.empty() || hex.size() > 4 ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(c); }))
        return std::nullopt;
    const unsigned value = std::stoul(std::string(hex), nullptr, 16);
    switch (hex.size()) {
        case 1:
            return value * 17;
        case 2:
            return value;
        case 3:
            return value >> 4;
        default:
            return value >> 8;
    }
}

// The colour of a name of the form rgb:R/G/B, as 0xRRGGBB.
std::optional<unsigned> RgbOf(std::string_view name) {
    if (!name.starts_with("rgb:")) return std::nullopt;
    unsigned rgb = 0;
    std::string_view rest = name.substr(4);
    for (int i = 0; i < 3; ++i) {
        const std::size_t slash = rest.find('/');
        const std::optional<unsigned> channel = Channel(rest.substr(0, slash));
        if (!channel || (i < 2) == (slash == std::string_view::npos)) return std::nullopt;
        rgb = rgb << 8 | *channel;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return rgb;
}

}  // namespace

StartReplies::StartReplies(StartQuestions asked) {
    groups_.push_back({Group::StyleAndColour});
    groups_.push_back({Group::DefaultColour});
    if (asked.palette) {
        for (int entry = 0; entry < kPaletteEntries; ++entry)
            groups_.push_back({Group::PaletteEntry, entry});
    }
    if (asked.directColour) groups_.push_back({Group::DirectColour});
}

std::string StartReplies::queries() const {
    std::string bytes;
    for (const Asked& asked : groups_) {
        switch (asked.group) {
            case Group::StyleAndColour:
                bytes += seq::kQueryCursorStyle;
                bytes += seq::kQueryCursorColour;
                break;
            case Group::DefaultColour:
                bytes += seq::kCursorColourMark;
                bytes += seq::kCursorColourReset;
                bytes += seq::kQueryCursorColour;
                break;
            case Group::PaletteEntry:
                bytes += std::string(seq::kQueryPaletteEntry) + std::to_string(asked.entry) +
                         std::string(seq::kQueryEnd);
                break;
            case Group::DirectColour:
                bytes += seq::kProbeDirectColour;
                bytes += seq::kQueryGraphicRendition;
                bytes += seq::kSgrReset;
                break;
        }
        bytes += seq::kQueryDeviceAttributes;
    }
    return bytes;
}

bool StartReplies::take(std::string_view reply) {
    if (reply.starts_with("[?") && reply.ends_with('c')) {
        ++fences_;
        return false;
    }
    if (reply.empty()) return false;
    return takeControlString(reply);
}

// OSC 12 ; colour, and OSC 4 ; n ; colour or (tmux) OSC 4 ; colour, each by the question it
// answers; DCS for DECRQSS.
bool StartReplies::takeControlString(std::string_view reply) {
    const char introducer = reply.front();
    const std::string_view body = reply.substr(1);
    if (introducer == 'P') {
        const std::optional<std::string_view> setting = SettingOf(body);
        if (!setting) return false;
        if (std::optional<int> style = StyleOf(*setting)) return Learn(found_.style, *style);
        if (KeepsDirectColour(*setting) && !found_.directColour) {
            found_.directColour = true;
            return true;
        }
        return false;
    }
    if (introducer == ']') return takeColourString(body);
    return false;
}

bool StartReplies::takeColourString(std::string_view body) {
    const Asked* asked = fences_ < groups_.size() ? &groups_[fences_] : nullptr;
    if (body.starts_with("12;")) {
        const std::string_view colour = body.substr(3);
        if (!SafeColourName(colour) || !asked) return false;
        if (asked->group == Group::StyleAndColour) return Learn(found_.colour, std::string(colour));
        // The mark still there: OSC 112 did nothing, and the terminal's own colour is unknown.
        if (asked->group == Group::DefaultColour && RgbOf(colour) != seq::kCursorColourMarkRgb)
            return Learn(found_.defaultColour, std::string(colour));
        return false;
    }
    if (!body.starts_with("4;")) return false;
    std::string_view rest = body.substr(2);
    int entry = -1;
    const std::size_t semicolon = rest.find(';');
    if (semicolon != std::string_view::npos && AllDigits(rest.substr(0, semicolon))) {
        entry = semicolon <= 2 ? std::stoi(std::string(rest.substr(0, semicolon))) : -1;
        rest = rest.substr(semicolon + 1);
    } else if (asked && asked->group == Group::PaletteEntry) {
        entry = asked->entry;  // an answer without its number: the entry of its question
    }
    if (entry < 0 || entry >= kPaletteEntries || !SafeColourName(rest)) return false;
    return Learn(found_.palette[entry], std::string(rest));
}

}  // namespace terminal
