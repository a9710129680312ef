// Turns the bytes a terminal sends into PC keys: plain bytes, UTF-8, ESC as the Alt prefix, the
// escape sequences of the xterm / VT220 / rxvt / Linux console family and the key strings of the
// terminal's terminfo entry. Control strings (OSC, DCS, APC, PM, SOS: terminal replies) are
// swallowed whole. Pure: no I/O and no clock; the owner says when the wait for more bytes has
// run out.
#pragma once

#include <cstddef>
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

    // Appends raw bytes from the terminal.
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

    // Forgets everything buffered.
    void clear();

    // The bytes held undecoded; a control string's body is dropped as it comes, never held.
    std::size_t heldBytes() const { return bytes_.size() - start_; }

  private:
    enum class Skip { Nothing, Sequence, String };

    static Skip skipAfter(int stepKind);
    std::optional<Key> decodeNext(bool moreMayCome);
    bool skipToEnd();
    std::string_view pending() const;
    void consume(std::size_t count);

    std::vector<TerminfoKey> terminfo_;
    std::string bytes_;
    std::size_t start_ = 0;  // bytes_ before this are decoded
    bool escHeld_ = false;
    Skip skip_ = Skip::Nothing;  // inside a sequence too long, or a control string: drop to its end
};

}  // namespace terminal::input
