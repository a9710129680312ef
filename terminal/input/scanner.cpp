#include "terminal/input/scanner.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "terminal/input/key_tables.h"

namespace terminal::input::decoding {
namespace {

Step Decoded(std::size_t used, Key key) {
    return {Step::Decoded, used, key};
}
Step Ignored(std::size_t used) {
    return {Step::Ignored, used, {}};
}
Step NeedMore() {
    return {Step::NeedMore, 0, {}};
}
Step DecodedOrIgnored(std::size_t used, std::optional<Key> key) {
    return key ? Decoded(used, *key) : Ignored(used);
}

std::uint8_t ByteAt(std::string_view in, std::size_t i) {
    return static_cast<std::uint8_t>(in[i]);
}

// ECMA-48 byte classes of a CSI; rxvt also ends numbered keys with '$'.
bool IsFinal(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || b == '$';
}
bool IsParameterOrIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F && b != '$';
}

using SequenceKey = std::optional<Key> (*)(const Parameters&, char final);

// A CSI or SS3 whose parameters start at `from`: parameter bytes up to a final byte. A byte of
// neither kind breaks the sequence; it is left to be decoded on its own.
Step DecodeSequence(std::string_view in, std::size_t from, SequenceKey keyOf) {
    for (std::size_t i = from; i < in.size(); ++i) {
        if (i >= kMaxSequence) return {Step::Overlong, i, {}};
        const std::uint8_t b = ByteAt(in, i);
        if (IsFinal(b)) {
            const auto params = ParseParameters(in.substr(from, i - from));
            return DecodedOrIgnored(i + 1,
                                    params ? keyOf(*params, static_cast<char>(b)) : std::nullopt);
        }
        if (!IsParameterOrIntermediate(b)) return Ignored(i);
    }
    return NeedMore();
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
Step DecodeLinuxFunctionKey(std::string_view in) {
    if (in.size() < 4) return NeedMore();
    const std::uint8_t b = ByteAt(in, 3);
    if (b >= 'A' && b <= 'E') return Decoded(4, Key::function(b - 'A' + 1));
    return Ignored(IsFinal(b) || IsParameterOrIntermediate(b) ? 4 : 3);
}

// DA1's answer, CSI ? digits and semicolons c, is a reply; any other CSI ? is a report to skip.
Step DecodePrivateCsi(std::string_view in) {
    for (std::size_t i = 3; i < in.size(); ++i) {
        if (i >= kMaxSequence) return {Step::Overlong, i, {}};
        if (in[i] == 'c') return {Step::Reply, i + 1, {}};
        if ((in[i] < '0' || in[i] > '9') && in[i] != ';') return DecodeSequence(in, 2, CsiKey);
    }
    return NeedMore();
}

Step DecodeCsi(std::string_view in) {
    if (in.size() < 3) return NeedMore();
    if (in[2] == '?') return DecodePrivateCsi(in);
    for (const ExactCsi& entry : kEditingFunctions) {
        if (in.substr(2).starts_with(entry.afterCsi))
            return Decoded(2 + entry.afterCsi.size(), entry.key);
    }
    if (in[2] == '[') return DecodeLinuxFunctionKey(in);
    // An X10 mouse report: CSI M and three raw bytes.
    if (in[2] == 'M') return in.size() < 6 ? NeedMore() : Ignored(6);
    return DecodeSequence(in, 2, CsiKey);
}

bool StartsSequence(std::string_view in) {
    return in[1] == '[' || in[1] == 'O';
}

// OSC and DCS, the forms of the answers to the start-up queries: after an ESC that ended a read
// they still join it, as the rest of a sequence does, since a slow link splits answers anywhere.
bool StartsAnswer(std::string_view in) {
    return in[1] == ']' || in[1] == 'P';
}

bool StartsControlString(std::string_view in) {
    return std::find(std::begin(kStringIntroducers), std::end(kStringIntroducers), in[1]) !=
           std::end(kStringIntroducers);
}

// A key string of the terminal's terminfo entry at the front of `in`: the longest that matches.
// While more bytes may come and `in` is the start of a longer one, it waits for them. Nothing
// when no string matches or could.
std::optional<Step> DecodeTerminfoKey(std::string_view in, std::span<const TerminfoKey> keys,
                                      bool moreMayCome) {
    const TerminfoKey* best = nullptr;
    for (const TerminfoKey& entry : keys) {
        if (moreMayCome && entry.bytes.size() > in.size() && entry.bytes.starts_with(in))
            return NeedMore();
        if (in.starts_with(entry.bytes) && (!best || entry.bytes.size() > best->bytes.size()))
            best = &entry;
    }
    if (!best) return std::nullopt;
    return Decoded(best->bytes.size(), best->key);
}

// ESC [ or ESC O and what follows.
Step DecodeIntroduced(std::string_view in) {
    return in[1] == '[' ? DecodeCsi(in) : DecodeSequence(in, 2, Ss3Key);
}

// The C1 controls, U+0080 to U+009F: what xterm (rxvt-unicode with meta8) sends for Alt with a
// control key when Alt sets the eighth bit (as UTF-8 in a UTF-8 locale, as the byte itself
// elsewhere).
bool IsC1(char32_t c) {
    return c >= 0x80 && c <= 0x9F;
}
Key C1Key(char32_t c) {
    return WithAlt(Key::character(static_cast<std::uint8_t>(c - 0x80)));
}

// The lengths of UTF-8 characters by first byte, and the range of the second byte, which rules
// out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Lead {
    std::uint8_t first, last;
    std::size_t length;
    std::uint8_t low, high;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// A UTF-8 character. An invalid byte is dropped; a character cut short by a byte that cannot
// continue it is dropped up to that byte.
Step DecodeUtf8(std::string_view in) {
    const std::uint8_t first = ByteAt(in, 0);
    const auto lead =
        std::find_if(std::begin(kUtf8Leads), std::end(kUtf8Leads),
                     [&](const Utf8Lead& l) { return first >= l.first && first <= l.last; });
    if (lead == std::end(kUtf8Leads)) return Ignored(1);
    char32_t c = first & (0x7F >> lead->length);
    for (std::size_t i = 1; i < lead->length; ++i) {
        if (i >= in.size()) return NeedMore();
        const std::uint8_t b = ByteAt(in, i);
        const bool fits = i == 1 ? b >= lead->low && b <= lead->high : b >= 0x80 && b <= 0xBF;
        if (!fits) return Ignored(i);
        c = (c << 6) | (b & 0x3F);
    }
    if (IsC1(c)) return Decoded(lead->length, C1Key(c));
    return DecodedOrIgnored(lead->length, CharacterKey(c));
}

// A byte that is not ESC: a control character, ASCII, or the start of UTF-8. 127 and 8 are both
// what terminals send for Backspace.
Step DecodePlain(std::string_view in, const Context& context) {
    const std::uint8_t b = ByteAt(in, 0);
    if (!context.utf8 && IsC1(b)) return Decoded(1, C1Key(b));
    if (b >= 0x80) return DecodeUtf8(in);
    return Decoded(1, Key::character(b == 127 ? 8 : b));
}

// The key after an Alt prefix. A second ESC is the Esc key itself unless a sequence follows it.
Step DecodeAltKey(std::string_view in, const Context& context) {
    if (in[0] != kEsc) return DecodePlain(in, context);
    if (auto step = DecodeTerminfoKey(in, context.terminfo, context.moreMayCome)) return *step;
    if (in.size() < 2) return NeedMore();
    if (StartsSequence(in)) return DecodeIntroduced(in);
    return Decoded(1, Key::character(27));
}

// A byte that starts a character one can see: ASCII from the blank to the tilde, or UTF-8.
bool IsPrintable(std::uint8_t b) {
    return b >= 0x20 && b != 0x7F;
}

// ESC: the start of a sequence or of a control string, or the Alt prefix of the key that
// follows. A control string's introducer waits for one more byte, so that ESC P alone, as Alt
// with Shift and P sends it, is still that key when the timeout strikes.
Step DecodeEscape(std::string_view in, const Context& context) {
    if (auto step = DecodeTerminfoKey(in, context.terminfo, context.moreMayCome)) return *step;
    if (in.size() < 2) return NeedMore();
    if (StartsSequence(in)) return DecodeIntroduced(in);
    if (StartsAnswer(in) || (!context.escEndedRead && StartsControlString(in)))
        return in.size() < 3 ? NeedMore() : Step{Step::ControlString, 2};
    if ((context.escHeld || context.escEndedRead) && IsPrintable(ByteAt(in, 1)))
        return Decoded(1, Key::character(27));
    const Step key = DecodeAltKey(in.substr(1), context);
    if (key.kind == Step::Decoded) return Decoded(key.used + 1, WithAlt(key.key));
    return {key.kind, key.used + 1, {}};
}

bool IsStringEnd(char b) {
    return std::find(std::begin(kStringEnds), std::end(kStringEnds), b) != std::end(kStringEnds);
}

// An over-long sequence runs up to and with its final byte; a byte that cannot be part of it
// ends it and stays.
SkipEnd OverlongSequenceEnd(std::string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::uint8_t b = ByteAt(in, i);
        if (!IsParameterOrIntermediate(b)) return {IsFinal(b) ? i + 1 : i, true};
    }
    return {in.size(), false};
}

// A control string runs up to and with its end: BEL or ST; CAN and SUB cancel it. An ESC that
// does not begin ST ends it and stays, to start what follows; before another ESC it is the end
// itself (rxvt-unicode ends its answers with ESC alone); an ESC at the end of the bytes stays until
// the next byte says which. Every other byte, a control character too, is part of it: a byte 3
// inside an answer is no Ctrl+C. A string that never ends is dropped by the wait's bound
// (KeyInput), none of it typed.
SkipEnd ControlStringEnd(std::string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == kBel) return {i + 1, true, i};
        if (IsStringEnd(in[i])) return {i + 1, true, i, true};
        if (in[i] != kEsc) continue;
        if (i + 1 == in.size()) return {i, false, i};
        if (in[i + 1] == kEsc) return {i + 1, true, i};  // rxvt-unicode's end: ESC alone
        return {in[i + 1] == kStringTerminatorFinal ? i + 2 : i, true, i};
    }
    return {in.size(), false, in.size()};
}

}  // namespace

Step Decode(std::string_view in, const Context& context) {
    return in[0] == kEsc ? DecodeEscape(in, context) : DecodePlain(in, context);
}

bool IsUsableKeyString(const std::string& bytes) {
    return bytes.size() >= 2 && bytes.size() <= kMaxSequence && bytes[0] == kEsc;
}

SkipEnd SkipEndOf(bool controlString, std::string_view in) {
    return controlString ? ControlStringEnd(in) : OverlongSequenceEnd(in);
}

}  // namespace terminal::input::decoding
