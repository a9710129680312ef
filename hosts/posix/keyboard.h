// The terminal keyboard: reads the bytes of a terminal in raw mode, decodes them into PC keys
// and keeps the keys in a queue, as the PC's keyboard buffer does. The queue is bounded: bytes
// are read from the terminal only as it has room, and the kernel's input queue and flow control
// hold the rest, so memory stays flat under any paste.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"
#include "terminal/input/key_input.h"

namespace hosts::posix {

class Keyboard {
  public:
    // About this many keys are read ahead of the reader at most.
    static constexpr std::size_t kReadAhead = 256;

    // `fd` is already in raw mode; the keyboard neither owns nor closes it. `keys` are the key
    // strings of the terminal's terminfo entry, added to the decoder's built-in tables; `utf8`
    // whether the terminal sends UTF-8.
    explicit Keyboard(int fd, std::vector<terminal::input::TerminfoKey> keys = {},
                      bool escHeldByMultiplexer = false, bool utf8 = true);

    // Blocks for one key; nothing when the terminal is gone (end of input, EIO, hang-up).
    std::optional<pc::Key> read();

    // Never blocks: reads whatever bytes are there and says whether a complete key is queued.
    bool keyWaiting();

    // Forgets every key typed ahead: the kernel's input queue, the decoder's bytes, the queue.
    // The terminal's answers among them are no keys: they are still handed on, and one half
    // received goes on to its end. A Ctrl+Break read from the terminal empties the queue of the
    // keys typed before it; one that waits in the kernel behind a full queue is read, and does
    // so, once the keys before it have made room.
    void discardTypedAhead();

    // Called when the wait for a key is interrupted by a signal, or when `wakeFd` (if not -1)
    // becomes readable, so that the owner can repaint after SIGWINCH or SIGCONT; then the wait
    // goes on. The keyboard reads `wakeFd` empty before it calls the handler; it neither owns
    // nor closes it.
    void setInterruptHandler(std::function<void()> handler, int wakeFd = -1);
    // Called with each whole reply of the terminal (its answer to a query), whenever it comes.
    void setReplyHandler(std::function<void(std::string_view)> handler);

    // Reads what comes, queueing keys and handing on replies, until `done` or `limit` is over.
    void waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  private:
    enum class Poll { Ready, Nothing, Interrupted, Gone };

    void takeAvailableInput();
    void waitForKeys();
    Poll pollInput(int timeoutMs, bool reportInterrupt);
    void interrupted();
    bool readAvailable();
    void feedRead();
    std::size_t readSize() const;

    int fd_;
    terminal::input::KeyInput input_;
    std::string read_;  // the bytes of one read of the terminal's, which may take several calls
    std::function<void()> onInterrupt_;
    int wakeFd_ = -1;
    std::function<void(std::string_view)> onReply_;
    bool gone_ = false;
};

}  // namespace hosts::posix
