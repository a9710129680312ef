#include "terminal/input/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "terminal/glyphs.h"

namespace platform {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';
constexpr char kStringTerminatorFinal = '\\';  // ST is ESC backslash
// No key of any terminal has a longer sequence; past this length it is noise.
constexpr std::size_t kMaxSequence = 32;
// Larger numbers in a sequence mean nothing to us; capping them keeps the parsing simple.
constexpr int kMaxNumber = 1'000'000;
// The Pause key in the kitty keyboard protocol (CSI 57362 u).
constexpr int kKittyPause = 57362;

// What the bytes at the front of the buffer decode to.
struct Step {
    enum Kind { Decoded, Ignored, NeedMore, Overlong, ControlString } kind;
    std::size_t used = 0;  // bytes consumed
    Key key{};
};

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

std::uint8_t Without(std::uint8_t mods, Modifier m) {
    return static_cast<std::uint8_t>(mods & ~m);
}

// ---- Modifiers and folding ------------------------------------------------------------------

// The xterm modifier parameter is 1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta (kitty: 32 Meta).
// Meta counts as Alt; the lock bits are of no interest.
std::uint8_t ModifiersOf(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    std::uint8_t mods = 0;
    if (bits & 1) mods |= Shift;
    if (bits & (2 | 8 | 32)) mods |= Alt;
    if (bits & 4) mods |= Ctrl;
    return mods;
}

// Alt on a key. Ctrl+Alt+C stands for Ctrl+Break, which no terminal sends; Alt with the glyph
// of code 3 is only that glyph.
Key WithAlt(Key key) {
    if (key.name == KeyName::Char && key.ch == 3 && !key.glyph) return Key::named(KeyName::Break);
    if (key.name != KeyName::Break) key.mods |= Alt;
    return key;
}

// The character that Ctrl with `c` gives on a PC keyboard; nothing where it gives none.
std::optional<char32_t> ControlOf(char32_t c) {
    if (c >= '@' && c <= '_') return c - '@';
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    switch (c) {
        case '2':
            return 0;
        case '6':
            return 30;
        case '-':
            return 31;
        case ' ':
            return ' ';
        default:
            return std::nullopt;
    }
}

// A Unicode character as a key: its PC code, or nothing when the PC character set lacks it.
// Past ASCII the character is a glyph: U+2665 is the heart, code 3, typed as text, never the
// control character Ctrl+C; only the control bytes themselves act as keys.
std::optional<Key> CharacterKey(char32_t c) {
    if (c < 0x80) return Key::character(static_cast<std::uint8_t>(c));
    if (auto code = PcCodeOf(c)) return Key::glyphOf(*code);
    return std::nullopt;
}

// A character reported with modifiers, folded as a PC keyboard does: Shift into the character,
// Ctrl into a control character, Alt stays on the key. `shifted` is the character with Shift
// when the terminal reports it.
std::optional<Key> FoldCharacter(char32_t c, std::uint8_t mods, char32_t shifted = 0) {
    const auto ctrlAlt = static_cast<std::uint8_t>(mods & (Ctrl | Alt));
    const auto alt = static_cast<std::uint8_t>(mods & Alt);
    switch (c) {
        case 13:
            return (mods & Ctrl) ? Key::named(KeyName::Enter, ctrlAlt) : Key::character(13, alt);
        case 9:
            return (mods & Shift) ? Key::named(KeyName::ShiftTab, ctrlAlt)
                                  : Key::character(9, ctrlAlt);
        case 8:
        case 127:
            return Key::character((mods & Ctrl) ? 127 : 8, alt);
        case 27:
            return Key::character(27, ctrlAlt);
        default:
            break;
    }
    if (mods & Shift) {
        if (shifted != 0)
            c = shifted;
        else if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
    }
    if (mods & Ctrl) {
        const auto control = ControlOf(c);
        if (!control) return std::nullopt;
        c = *control;
    }
    const auto key = CharacterKey(c);
    if (!key || !(mods & Alt)) return key;
    return WithAlt(*key);
}

// A key from a sequence table with the modifiers of the sequence. Shift alone on a grey key is
// dropped, as on the PC; function keys keep it; characters are folded.
std::optional<Key> WithModifiers(Key key, std::uint8_t mods) {
    mods |= key.mods;
    switch (key.name) {
        case KeyName::Char:
            return FoldCharacter(key.ch, mods);
        case KeyName::Function:
            key.mods = mods;
            return key;
        default:
            key.mods = Without(mods, Shift);
            return key;
    }
}

// ---- Sequence tables ------------------------------------------------------------------------

struct FinalKey {
    char final;
    Key key;
};

// The keys that both CSI 1;m X and SS3 X name: arrows, Home, End, keypad 5, F1 to F4.
constexpr FinalKey kCursorFinals[] = {
    {'A', Key::named(KeyName::Up)},
    {'B', Key::named(KeyName::Down)},
    {'C', Key::named(KeyName::Right)},
    {'D', Key::named(KeyName::Left)},
    {'H', Key::named(KeyName::Home)},
    {'F', Key::named(KeyName::End)},
    {'E', Key::named(KeyName::Center)},
    {'P', Key::function(1)},
    {'Q', Key::function(2)},
    {'R', Key::function(3)},
    {'S', Key::function(4)},
};

// Whole CSI sequences that are keys although their numbers and final say something else: the
// editing functions st sends for Insert and Delete while the keypad is not in transmit mode,
// IRM set (CSI 4 h) and DCH (CSI P). With parameters, CSI 1;m P stays F1.
struct ExactCsi {
    std::string_view afterCsi;
    Key key;
};
constexpr ExactCsi kEditingFunctions[] = {
    {"4h", Key::named(KeyName::Insert)},
    {"P", Key::named(KeyName::Delete)},
};

// CSI only: the Linux console's keypad 5, Shift+Tab, rxvt's Shift+arrows.
constexpr FinalKey kCsiFinals[] = {
    {'G', Key::named(KeyName::Center)},       {'Z', Key::named(KeyName::ShiftTab)},
    {'a', Key::named(KeyName::Up, Shift)},    {'b', Key::named(KeyName::Down, Shift)},
    {'c', Key::named(KeyName::Right, Shift)}, {'d', Key::named(KeyName::Left, Shift)},
};

// SS3 only: the keypad in application mode, and rxvt's Ctrl+arrows. With NumLock on, every
// terminal tried (xterm, rxvt-unicode, st, mlterm, kitty, konsole, VTE) sends the keypad's digits
// as digits even in application mode; the SS3 forms of the digit keys come from rxvt-unicode,
// mlterm and st with NumLock off, where the keys are Home, End, Ins, Del and the arrows, as on
// the PC. (mlterm's terminfo entry names them in another layout, so the table decides.)
constexpr FinalKey kSs3Finals[] = {
    {'M', Key::character(13)},
    {'I', Key::character(9)},
    {'X', Key::character('=')},
    {'j', Key::character('*')},
    {'k', Key::character('+')},
    {'l', Key::character(',')},
    {'m', Key::character('-')},
    {'n', Key::named(KeyName::Delete)},
    {'o', Key::character('/')},
    {'p', Key::named(KeyName::Insert)},
    {'q', Key::named(KeyName::End)},
    {'r', Key::named(KeyName::Down)},
    {'s', Key::named(KeyName::PageDown)},
    {'t', Key::named(KeyName::Left)},
    {'u', Key::named(KeyName::Center)},
    {'v', Key::named(KeyName::Right)},
    {'w', Key::named(KeyName::Home)},
    {'x', Key::named(KeyName::Up)},
    {'y', Key::named(KeyName::PageUp)},
    {'a', Key::named(KeyName::Up, Ctrl)},
    {'b', Key::named(KeyName::Down, Ctrl)},
    {'c', Key::named(KeyName::Right, Ctrl)},
    {'d', Key::named(KeyName::Left, Ctrl)},
};

struct NumberKey {
    int number;
    Key key;
};

// CSI n ~ and CSI n;m ~ (VT220, xterm, rxvt, Linux console). 25 to 34 are Shift+F3 to
// Shift+F10 on rxvt and the Linux console.
constexpr NumberKey kNumberedKeys[] = {
    {1, Key::named(KeyName::Home)},   {2, Key::named(KeyName::Insert)},
    {3, Key::named(KeyName::Delete)}, {4, Key::named(KeyName::End)},
    {5, Key::named(KeyName::PageUp)}, {6, Key::named(KeyName::PageDown)},
    {7, Key::named(KeyName::Home)},   {8, Key::named(KeyName::End)},
    {11, Key::function(1)},           {12, Key::function(2)},
    {13, Key::function(3)},           {14, Key::function(4)},
    {15, Key::function(5)},           {17, Key::function(6)},
    {18, Key::function(7)},           {19, Key::function(8)},
    {20, Key::function(9)},           {21, Key::function(10)},
    {23, Key::function(11)},          {24, Key::function(12)},
    {25, Key::function(3, Shift)},    {26, Key::function(4, Shift)},
    {28, Key::function(5, Shift)},    {29, Key::function(6, Shift)},
    {31, Key::function(7, Shift)},    {32, Key::function(8, Shift)},
    {33, Key::function(9, Shift)},    {34, Key::function(10, Shift)},
};

// The final byte of a numbered key and the modifiers it stands for (rxvt's ^ $ @).
struct NumberFinal {
    char final;
    std::uint8_t mods;
};
constexpr NumberFinal kNumberFinals[] = {{'~', 0}, {'^', Ctrl}, {'$', Shift}, {'@', Ctrl | Shift}};

// Byte sequences that are a key by themselves once no more bytes follow.
struct TimeoutKey {
    std::string_view bytes;
    Key key;
};
constexpr TimeoutKey kTimeoutKeys[] = {
    {"\x1b", Key::character(27)},        {"\x1b\x1b", Key::character(27, Alt)},
    {"\x1b[", Key::character('[', Alt)}, {"\x1bO", Key::character('O', Alt)},
    {"\x1b]", Key::character(']', Alt)}, {"\x1bP", Key::character('P', Alt)},
    {"\x1b_", Key::character('_', Alt)}, {"\x1b^", Key::character('^', Alt)},
    {"\x1bX", Key::character('X', Alt)},
};

// The second byte of the control strings a terminal sends as replies: OSC (colour and title
// reports), DCS (DECRQSS, XTGETTCAP), APC, PM and SOS. Their 8-bit C1 forms are not read: in
// UTF-8 those bytes are continuation bytes.
constexpr char kStringIntroducers[] = {']', 'P', '_', '^', 'X'};
// What ends a control string besides ST: BEL (xterm's OSC end), and CAN and SUB, which cancel it.
constexpr char kStringEnds[] = {kBel, kCan, kSub};

// ---- Parameters -----------------------------------------------------------------------------

// The numbers of a sequence: fields split by ';', each with parts split by ':' (kitty's
// sub-parameters). Empty and absent numbers are 0.
struct Parameters {
    static constexpr int kFields = 4;
    static constexpr int kParts = 3;
    std::array<std::array<int, kParts>, kFields> value{};
    int fields = 0;

    int at(int field, int part = 0) const { return value[field][part]; }
};

// Parses "1;5" or "97:65;5"; nothing for private markers (< = > ?), intermediate bytes or more
// numbers than any key uses: those are reports and replies, not keys.
std::optional<Parameters> ParseParameters(std::string_view text) {
    Parameters p;
    if (text.empty()) return p;
    p.fields = 1;
    int part = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            int& v = p.value[p.fields - 1][part];
            v = std::min(v * 10 + (c - '0'), kMaxNumber);
        } else if (c == ';') {
            if (++p.fields > Parameters::kFields) return std::nullopt;
            part = 0;
        } else if (c == ':') {
            if (++part >= Parameters::kParts) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return p;
}

// ---- Keys of sequences ----------------------------------------------------------------------

// CSI 1;m X and SS3 X. The modifier is the second number, or the only one (SS3 5 A, as some
// terminals send it); a first number other than 1 marks a report, not a key.
std::optional<Key> LetterKey(std::span<const FinalKey> own, const Parameters& p, char final) {
    if (p.fields > 2 || (p.fields == 2 && p.at(0) > 1)) return std::nullopt;
    const std::uint8_t mods = ModifiersOf(p.fields == 2 ? p.at(1) : p.at(0));
    for (std::span<const FinalKey> table : {std::span<const FinalKey>(kCursorFinals), own}) {
        for (const FinalKey& entry : table) {
            if (entry.final == final) return WithModifiers(entry.key, mods);
        }
    }
    return std::nullopt;
}

// CSI n;m ~ and the like; CSI 27;m;code ~ is xterm's modifyOtherKeys form of a character.
std::optional<Key> NumberedKey(const Parameters& p, std::uint8_t impliedMods) {
    const auto mods = static_cast<std::uint8_t>(impliedMods | ModifiersOf(p.at(1)));
    if (p.at(0) == 27) return FoldCharacter(static_cast<char32_t>(p.at(2)), mods);
    for (const NumberKey& entry : kNumberedKeys) {
        if (entry.number == p.at(0)) return WithModifiers(entry.key, mods);
    }
    return std::nullopt;
}

// CSI code;m u (the kitty protocol, xterm's formatOtherKeys): a character with modifiers.
std::optional<Key> CodeKey(const Parameters& p) {
    if (p.at(0) == kKittyPause) return Key::named(KeyName::Break);
    return FoldCharacter(static_cast<char32_t>(p.at(0)), ModifiersOf(p.at(1)),
                         static_cast<char32_t>(p.at(0, 1)));
}

std::optional<Key> CsiKey(const Parameters& p, char final) {
    if (final == 'u') return CodeKey(p);
    for (const NumberFinal& entry : kNumberFinals) {
        if (entry.final == final) return NumberedKey(p, entry.mods);
    }
    return LetterKey(kCsiFinals, p, final);
}

std::optional<Key> Ss3Key(const Parameters& p, char final) {
    return LetterKey(kSs3Finals, p, final);
}

// ---- Decoding -------------------------------------------------------------------------------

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

Step DecodeCsi(std::string_view in) {
    if (in.size() < 3) return NeedMore();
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

// What the decoder reads besides the bytes: the terminfo key strings, and whether more bytes
// may still come (false once the timeout has struck).
struct Context {
    std::span<const TerminfoKey> terminfo;
    bool moreMayCome;
    bool escHeld;  // a multiplexer sends a held ESC together with the key after it
};

// ESC [ or ESC O and what follows.
Step DecodeIntroduced(std::string_view in) {
    return in[1] == '[' ? DecodeCsi(in) : DecodeSequence(in, 2, Ss3Key);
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
    return DecodedOrIgnored(lead->length, CharacterKey(c));
}

// A byte that is not ESC: a control character, ASCII, or the start of UTF-8. 127 and 8 are both
// what terminals send for Backspace.
Step DecodePlain(std::string_view in) {
    const std::uint8_t b = ByteAt(in, 0);
    if (b >= 0x80) return DecodeUtf8(in);
    return Decoded(1, Key::character(b == 127 ? 8 : b));
}

// The key after an Alt prefix. A second ESC is the Esc key itself unless a sequence follows it.
Step DecodeAltKey(std::string_view in, const Context& context) {
    if (in[0] != kEsc) return DecodePlain(in);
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
    if (StartsControlString(in)) return in.size() < 3 ? NeedMore() : Step{Step::ControlString, 2};
    if (context.escHeld && IsPrintable(ByteAt(in, 1))) return Decoded(1, Key::character(27));
    const Step key = DecodeAltKey(in.substr(1), context);
    if (key.kind == Step::Decoded) return Decoded(key.used + 1, WithAlt(key.key));
    return {key.kind, key.used + 1, {}};
}

Step Decode(std::string_view in, const Context& context) {
    return in[0] == kEsc ? DecodeEscape(in, context) : DecodePlain(in);
}

bool IsStringEnd(char b) {
    return std::find(std::begin(kStringEnds), std::end(kStringEnds), b) != std::end(kStringEnds);
}

// Terminfo key strings the decoder can use: ESC and at least one more byte, no longer than
// any sequence.
bool IsUsableKeyString(const std::string& bytes) {
    return bytes.size() >= 2 && bytes.size() <= kMaxSequence && bytes[0] == kEsc;
}

// Where the rest of an over-long sequence or of a control string ends in `in`: the bytes it
// takes, and whether its end was among them.
struct SkipEnd {
    std::size_t used;
    bool ended;
};

// An over-long sequence runs up to and with its final byte; a byte that cannot be part of it
// ends it and stays.
SkipEnd OverlongSequenceEnd(std::string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::uint8_t b = ByteAt(in, i);
        if (!IsParameterOrIntermediate(b)) return {IsFinal(b) ? i + 1 : i, true};
    }
    return {in.size(), false};
}

// A control string runs up to and with its end. An ESC that does not begin ST ends it and stays,
// to start what follows; an ESC at the end of the bytes stays until the next byte says which.
// Any other C0 control aborts it and stays as the key it is: a reply cut short, or a string the
// user began with Alt, must not swallow the Ctrl+C typed after it.
SkipEnd ControlStringEnd(std::string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (IsStringEnd(in[i])) return {i + 1, true};
        if (ByteAt(in, i) < 0x20 && in[i] != kEsc) return {i, true};
        if (in[i] != kEsc) continue;
        if (i + 1 == in.size()) return {i, false};
        return {in[i + 1] == kStringTerminatorFinal ? i + 2 : i, true};
    }
    return {in.size(), false};
}

SkipEnd SkipEndOf(bool controlString, std::string_view in) {
    return controlString ? ControlStringEnd(in) : OverlongSequenceEnd(in);
}

}  // namespace

// What is skipped after a step: the rest of an over-long sequence, a control string, nothing.
KeyDecoder::Skip KeyDecoder::skipAfter(int stepKind) {
    if (stepKind == Step::Overlong) return Skip::Sequence;
    if (stepKind == Step::ControlString) return Skip::String;
    return Skip::Nothing;
}

KeyDecoder::KeyDecoder(std::vector<TerminfoKey> keys) {
    addKeys(std::move(keys));
}

void KeyDecoder::addKeys(std::vector<TerminfoKey> keys) {
    for (TerminfoKey& key : keys) {
        if (IsUsableKeyString(key.bytes)) terminfo_.push_back(std::move(key));
    }
}

void KeyDecoder::feed(std::string_view bytes) {
    bytes_.erase(0, start_);
    start_ = 0;
    bytes_.append(bytes);
}

std::optional<Key> KeyDecoder::next() {
    return decodeNext(true);
}

// Drops what is left of a sequence or string being skipped; false while its end has not come.
bool KeyDecoder::skipToEnd() {
    const SkipEnd end = SkipEndOf(skip_ == Skip::String, pending());
    consume(end.used);
    if (end.ended) skip_ = Skip::Nothing;
    return end.ended;
}

std::optional<Key> KeyDecoder::decodeNext(bool moreMayCome) {
    const Context context{terminfo_, moreMayCome, escHeld_};
    while (start_ < bytes_.size()) {
        if (skip_ != Skip::Nothing) {
            if (!skipToEnd()) return std::nullopt;
            continue;
        }
        const Step step = Decode(pending(), context);
        if (step.kind == Step::NeedMore) return std::nullopt;
        consume(step.used);
        skip_ = skipAfter(step.kind);
        if (step.kind == Step::Decoded) return step.key;
    }
    return std::nullopt;
}

// The same walk as next(), on a copy of the position, without taking anything.
bool KeyDecoder::incomplete() const {
    const Context context{terminfo_, true, escHeld_};
    Skip skip = skip_;
    for (std::string_view rest = pending(); !rest.empty();) {
        if (skip != Skip::Nothing) {
            const SkipEnd end = SkipEndOf(skip == Skip::String, rest);
            if (!end.ended) return true;
            rest.remove_prefix(end.used);
            skip = Skip::Nothing;
            continue;
        }
        const Step step = Decode(rest, context);
        if (step.kind == Step::NeedMore) return true;
        rest.remove_prefix(step.used);
        skip = skipAfter(step.kind);
    }
    return skip != Skip::Nothing;
}

std::optional<Key> KeyDecoder::timeout() {
    if (auto key = next()) return key;
    if (skip_ == Skip::Nothing) {
        if (auto key = decodeNext(false)) return key;
    }
    // What is left is one unfinished sequence or control string.
    std::optional<Key> key;
    for (const TimeoutKey& entry : kTimeoutKeys) {
        if (skip_ == Skip::Nothing && pending() == entry.bytes) key = entry.key;
    }
    clear();
    return key;
}

void KeyDecoder::clear() {
    bytes_.clear();
    start_ = 0;
    skip_ = Skip::Nothing;
}

std::string_view KeyDecoder::pending() const {
    return std::string_view(bytes_).substr(start_);
}

void KeyDecoder::consume(std::size_t count) {
    start_ += count;
    if (start_ >= bytes_.size()) {
        bytes_.clear();
        start_ = 0;
    }
}

}  // namespace platform
