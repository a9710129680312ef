#include "terminal/input/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// Readable keys in failure messages.
static void PrintTo(const Key& key, std::ostream* os) {
    *os << "{name " << int(key.name) << ", ch " << int(key.ch) << ", fn " << int(key.fn)
        << ", mods " << int(key.mods) << (key.glyph ? ", glyph" : "") << "}";
}

}  // namespace pc

namespace terminal::input {
namespace {

using namespace std::string_view_literals;
using Keys = std::vector<Key>;

constexpr Key Char(std::uint8_t c, std::uint8_t mods = 0) {
    return Key::character(c, mods);
}
constexpr Key Named(pc::KeyName name, std::uint8_t mods = 0) {
    return Key::named(name, mods);
}
constexpr Key F(int number, std::uint8_t mods = 0) {
    return Key::function(number, mods);
}
// A character that arrived as its UTF-8 glyph, with modifiers.
constexpr Key Glyph(std::uint8_t c, std::uint8_t mods = 0) {
    Key key = Key::glyphOf(c);
    key.mods = mods;
    return key;
}
constexpr std::uint8_t CtrlAlt = pc::Ctrl | pc::Alt;

// Every key the decoder gives, then what the timeout makes of the rest.
Keys DecodeAtOnce(std::string_view bytes, const std::vector<TerminfoKey>& terminfo = {}) {
    KeyDecoder decoder(terminfo);
    decoder.feed(bytes);
    Keys keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    while (auto key = decoder.timeout()) keys.push_back(*key);
    return keys;
}

// The same with every byte fed on its own, as a slow link delivers them.
Keys DecodeByteByByte(std::string_view bytes, const std::vector<TerminfoKey>& terminfo = {}) {
    KeyDecoder decoder(terminfo);
    Keys keys;
    for (const char b : bytes) {
        decoder.feed(std::string_view(&b, 1));
        while (auto key = decoder.next()) keys.push_back(*key);
    }
    while (auto key = decoder.timeout()) keys.push_back(*key);
    return keys;
}

// The keys of the bytes fed at once; fed byte by byte, the same unless `split` says otherwise:
// an ESC that ends a read before a printable character is the Esc key.
struct Case {
    Case(std::string_view b, Keys k) : bytes(b), keys(k), split(std::move(k)) {}
    Case(std::string_view b, Keys k, Keys s) : bytes(b), keys(std::move(k)), split(std::move(s)) {}
    std::string bytes;
    Keys keys, split;
};

const std::string kOverlong = "\x1b[" + std::string(40, '1');

const std::vector<Case> kCases = {
    // Plain bytes.
    {"a~ "sv, {Char('a'), Char('~'), Char(' ')}},
    {"\x7f\x08"sv, {Char(8), Char(8)}},
    {"\r\n\t"sv, {Char(13), Char(10), Char(9)}},
    {"\0\x03\x1f"sv, {Char(0), Char(3), Char(31)}},
    // UTF-8: PC characters are their codes, typed as glyphs; others and invalid bytes vanish.
    {"\xc3\xa9"sv, {Glyph(130)}},
    {"\xe2\x98\xba\xe2\x8c\x82\xe2\x96\x91"sv, {Glyph(1), Glyph(127), Glyph(176)}},
    {"\xc2\xa0"sv, {Glyph(255)}},
    // The glyphs of control codes are text, never the control keys: heart 3 (Ctrl+C), note 13
    // (Enter), left arrow 27 (Esc), male sign 11, inverse bullet 8 (Backspace); the control
    // bytes themselves are the keys.
    {"I \xe2\x99\xa5 u"sv, {Char('I'), Char(' '), Glyph(3), Char(' '), Char('u')}},
    {"\xe2\x99\xaa\xe2\x86\x90\xe2\x99\x82\xe2\x97\x98"sv,
     {Glyph(13), Glyph(27), Glyph(11), Glyph(8)}},
    {"\x03\r\x0b\x08"sv, {Char(3), Char(13), Char(11), Char(8)}},
    {"\x1b\xe2\x99\xa5\x1b[9829u\x1b[9829;3u"sv,
     {Glyph(3, pc::Alt), Glyph(3), Glyph(3, pc::Alt)},
     {Char(27), Glyph(3), Glyph(3), Glyph(3, pc::Alt)}},
    {"\xe2\x82\xac\xf0\x9f\x98\x80x"sv, {Char('x')}},
    {"\xff\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80x"sv, {Char('x')}},
    {"\xc3"
     "a"sv,
     {Char('a')}},
    {"\xe2\x98\r"sv, {Char(13)}},
    // Alt as ESC before a key; Ctrl+Alt+C is Ctrl+Break.
    {"\x1bx"sv, {Char('x', pc::Alt)}, {Char(27), Char('x')}},
    {"\x1b\x7f\x1b\r"sv, {Char(8, pc::Alt), Char(13, pc::Alt)}},
    {"\x1b\xc3\xa9"sv, {Glyph(130, pc::Alt)}, {Char(27), Glyph(130)}},
    {"\x1b\x03"sv, {Named(pc::KeyName::Break)}},
    {"\x1b\x1b[A"sv, {Named(pc::KeyName::Up, pc::Alt)}},
    {"\x1b\x1b[1;5A"sv, {Named(pc::KeyName::Up, CtrlAlt)}},
    {"\x1b\x1bx"sv, {Char(27, pc::Alt), Char('x')}},
    {"\x1b\xff"
     "a"sv,
     {Char('a')},
     {Char(27), Char('a')}},
    // What the timeout makes of what is left.
    {"\x1b"sv, {Char(27)}},
    {"\x1b\x1b"sv, {Char(27, pc::Alt)}},
    {"\x1b["sv, {Char('[', pc::Alt)}},
    {"\x1bO"sv, {Char('O', pc::Alt)}},
    {"\x1b]"sv, {Char(']', pc::Alt)}},
    {"\x1bP"sv, {Char('P', pc::Alt)}},
    {"\x1bX"sv, {Char('X', pc::Alt)}, {Char(27), Char('X')}},
    {"\x1b[1;5"sv, {}},
    {"\x1b[["sv, {}},
    {"\x1b\xc3"sv, {}, {Char(27)}},
    {"\xf0\x9f"sv, {}},
    // Cursor keys, in normal and application mode, with modifiers; Shift alone is dropped.
    {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F"sv,
     {Named(pc::KeyName::Up), Named(pc::KeyName::Down), Named(pc::KeyName::Right),
      Named(pc::KeyName::Left), Named(pc::KeyName::Home), Named(pc::KeyName::End)}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF"sv,
     {Named(pc::KeyName::Up), Named(pc::KeyName::Down), Named(pc::KeyName::Right),
      Named(pc::KeyName::Left), Named(pc::KeyName::Home), Named(pc::KeyName::End)}},
    {"\x1b[1;5C"sv, {Named(pc::KeyName::Right, pc::Ctrl)}},
    {"\x1b[1;2D\x1b[1;6D"sv, {Named(pc::KeyName::Left), Named(pc::KeyName::Left, pc::Ctrl)}},
    {"\x1b[1;3A\x1b[1;9A"sv, {Named(pc::KeyName::Up, pc::Alt), Named(pc::KeyName::Up, pc::Alt)}},
    {"\x1b[1;8H\x1b[1;133F"sv,
     {Named(pc::KeyName::Home, CtrlAlt), Named(pc::KeyName::End, pc::Ctrl)}},
    {"\x1bO5D"sv, {Named(pc::KeyName::Left, pc::Ctrl)}},
    // Numbered keys.
    {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~"sv,
     {Named(pc::KeyName::Home), Named(pc::KeyName::Home), Named(pc::KeyName::End),
      Named(pc::KeyName::End)}},
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"sv,
     {Named(pc::KeyName::Insert), Named(pc::KeyName::Delete), Named(pc::KeyName::PageUp),
      Named(pc::KeyName::PageDown)}},
    {"\x1b[3;5~\x1b[6;3~"sv,
     {Named(pc::KeyName::Delete, pc::Ctrl), Named(pc::KeyName::PageDown, pc::Alt)}},
    {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"sv, {F(1), F(5), F(6), F(10), F(11), F(12)}},
    {"\x1b[24;2~\x1b[15;5~"sv, {F(12, pc::Shift), F(5, pc::Ctrl)}},
    {"\x1b[25~\x1b[34~"sv, {F(3, pc::Shift), F(10, pc::Shift)}},
    {"\x1b[16~\x1b[22~\x1b[0~\x1b[99~"sv, {}},
    // F1 to F4 as SS3 and CSI letters, and the Linux console's F1 to F5.
    {"\x1bOP\x1bOQ\x1bOR\x1bOS"sv, {F(1), F(2), F(3), F(4)}},
    {"\x1b[1;2P\x1b[1;5S\x1bO2Q"sv, {F(1, pc::Shift), F(4, pc::Ctrl), F(2, pc::Shift)}},
    {"\x1b[[A\x1b[[E"sv, {F(1), F(5)}},
    {"\x1b[[Zx"sv, {Char('x')}},
    // Shift+Tab, keypad 5, the application keypad.
    {"\x1b[Z"sv, {Named(pc::KeyName::ShiftTab)}},
    {"\x1b[E\x1bOE\x1b[G"sv,
     {Named(pc::KeyName::Center), Named(pc::KeyName::Center), Named(pc::KeyName::Center)}},
    {"\x1bOM\x1bOj\x1bOk\x1bOm\x1bOo\x1bOX"sv,
     {Char(13), Char('*'), Char('+'), Char('-'), Char('/'), Char('=')}},
    // The keypad's navigation keys in application mode (rxvt-unicode, mlterm, st with NumLock
    // off): 7 8 9 / 4 5 6 / 1 2 3 / 0 . are Home Up PgUp / Left Center Right / End Down PgDn /
    // Ins Del, as on the PC.
    {"\x1bOw\x1bOx\x1bOy\x1bOt\x1bOu\x1bOv\x1bOq\x1bOr\x1bOs\x1bOp\x1bOn"sv,
     {Named(pc::KeyName::Home), Named(pc::KeyName::Up), Named(pc::KeyName::PageUp),
      Named(pc::KeyName::Left), Named(pc::KeyName::Center), Named(pc::KeyName::Right),
      Named(pc::KeyName::End), Named(pc::KeyName::Down), Named(pc::KeyName::PageDown),
      Named(pc::KeyName::Insert), Named(pc::KeyName::Delete)}},
    // rxvt: Ctrl ^, Shift $, Ctrl+Shift @ on numbered keys; Ctrl+arrows as SS3 a..d, Shift+arrows
    // as CSI a..d.
    {"\x1b[5^\x1b[3$\x1b[2@\x1b[11$"sv,
     {Named(pc::KeyName::PageUp, pc::Ctrl), Named(pc::KeyName::Delete),
      Named(pc::KeyName::Insert, pc::Ctrl), F(1, pc::Shift)}},
    {"\x1bOa\x1bOd\x1b[a\x1b[d"sv,
     {Named(pc::KeyName::Up, pc::Ctrl), Named(pc::KeyName::Left, pc::Ctrl), Named(pc::KeyName::Up),
      Named(pc::KeyName::Left)}},
    // Ctrl+Enter and other keys of modifyOtherKeys and the CSI-u protocols.
    {"\x1b[27;5;13~\x1b[13;5u"sv,
     {Named(pc::KeyName::Enter, pc::Ctrl), Named(pc::KeyName::Enter, pc::Ctrl)}},
    {"\x1b[13u\x1b[27;3;97~"sv, {Char(13), Char('a', pc::Alt)}},
    {"\x1b[97;5u\x1b[99;5u\x1b[97;3u"sv, {Char(1), Char(3), Char('a', pc::Alt)}},
    {"\x1b[99;7u"sv, {Named(pc::KeyName::Break)}},
    {"\x1b[97;2u\x1b[49:33;2u\x1b[97;7u"sv, {Char('A'), Char('!'), Char(1, pc::Alt)}},
    {"\x1b[50;5u\x1b[54;5u\x1b[45;5u\x1b[91;5u"sv, {Char(0), Char(30), Char(31), Char(27)}},
    {"\x1b[44;5u\x1b[49;5u"sv, {}},
    {"\x1b[9;2u\x1b[127;5u\x1b[127u\x1b[27u"sv,
     {Named(pc::KeyName::ShiftTab), Char(127), Char(8), Char(27)}},
    {"\x1b[233u\x1b[8364u\x1b[57399u"sv, {Glyph(130)}},
    {"\x1b[57362u\x1b[57362;5u"sv, {Named(pc::KeyName::Break), Named(pc::KeyName::Break)}},
    // st's Insert and Delete while the keypad is not in transmit mode: IRM set and DCH.
    {"\x1b[4h\x1b[P"sv, {Named(pc::KeyName::Insert), Named(pc::KeyName::Delete)}},
    {"\x1b[1P\x1b[4l\x1b[41h"sv, {F(1)}},
    // Control strings (terminal replies) are swallowed whole up to BEL or ST, whatever
    // characters they hold, control characters too; CAN and SUB cancel them; another ESC ends
    // them and starts what follows. Split across reads, OSC and DCS (the answers) still join
    // their ESC; APC, PM and SOS, which answer nothing asked, do not.
    {"\x1b]11;rgb:0000/0000/aaaa\x07x"sv, {Char('x')}},
    {"\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\\x1b]11;?\x07x"sv, {Char('x')}},
    {"\x1bP1$r0;1m\x1b\\x"sv, {Char('x')}},
    {"\x1b_Gi=1;OK\x1b\\x"sv,
     {Char('x')},
     {Char(27), Char('_'), Char('G'), Char('i'), Char('='), Char('1'), Char(';'), Char('O'),
      Char('K'), Char(27), Char('\\'), Char('x')}},
    {"\x1b]2;\xe2\x99\xa5\x7f\x9c\xff title\x07x"sv, {Char('x')}},
    {"\x1b]11;rgb:00\x03"sv, {}},
    {"\x1bP1$r0\rx\x1b\\y"sv, {Char('y')}},
    {"\x1b]\x03"sv, {}},
    {"\x1b]11;\x18x\x1bP1\x1ay"sv, {Char('x'), Char('y')}},
    {"\x1b]11;rgb\x1b[Ax"sv, {Named(pc::KeyName::Up), Char('x')}},
    {"\x1bPx\x1b"sv, {}},
    {"\x1b]11;rgb:00"sv, {}},
    // Reports, replies and unknown sequences are swallowed whole.
    {"\x1b[I\x1b[O"sv, {}},
    {"\x1b[<0;10;5M\x1b[<0;10;5m"sv, {}},
    {"\x1b[M !!x"sv, {Char('x')}},
    {"\x1b[?1;2c\x1b[24;80R\x1b[>1;2;3c"sv, {}},
    {"\x1b[1;5z\x1bOz\x1b[1;2;3;4;5A\x1b[1 A\x1b[1;5:1:2:3A"sv, {}},
    // A byte that breaks a sequence ends it and is a key of its own.
    {"\x1b[1;\x03"sv, {Char(3)}},
    {"\x1b[1\rx"sv, {Char(13), Char('x')}},
    {"\x1b[1\x1b[A"sv, {Named(pc::KeyName::Up)}},
    {"\x1bO\x1b"sv, {Char(27)}},
    {"\x1b[1\xc3\xa9"sv, {Glyph(130)}},
    // A sequence past any sane length is dropped up to its final byte, or up to a byte that
    // breaks it.
    {kOverlong + std::string(100, ';') + "Ax", {Char('x')}},
    {kOverlong + "\r", {Char(13)}},
    {"\x1b\x1b" + kOverlong.substr(1) + "Ax", {Char('x')}},
    // Keys in a row.
    {"ab\x1b[Acd\x1b"sv,
     {Char('a'), Char('b'), Named(pc::KeyName::Up), Char('c'), Char('d'), Char(27)}},
};

TEST(KeyDecoderTest, DecodesSequencesFedAtOnceAndByteByByte) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(DecodeAtOnce(c.bytes), c.keys);
        EXPECT_EQ(DecodeByteByByte(c.bytes), c.split);
    }
}

// Inside tmux or GNU screen a held Esc arrives together with the next key: ESC and a printable
// character are the two keys; sequences, control strings and the Alt forms of other keys stay.
TEST(KeyDecoderTest, InAMultiplexerEscBeforeAPrintableCharacterIsTheEscKey) {
    const Case cases[] = {
        {"\x1b"
         "d"sv,
         {Char(27), Char('d')}},
        {"\x1b \x1b"
         "~"sv,
         {Char(27), Char(' '), Char(27), Char('~')}},
        {"\x1b\xc3\xa9"sv, {Char(27), Glyph(130)}},
        {"\x1b[A\x1bOw\x1b[1;3D"sv,
         {Named(pc::KeyName::Up), Named(pc::KeyName::Home), Named(pc::KeyName::Left, pc::Alt)}},
        {"\x1b]12;rgb:0/0/0\x07x"sv, {Char('x')}},
        {"\x1b\r\x1b\x7f\x1b"sv, {Char(13, pc::Alt), Char(8, pc::Alt), Char(27)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        KeyDecoder decoder;
        decoder.setEscHeldByMultiplexer(true);
        decoder.feed(c.bytes);
        Keys keys;
        while (auto key = decoder.next()) keys.push_back(*key);
        while (auto key = decoder.timeout()) keys.push_back(*key);
        EXPECT_EQ(keys, c.keys);
    }
}

// Each piece is one read. A terminal sends Alt with a key as ESC and the key in one write; a
// person's Esc and the next key are two, however fast: an ESC that ends a read before a
// printable character is the Esc key. What a slow link splits still joins: sequences (ESC [,
// ESC O) and the answers (ESC ], ESC P); and Alt with a control key is no person's Esc.
TEST(KeyDecoderTest, AnEscThatEndsAReadBeforeAPrintableCharacterIsTheEscKey) {
    const struct {
        std::vector<std::string_view> reads;
        Keys keys;
    } cases[] = {
        {{"abc", "\x1b", "cls"},
         {Char('a'), Char('b'), Char('c'), Char(27), Char('c'), Char('l'), Char('s')}},
        {{"abc\x1b", "cls"},
         {Char('a'), Char('b'), Char('c'), Char(27), Char('c'), Char('l'), Char('s')}},
        {{"\x1b", "\xc3\xa9"}, {Char(27), Glyph(130)}},
        {{"\x1b"
          "c",
          "ls"},
         {Char('c', pc::Alt), Char('l'), Char('s')}},
        {{"\x1b", "[A", "\x1b", "O", "B"}, {Named(pc::KeyName::Up), Named(pc::KeyName::Down)}},
        {{"\x1b", "]12;rgb:0/0/0\x1b\\", "\x1b", "P1$r2 q\x1b\\x"}, {Char('x')}},
        {{"\x1b", "\x03"}, {Named(pc::KeyName::Break)}},
        {{"\x1b", "\x1b[A"}, {Named(pc::KeyName::Up, pc::Alt)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reads));
        KeyDecoder decoder;
        Keys keys;
        for (std::string_view read : c.reads) {
            decoder.feed(read);
            while (auto key = decoder.next()) keys.push_back(*key);
        }
        while (auto key = decoder.timeout()) keys.push_back(*key);
        EXPECT_EQ(keys, c.keys);
    }
}

// Where Alt sets the eighth bit (xterm by default), Alt with a control key comes as its C1
// form: U+0080 to U+009F in UTF-8, the byte itself in another locale. Ctrl+Alt+C is
// Ctrl+Break.
TEST(KeyDecoderTest, C1ControlsAreAltWithTheirControlKey) {
    const struct {
        bool utf8;
        std::string_view bytes;
        Keys keys;
    } cases[] = {
        {true, "\xc2\x83", {Named(pc::KeyName::Break)}},
        {true, "\xc2\x81\xc2\x9b", {Char(1, pc::Alt), Char(27, pc::Alt)}},
        {true, "\x83x", {Char('x')}},
        {false, "\x83", {Named(pc::KeyName::Break)}},
        {false, "\x88\x9f", {Char(8, pc::Alt), Char(31, pc::Alt)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        KeyDecoder decoder;
        decoder.setUtf8(c.utf8);
        decoder.feed(c.bytes);
        Keys keys;
        while (auto key = decoder.next()) keys.push_back(*key);
        while (auto key = decoder.timeout()) keys.push_back(*key);
        EXPECT_EQ(keys, c.keys);
    }
}

// The terminal's answers are handed on whole, in order, and never typed: control strings with
// whatever they hold, DA1's answer, fed at once or a byte at a time. A cancelled string, or one
// longer than any answer, is no reply.
TEST(KeyDecoderTest, HandsOnTheTerminalsAnswers) {
    const struct {
        std::string bytes;
        std::vector<std::string> replies;
        Keys keys;
    } cases[] = {
        {"\x1bP1$r2 q\x1b\\\x1b]12;rgb:0/0/0\a\x1b[?64;1;2c",
         {"P1$r2 q", "]12;rgb:0/0/0", "[?64;1;2c"},
         {}},
        {"a\x1b]4;1;rgb:\x03\x1c/0\x1b\\b", {"]4;1;rgb:\x03\x1c/0"}, {Char('a'), Char('b')}},
        {"\x1b]4;4;rgb:0/0/e\x1b\x1b[?1;2c", {"]4;4;rgb:0/0/e", "[?1;2c"}, {}},
        {"\x1b]12;rgb:0/0/0\x18x", {}, {Char('x')}},
        {"\x1b]52;c;" + std::string(600, 'Q') + "\a\x1b[?6c", {"[?6c"}, {}},
        {"\x1b[>0;1c\x1b[?1;2R", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        for (const bool byteByByte : {false, true}) {
            KeyDecoder decoder;
            Keys keys;
            std::vector<std::string> replies;
            for (std::size_t at = 0; at < c.bytes.size();) {
                const std::size_t n = byteByByte ? 1 : c.bytes.size();
                decoder.feed(std::string_view(c.bytes).substr(at, n));
                at += n;
                while (auto key = decoder.next()) keys.push_back(*key);
                while (auto reply = decoder.nextReply()) replies.push_back(*reply);
            }
            while (auto key = decoder.timeout()) keys.push_back(*key);
            EXPECT_EQ(replies, c.replies);
            EXPECT_EQ(keys, c.keys);
        }
    }
}

TEST(KeyDecoderTest, ReportsBytesThatMayStartASequenceAsIncomplete) {
    const struct {
        std::string bytes;
        bool incomplete;
    } cases[] = {
        {"", false},          {"a", false},          {"\x1b[A", false},
        {"\x1b[I", false},    {"\x1b", true},        {"\x1b\x1b", true},
        {"\x1b[", true},      {"\x1b[1;", true},     {"\x1bO", true},
        {"\x1b[[", true},     {"\x1b[M !", true},    {"\xe2\x98", true},
        {"\x1b\xe2", true},   {"a\x1b", true},       {kOverlong, true},
        {"\x1b[I\x1b", true}, {"\x1b]", true},       {"\x1bP1", true},
        {"\x1b]1\x1b", true}, {"\x1b]1\x07", false}, {"\x1bP\x1b\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        KeyDecoder decoder;
        decoder.feed(c.bytes);
        EXPECT_EQ(decoder.incomplete(), c.incomplete);
        while (decoder.next()) {
        }
        EXPECT_EQ(decoder.incomplete(), c.incomplete);
    }
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequenceUntilTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.feed("[1;");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.feed("5A");
    EXPECT_EQ(decoder.next(), Named(pc::KeyName::Up, pc::Ctrl));
    EXPECT_FALSE(decoder.incomplete());

    // After the timeout the ESC is gone, so what follows is plain text.
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.timeout(), Char(27));
    EXPECT_FALSE(decoder.incomplete());
    decoder.feed("[A");
    EXPECT_EQ(decoder.next(), Char('['));
    EXPECT_EQ(decoder.next(), Char('A'));
}

TEST(KeyDecoderTest, TimeoutGivesCompleteKeysFirst) {
    KeyDecoder decoder;
    decoder.feed("a\x1b");
    EXPECT_EQ(decoder.timeout(), Char('a'));
    EXPECT_EQ(decoder.timeout(), Char(27));
    EXPECT_EQ(decoder.timeout(), std::nullopt);
}

TEST(KeyDecoderTest, OverlongSequenceIsSkippedAcrossFeedsUntilItsEnd) {
    KeyDecoder decoder;
    decoder.feed(kOverlong);
    decoder.feed(std::string(500, '2'));
    EXPECT_EQ(decoder.next(), std::nullopt);
    EXPECT_TRUE(decoder.incomplete());
    decoder.feed(";3~x");
    EXPECT_EQ(decoder.next(), Char('x'));

    // A timeout or clear() ends the skipping: later digits are text again.
    for (const bool useClear : {false, true}) {
        decoder.feed(kOverlong);
        EXPECT_EQ(decoder.next(), std::nullopt);
        if (useClear) {
            decoder.clear();
        } else {
            EXPECT_EQ(decoder.timeout(), std::nullopt);
        }
        decoder.feed("12");
        EXPECT_EQ(decoder.next(), Char('1'));
        EXPECT_EQ(decoder.next(), Char('2'));
    }
}

// A runaway control string is dropped as it comes: the decoder holds none of it, however much
// arrives, and reads keys again after its end.
TEST(KeyDecoderTest, ControlStringIsDroppedAsItComesHoweverLong) {
    KeyDecoder decoder;
    decoder.feed("a\x1b]52;c;");
    EXPECT_EQ(decoder.next(), Char('a'));
    const std::string body(64 * 1024, 'Q');
    for (int piece = 0; piece < 64; ++piece) {
        decoder.feed(body);
        EXPECT_EQ(decoder.next(), std::nullopt);
        EXPECT_LE(decoder.heldBytes(), 1u);
        EXPECT_TRUE(decoder.incomplete());
    }
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.feed("\\b");
    EXPECT_EQ(decoder.next(), Char('b'));
    EXPECT_FALSE(decoder.incomplete());
}

// Key strings from a terminfo entry add to the built-in tables: a string the bytes match exactly
// wins over the built-in reading, the longest match wins, a string that extends a built-in key
// waits for its end until the timeout, and strings that are no sequence are not taken.
TEST(KeyDecoderTest, TerminfoKeysAddToTheBuiltInTables) {
    const std::vector<TerminfoKey> terminfo = {
        {"\x1b[P", F(1)},                          // a kf1 that is DCH to the built-in tables
        {"\x1b\t", Named(pc::KeyName::ShiftTab)},  // the Linux console's kcbt
        {"\x1bx", Named(pc::KeyName::Home)},       // shorter than the next one
        {"\x1bx5", F(5)},                          // extends pc::Alt+x
        {"\x08", Named(pc::KeyName::Left)},        // a kcub1 of ^H: Backspace stays Backspace
        {"\x1b", Named(pc::KeyName::Insert)},      // a lone ESC stays the Esc key
        {"", Named(pc::KeyName::Delete)},          // absent
    };
    const Case cases[] = {
        {"\x1b[P\x1b[1;2P"sv, {F(1), F(1, pc::Shift)}},
        {"\x1b\t\t"sv, {Named(pc::KeyName::ShiftTab), Char(9)}},
        {"\x1bx5\x1bx"sv, {F(5), Named(pc::KeyName::Home)}},
        {"\x1b\x1bx5"sv, {F(5, pc::Alt)}},
        {"\x08\x1b"sv, {Char(8), Char(27)}},
        {"\x1b[2~\x1b[A\x1b[4h"sv,
         {Named(pc::KeyName::Insert), Named(pc::KeyName::Up), Named(pc::KeyName::Insert)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(DecodeAtOnce(c.bytes, terminfo), c.keys);
        EXPECT_EQ(DecodeByteByByte(c.bytes, terminfo), c.keys);
    }

    KeyDecoder decoder(terminfo);
    decoder.feed("\x1bx");
    EXPECT_EQ(decoder.next(), std::nullopt);  // may still become F5
    EXPECT_TRUE(decoder.incomplete());
    EXPECT_EQ(decoder.timeout(), Named(pc::KeyName::Home));
    EXPECT_FALSE(decoder.incomplete());
}

TEST(KeyDecoderTest, ClearForgetsPartialSequence) {
    KeyDecoder decoder;
    decoder.feed("x\x1b[1;");
    decoder.clear();
    EXPECT_FALSE(decoder.incomplete());
    decoder.feed("A");
    EXPECT_EQ(decoder.next(), Char('A'));
    EXPECT_EQ(decoder.next(), std::nullopt);
}

// Random bytes, weighted toward the ones that start and fill sequences, fed in random chunks:
// never more keys than bytes, only well-formed keys, and nothing left after the timeout.
TEST(KeyDecoderTest, RandomBytesNeverGiveMoreKeysThanBytes) {
    std::mt19937 random(20240601);
    const std::string_view likely = "\x1b\x1b[O;1250~Au\x03\x7f\xc3\xe2\x98\x80\xbf\xf0"sv;
    for (int round = 0; round < 500; ++round) {
        std::string bytes(std::uniform_int_distribution<int>(0, 400)(random), '\0');
        for (char& b : bytes) {
            b = random() % 2 ? likely[random() % likely.size()] : static_cast<char>(random());
        }
        KeyDecoder decoder;
        std::size_t keys = 0;
        auto count = [&](const std::optional<Key>& key) {
            EXPECT_LE(int(key->name), int(pc::KeyName::Enter));
            if (key->name == pc::KeyName::Function) {
                EXPECT_GE(key->fn, 1);
                EXPECT_LE(key->fn, 12);
            }
            ++keys;
        };
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 16)(random);
            decoder.feed(std::string_view(bytes).substr(at, chunk));
            at += chunk;
            while (auto key = decoder.next()) count(key);
        }
        while (auto key = decoder.timeout()) count(key);
        EXPECT_LE(keys, bytes.size());
        EXPECT_FALSE(decoder.incomplete());
    }
}

// Long runs of the bytes that nest or repeat (ESC, ESC ESC, sequence starts) decode in one pass.
TEST(KeyDecoderTest, LongRunsOfEscapesDecode) {
    KeyDecoder decoder;
    decoder.feed(std::string(200'000, '\x1b'));
    std::size_t keys = 0;
    while (auto key = decoder.next()) {
        EXPECT_EQ(*key, Char(27, pc::Alt));
        ++keys;
    }
    EXPECT_EQ(keys, 99'999u);
    EXPECT_EQ(decoder.timeout(), Char(27, pc::Alt));
}

}  // namespace
}  // namespace terminal::input
