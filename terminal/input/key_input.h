// The keys a terminal sends, from its bytes to a queue of PC keys: the decoder, the keyboard
// buffer, and the wait for the rest of a sequence (a lone ESC followed by nothing for a moment
// is the Esc key). The host reads the bytes and waits; the time comes from a clock it gives.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/key_queue.h"
#include "pc/keys.h"
#include "terminal/input/key_decoder.h"

namespace terminal::input {

using pc::Key;
using pc::KeyQueue;

class KeyInput {
  public:
    // A moment, in milliseconds since any fixed one.
    using Time = std::chrono::duration<double, std::milli>;
    using Clock = std::function<Time()>;

    // A lone ESC followed by nothing for this long is the Esc key: terminals send a sequence in
    // one go, a person cannot type the next key that fast.
    static constexpr std::chrono::milliseconds kEscapeWait{50};
    // A terminal's answer that has begun waits this long for its end: a slow link splits
    // answers, but carries on within this. One that has not ended by then is dropped whole,
    // however many bytes keep coming (keys typed into it), so that typing goes on after it.
    static constexpr std::chrono::milliseconds kStringWait{1000};

    // `keys` are the key strings of the terminal's terminfo entry, added to the decoder's
    // built-in tables.
    explicit KeyInput(Clock now, std::vector<TerminfoKey> keys = {});

    // Inside tmux or GNU screen: see KeyDecoder::setEscHeldByMultiplexer.
    void setEscHeldByMultiplexer(bool held) { decoder_.setEscHeldByMultiplexer(held); }
    // See KeyDecoder::setUtf8.
    void setUtf8(bool utf8) { decoder_.setUtf8(utf8); }

    // The bytes of one read from the terminal; the keys they complete are queued, the replies
    // they complete wait for takeReply().
    void feed(std::string_view bytes);
    // A key that arrives whole, already a PC key (a browser's key event), queued with the rest.
    void feedKey(Key key) { queue_.push(key); }

    // How long bytes that may start a sequence still wait for the rest; nothing when no bytes
    // wait, so that the host may wait for input as long as it likes.
    std::optional<std::chrono::milliseconds> escapeWaitLeft() const;
    // Bytes wait for the rest of a sequence, and have waited long enough.
    bool escapeWaitOver() const;
    // No more bytes came: what the decoder makes of the bytes it holds is queued.
    void endEscapeWait();

    std::optional<Key> take() { return queue_.pop(); }
    // The terminal's next whole reply (see KeyDecoder::nextReply).
    std::optional<std::string> takeReply() { return decoder_.nextReply(); }
    bool empty() const { return queue_.empty(); }
    std::size_t queued() const { return queue_.size(); }
    // Forgets every key typed ahead and every byte half decoded.
    void clear();
    // Forgets every key typed ahead and every byte half decoded, but for an answer of the
    // terminal's half received, which goes on to its end and is never typed.
    void discardKeys();

  private:
    // Queues every key the decoder has complete.
    void takeDecoded();
    std::chrono::milliseconds waitNow() const;
    Time waitFrom() const;

    Clock now_;
    KeyDecoder decoder_;
    KeyQueue queue_;
    Time lastByte_{};
    Time stringBegan_{};  // when the control string being read began
};

}  // namespace terminal::input
