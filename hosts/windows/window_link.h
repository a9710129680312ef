// What the prompt's thread and the window's thread hand each other: the latest frame one way,
// the keys typed the other. The prompt runs on a thread of its own so that the window answers
// the system at once (its close, a log-off, a move) while a command works, as a PC's screen
// goes on showing while a program runs.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "pc/frame.h"
#include "pc/key_queue.h"
#include "pc/keys.h"

namespace hosts::windows {

// The message that tells the window a new frame waits.
inline constexpr UINT kFrameWaits = WM_APP + 1;

class WindowLink {
  public:
    // The window that is told of new frames; until then frames only wait.
    void tell(HWND window);

    // From the prompt's thread: the frame to show (its cells, cursor and shape).
    void post(const pc::Frame& frame);
    // The next key; blocks until one is typed.
    pc::Key nextKey();
    bool keyWaiting();
    void discardKeys();

    // From the window's thread: the frame posted last, into `frame`; false when none is new.
    bool take(pc::Frame& frame);
    // A key typed; Ctrl+Break throws away the keys typed before it.
    void push(pc::Key key);

  private:
    std::mutex lock_;
    std::condition_variable keyTyped_;
    pc::KeyQueue keys_;
    pc::Frame frame_;
    bool frameNew_ = false;
    HWND window_ = nullptr;
};

}  // namespace hosts::windows
