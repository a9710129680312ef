/*
 * Passes frames to the window and keys to the prompt under one mutex, which guards the frame, the
 * key queue, the new-frame flag and the window handle. post() stores a frame and may wake the
 * window with a message; take() collects it. push() queues a key and wakes nextKey().
 */
#include "hosts/windows/window_link.h"

namespace hosts::windows {

void WindowLink::tell(HWND window) {
    std::lock_guard<std::mutex> hold(lock_);
    window_ = window;
    // A frame posted before the window was known sent no message, so its message goes out now.
    if (frameNew_) PostMessageW(window_, kFrameWaits, 0, 0);
}

// One message for any number of frames posted before the window takes them: it always takes
// the last.
void WindowLink::post(const pc::Frame& frame) {
    std::lock_guard<std::mutex> hold(lock_);
    frame_.width = frame.width;
    frame_.height = frame.height;
    frame_.cells = frame.cells;
    frame_.cursorRow = frame.cursorRow;
    frame_.cursorCol = frame.cursorCol;
    frame_.cursorVisible = frame.cursorVisible;
    frame_.cursorShape = frame.cursorShape;
    if (!frameNew_ && window_) PostMessageW(window_, kFrameWaits, 0, 0);
    frameNew_ = true;
}

pc::Key WindowLink::nextKey() {
    std::unique_lock<std::mutex> hold(lock_);
    keyTyped_.wait(hold, [this] { return !keys_.empty(); });
    // The wait returns with the lock held, so the queue still has a key to pop.
    return *keys_.pop();
}

bool WindowLink::keyWaiting() {
    std::lock_guard<std::mutex> hold(lock_);
    return !keys_.empty();
}

void WindowLink::discardKeys() {
    std::lock_guard<std::mutex> hold(lock_);
    keys_.clear();
}

bool WindowLink::take(pc::Frame& frame) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!frameNew_) return false;
    frame = frame_;
    frameNew_ = false;
    return true;
}

void WindowLink::push(pc::Key key) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        keys_.push(key);
    }
    keyTyped_.notify_one();
}

}  // namespace hosts::windows
