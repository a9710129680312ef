// The keyboard of the Windows edition: key events read from the console input, with processed
// input off so that Ctrl+C is a key, turned into PC keys in the order typed. The two break keys
// may also arrive as console control events, on a thread of the system's: they are posted here
// and join the keys at the next read. The keys go into the same keyboard buffer as the other
// hosts' (a console delivers whole keys, so the byte decoder of KeyInput has no part here).
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "pc/key_queue.h"
#include "pc/keys.h"

namespace hosts::windows {

class ConsoleKeyboard {
  public:
    // Takes the console input `input` for the run: only key and window size events.
    explicit ConsoleKeyboard(HANDLE input);
    ConsoleKeyboard(const ConsoleKeyboard&) = delete;
    ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;
    ~ConsoleKeyboard();

    // Called whenever the console's window changes its size.
    void setResizeHandler(std::function<void()> handler) { onResize_ = std::move(handler); }

    // The next key; blocks. Nothing when the console input is gone.
    std::optional<pc::Key> read();
    bool keyWaiting();
    // Empties the console's input queue, the keys read from it and the break keys posted.
    void discardTypedAhead();

    // From the control handler's thread: Ctrl+Break, which throws away what was typed before
    // it; Ctrl+C, which joins the keys behind them.
    void postBreak();
    void postCtrlC();

    // The input mode as it was found; safe from the control handler's thread.
    void putBack();

  private:
    enum class Posted { Break, CtrlC };

    void post(Posted kind);
    bool takeEvents(bool wait);
    void takePosted();
    void takeRecord(const INPUT_RECORD& record);

    HANDLE input_;
    DWORD modeAtStart_ = 0;
    bool haveMode_ = false;
    HANDLE postedEvent_;
    std::mutex postedLock_;
    std::vector<Posted> posted_;
    pc::KeyQueue keys_;
    std::function<void()> onResize_;
};

}  // namespace hosts::windows
