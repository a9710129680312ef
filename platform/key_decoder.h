// Turns the bytes a terminal sends into PC keys: plain bytes, UTF-8, ESC as the Alt prefix and
// the escape sequences of the xterm / VT220 / rxvt / Linux console family. Pure: no I/O and no
// clock; the owner says when the wait for more bytes has run out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace platform {

class KeyDecoder {
  public:
    // Appends raw bytes from the terminal.
    void feed(std::string_view bytes);

    // The next complete key. Bytes that may still be the start of a longer sequence wait;
    // unknown and broken sequences are skipped on the way.
    std::optional<Key> next();

    // Bytes wait that may be the start of a sequence: a lone ESC, a partial CSI or SS3, a
    // partial UTF-8 character, or the rest of an over-long sequence.
    bool incomplete() const;

    // No byte came within the timeout. Complete keys still come first; then a lone ESC becomes
    // the Esc key, ESC ESC is Alt+Esc, ESC [ and ESC O are Alt+[ and Alt+O, and any other
    // partial sequence is dropped whole.
    std::optional<Key> timeout();

    // Forgets everything buffered.
    void clear();

  private:
    std::string_view pending() const;
    void consume(std::size_t count);
    bool skipOverlongSequence();

    std::string bytes_;
    std::size_t start_ = 0;  // bytes_ before this are decoded
    bool skipping_ = false;  // inside a sequence that grew too long: drop up to its final byte
};

}  // namespace platform
