// Terminal bytes of any kind, delivered in any pieces with the escape timeout striking anywhere:
// the decoder gives only well-formed keys, never more keys than bytes, strands no bytes that no
// timeout would resolve, and decodes the same keys however the bytes are split.
//
// Input: byte 0 gives the number of plan bytes that follow (0 to 31), in bit 5 whether the
// decoders also know a set of terminfo key strings, and in bit 6 whether they read a held Esc as
// inside a multiplexer; the rest is what the terminal sends. Each plan
// byte, used in turn, cuts the next piece: bits 0-5 its length less one, bit 6 a timeout after it,
// bit 7 keys left waiting until after the next piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "terminal/input/key_decoder.h"

namespace {

using pc::Key;
using pc::KeyName;
using terminal::input::KeyDecoder;
using terminal::input::TerminfoKey;

// Key strings as terminfo entries have them, including ones that clash with or extend the
// built-in readings.
const std::vector<TerminfoKey> kTerminfoKeys = {
    {"\x1b[2~", Key::named(KeyName::Insert)},  {"\x1b[P", Key::function(1)},
    {"\x1b\t", Key::named(KeyName::ShiftTab)}, {"\x1bOP1", Key::function(2)},
    {"\x1b]1", Key::named(KeyName::Home)},     {"\x1b[[A", Key::function(3)},
};

void CheckWellFormed(const Key& key) {
    FUZZ_CHECK(key.name <= KeyName::Enter);
    FUZZ_CHECK((key.mods & ~(pc::Shift | pc::Alt | pc::Ctrl)) == 0);
    FUZZ_CHECK(!key.glyph || key.name == KeyName::Char);
    if (key.name == KeyName::Function) {
        FUZZ_CHECK(key.fn >= 1 && key.fn <= 12 && key.ch == 0);
    } else if (key.name == KeyName::Char) {
        FUZZ_CHECK(key.fn == 0);
    } else {
        FUZZ_CHECK(key.fn == 0 && key.ch == 0);
    }
}

// When next() has nothing more, any byte still held must be one that a timeout resolves, or the
// keyboard, which waits for the timeout only while the decoder says incomplete(), would leave
// it until the next key comes.
void CheckNothingStranded(const KeyDecoder& decoder) {
    if (decoder.incomplete()) return;
    KeyDecoder probe = decoder;
    FUZZ_CHECK(!probe.timeout());
}

struct Plan {
    std::size_t length;
    bool timeout;
    bool leaveKeys;
};

std::vector<Plan> ReadPlan(std::string_view& input, bool& terminfo, bool& escHeld) {
    std::vector<Plan> plan;
    terminfo = false;
    escHeld = false;
    if (input.empty()) return plan;
    std::size_t count = static_cast<std::uint8_t>(input[0]) % 32;
    terminfo = (input[0] & 32) != 0;
    escHeld = (input[0] & 64) != 0;
    input.remove_prefix(1);
    for (; count > 0 && !input.empty(); --count) {
        const auto b = static_cast<std::uint8_t>(input[0]);
        plan.push_back({static_cast<std::size_t>(b & 63) + 1u, (b & 64) != 0, (b & 128) != 0});
        input.remove_prefix(1);
    }
    if (plan.empty()) plan.push_back({input.size() + 1, false, false});
    return plan;
}

std::vector<Key> DecodeWhole(std::string_view bytes, const std::vector<TerminfoKey>& terminfo,
                             bool escHeld) {
    KeyDecoder decoder(terminfo);
    decoder.setEscHeldByMultiplexer(escHeld);
    decoder.feed(bytes);
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    while (auto key = decoder.timeout()) keys.push_back(*key);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool withTerminfo = false, escHeld = false;
    const std::vector<Plan> plan = ReadPlan(bytes, withTerminfo, escHeld);
    const std::vector<TerminfoKey> terminfo =
        withTerminfo ? kTerminfoKeys : std::vector<TerminfoKey>{};

    KeyDecoder timed(terminfo);  // with the timeouts of the plan
    // The same pieces, no timeout until the end, and never a piece that ends with ESC: one that
    // ends a read before a printable character is the Esc key, not the Alt prefix it is in
    // one piece, so its piece carries it on to the next.
    KeyDecoder split(terminfo);
    std::string carried;
    timed.setEscHeldByMultiplexer(escHeld);
    split.setEscHeldByMultiplexer(escHeld);
    std::vector<Key> splitKeys;
    std::size_t fed = 0;
    std::size_t keys = 0;
    auto take = [&](const std::optional<Key>& key) {
        CheckWellFormed(*key);
        ++keys;
        FUZZ_CHECK(keys <= fed);
    };

    for (std::size_t at = 0, step = 0; at < bytes.size(); ++step) {
        const Plan& piece = plan[step % plan.size()];
        const std::string_view chunk = bytes.substr(at, piece.length);
        at += chunk.size();
        fed += chunk.size();

        timed.feed(chunk);
        if (!piece.leaveKeys || at == bytes.size()) {
            while (auto key = timed.next()) take(key);
            CheckNothingStranded(timed);
        }
        if (piece.timeout) {
            while (auto key = timed.timeout()) take(key);
            // Once the timeout has nothing more to give, nothing is held.
            FUZZ_CHECK(!timed.incomplete());
            FUZZ_CHECK(!timed.next());
        }

        std::string read = carried + std::string(chunk);
        carried.clear();
        if (!read.empty() && read.back() == '\x1b' && at < bytes.size()) {
            carried = "\x1b";
            read.pop_back();
        }
        if (!read.empty()) split.feed(read);
        while (auto key = split.next()) splitKeys.push_back(*key);
    }
    while (auto key = timed.timeout()) take(key);
    FUZZ_CHECK(!timed.incomplete());

    while (auto key = split.timeout()) splitKeys.push_back(*key);
    FUZZ_CHECK(splitKeys == DecodeWhole(bytes, terminfo, escHeld));
    return 0;
}
