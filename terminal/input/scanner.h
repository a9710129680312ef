// Reads the bytes a terminal sends, from the front: plain bytes, UTF-8, ESC and the sequences and
// control strings it starts, and the key strings of the terminal's terminfo entry. Each read is
// one step: a key, bytes to ignore, bytes that wait for more, or the start of something to
// skip to its end.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "pc/keys.h"
#include "terminal/input/key_decoder.h"

namespace terminal::input::decoding {

using pc::Key;

inline constexpr char kEsc = '\x1b';
inline constexpr char kStringTerminatorFinal = '\\';  // ST is ESC backslash
// No key of any terminal has a longer sequence; past this length it is noise.
inline constexpr std::size_t kMaxSequence = 32;

// What the bytes at the front of the buffer decode to.
struct Step {
    // Reply: a terminal's answer in CSI form (DA1's CSI ? ... c), handed on whole.
    enum Kind { Decoded, Ignored, NeedMore, Overlong, ControlString, Reply } kind;
    std::size_t used = 0;  // bytes consumed
    Key key{};
};

// What the decoder reads besides the bytes: the terminfo key strings, and whether more bytes
// may still come (false once the timeout has struck).
struct Context {
    std::span<const TerminfoKey> terminfo;
    bool moreMayCome;
    bool escHeld;  // a multiplexer sends a held ESC together with the key after it
    // The byte at the front is an ESC that ended a read, and what follows came in a later one: a
    // person's Esc key, not the Alt prefix a terminal sends in one write with its key.
    bool escEndedRead = false;
    bool utf8 = true;  // the terminal sends UTF-8; else one byte is one character
};

// The step at the front of `in`.
Step Decode(std::string_view in, const Context& context);

// Terminfo key strings the decoder can use: ESC and at least one more byte, no longer than
// any sequence.
bool IsUsableKeyString(const std::string& bytes);

// Where the rest of an over-long sequence or of a control string ends in `in`: the bytes it
// takes, whether its end was among them, and how many of them are its body (the rest is its
// terminator). A control string cancelled by CAN or SUB is no reply.
struct SkipEnd {
    std::size_t used;
    bool ended;
    std::size_t body = 0;
    bool cancelled = false;
};

// Where what is skipped ends in `in`: the rest of a control string, or of an over-long sequence.
SkipEnd SkipEndOf(bool controlString, std::string_view in);

}  // namespace terminal::input::decoding
