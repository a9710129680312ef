// Turns the bytes a terminal sends into PC keys: plain bytes, UTF-8, ESC as the Alt prefix, the
// escape sequences of the xterm / VT220 / rxvt / Linux console family and the key strings of the
// terminal's terminfo entry. The terminal's answers (control strings: OSC, DCS, APC, PM, SOS;
// and DA1's CSI ? ... c) never become keys, whenever they come: they are handed on as replies.
// Pure: no I/O and no clock; each feed is one read, and the owner says when the wait for more
// bytes has run out.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"

namespace terminal::input {

using pc::Key;

// A key string from terminfo (kich1, kdch1, khome, ...) and the key it stands for.
struct TerminfoKey {
    std::string bytes;
    Key key;
};

class KeyDecoder {
  public:
    KeyDecoder() = default;
    // With the key strings of the terminal's terminfo entry, added to the built-in tables.
    explicit KeyDecoder(std::vector<TerminfoKey> keys);

    // Adds key strings (from terminfo) to the built-in tables. A string that the bytes match
    // exactly wins over the built-in reading of the same bytes; the longest match wins. Only
    // strings that start with ESC are taken: a single control byte stays the PC key it is
    // (a kcub1 of ^H must not turn Backspace into Left).
    void addKeys(std::vector<TerminfoKey> keys);

    // Inside tmux or GNU screen, which hold a lone ESC and send it with the key that follows:
    // ESC followed by a printable character is the Esc key, then that character (the Alt form
    // of a letter or digit only beeps, so little is lost). Sequences and control strings stay.
    void setEscHeldByMultiplexer(bool held) { escHeld_ = held; }

    // Whether the terminal sends UTF-8; else each byte is a character, and 0x80 to 0x9F are the
    // C1 controls (Alt with a control key, where Alt sets the eighth bit).
    void setUtf8(bool utf8) { utf8_ = utf8; }

    // Appends the bytes of one read from the terminal. An ESC that ends a read and is followed,
    // in a later one, by a printable character is the Esc key: a terminal sends Alt and its key
    // in one write, a person's Esc and the next key are two.
    void feed(std::string_view bytes);

    // The next complete key. Bytes that may still be the start of a longer sequence wait;
    // unknown and broken sequences are skipped on the way.
    std::optional<Key> next();

    // Bytes wait that may be the start of a sequence: a lone ESC, a partial CSI or SS3, a
    // partial UTF-8 character, the start of a terminfo key string, or the rest of an over-long
    // sequence or of a control string.
    bool incomplete() const;

    // No byte came within the timeout. Complete keys still come first, then what the built-in
    // tables make of bytes that waited only for a longer terminfo string; then a lone ESC
    // becomes the Esc key, ESC ESC is Alt+Esc, ESC and the introducer of a sequence or control
    // string (ESC [, ESC O, ESC ], ESC P, ...) is Alt with that character, and any other partial
    // sequence or unfinished control string is dropped whole.
    std::optional<Key> timeout();

    // The next whole reply of the terminal, in the order they came: the bytes after ESC up to
    // its terminator (such as "]12;rgb:0000/0000/0000", "P1$r2 q", "[?64;1;2c"). A control
    // string longer than any answer is dropped, not handed on.
    std::optional<std::string> nextReply();

    // Inside a control string whose end has not come: it may wait longer than a sequence.
    bool inControlString() const { return skip_ == Skip::String; }
    // How many control strings have begun so far: tells a string from the one before it.
    std::size_t stringsBegun() const { return stringsBegun_; }

    // Forgets everything buffered.
    void clear();

    // The bytes held undecoded; a control string's body is dropped as it comes, never held.
    std::size_t heldBytes() const { return bytes_.size() - start_; }

  private:
    enum class Skip { Nothing, Sequence, String };

    static Skip skipAfter(int stepKind);
    std::optional<Key> decodeNext(bool moreMayCome);
    bool escEndedRead() const;
    bool skipToEnd();
    void keepReply(std::string reply);
    std::string_view pending() const;
    void consume(std::size_t count);

    std::vector<TerminfoKey> terminfo_;
    std::string bytes_;
    std::size_t start_ = 0;     // bytes_ before this are decoded
    std::size_t lastRead_ = 0;  // where the bytes of the latest read begin in bytes_
    bool escHeld_ = false;
    bool utf8_ = true;
    Skip skip_ = Skip::Nothing;  // inside a sequence too long, or a control string: drop to its end
    std::string string_;         // the control string so far: its introducer and body
    bool stringTooLong_ = false;
    std::size_t stringsBegun_ = 0;
    std::deque<std::string> replies_;
};

}  // namespace terminal::input
