#include "terminal/input/key_tables.h"

#include <algorithm>
#include <span>

#include "pc/glyphs.h"

namespace terminal::input::decoding {
namespace {

// The Pause key in the kitty keyboard protocol (CSI 57362 u).
constexpr int kKittyPause = 57362;

std::uint8_t Without(std::uint8_t mods, Modifier m) {
    return static_cast<std::uint8_t>(mods & ~m);
}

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

}  // namespace

Key WithAlt(Key key) {
    if (key.name == KeyName::Char && key.ch == 3 && !key.glyph) return Key::named(KeyName::Break);
    if (key.name != KeyName::Break) key.mods |= Alt;
    return key;
}

std::optional<Key> CharacterKey(char32_t c) {
    if (c < 0x80) return Key::character(static_cast<std::uint8_t>(c));
    if (auto code = pc::PcCodeOf(c)) return Key::glyphOf(*code);
    return std::nullopt;
}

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

}  // namespace terminal::input::decoding
