/*
 * Joins the terminal, the renderer and the keyboard into the host of a run. Frames go through the
 * renderer into one string that is written to the screen, while keys come from the keyboard or,
 * without one, from a buffer filled from standard input. Signals leave flags that are looked at
 * before a frame is drawn and through the keyboard's interrupt handler, and the last frame is then
 * drawn again.
 */
#include "hosts/posix/terminal_host.h"

#include "hosts/posix/signals.h"
#include "hosts/posix/standard_streams.h"

namespace console {
namespace {

constexpr std::size_t kInputChunk = 4096;

}  // namespace

TerminalHost::TerminalHost() : renderer_(terminal_.rendererOptions()) {
    // Checked before takeOver, so that an exit here has no terminal modes to undo.
    terminal_.requireCursorAddressing();
    if (std::optional<platform::TerminalSize> size = terminal_.size()) {
        rows_ = size->rows;
        cols_ = size->cols;
    }
    renderer_.setTerminalSize(rows_, cols_);
    renderer_.invalidate();
    if (terminal_.keyboardFd() >= 0) {
        const platform::Capabilities& caps = terminal_.capabilities();
        keyboard_ = std::make_unique<platform::Keyboard>(terminal_.keyboardFd(), caps.keys,
                                                         caps.escHeldByMultiplexer);
        // The handler holds `this`, so the host must stay at its address while the keyboard can
        // call it.
        keyboard_->setInterruptHandler([this] { catchUpWithSignals(); });
    }
    terminal_.takeOver();
}

// After a resize or a stop and continue, the terminal's contents are not what the renderer
// remembers: repaint what is visible.
void TerminalHost::catchUpWithSignals() {
    // Both are read before the test, since a read clears the flag: joined by || the second could
    // stay set and cause another repaint.
    bool resized = platform::TakeResized();
    bool continued = platform::TakeContinued();
    if (!resized && !continued) return;
    // Only the renderer learns the new size; rows_ and cols_ keep the grid of the start.
    if (std::optional<platform::TerminalSize> size = terminal_.size())
        renderer_.setTerminalSize(size->rows, size->cols);
    renderer_.invalidate();
    // show calls back into this method, which returns at once now that the flags are cleared,
    // unless a new signal has come.
    if (lastFrame_) show(*lastFrame_);
}

void TerminalHost::show(platform::Frame& frame) {
    // The frame is kept by address and must outlive its last repaint. It is set before the signals
    // are looked at, so that a repaint draws this frame and not the one before.
    lastFrame_ = &frame;
    catchUpWithSignals();
    if (terminal_.screenFd() >= 0) {
        out_.clear();
        renderer_.render(frame, out_);
        terminal_.write(out_);
    }
    // Scrolls and bells happen once: cleared even without a screen, they are not repeated when the
    // same frame is shown again.
    frame.scrolls.clear();
    frame.bells = 0;
}

void TerminalHost::writeOutput(std::string_view bytes) {
    platform::WriteOutput(bytes);
}

// Whatever waits for a key first writes out the redirected output, so that what was printed
// is there to see while the program waits.
std::optional<platform::Key> TerminalHost::readKey() {
    if (!keyboard_) return readRedirectedByte();
    platform::FlushOutput();
    std::optional<platform::Key> key = keyboard_->read();
    if (!key) platform::EndByHangUp();  // the terminal has gone away
    return key;
}

std::optional<platform::Key> TerminalHost::readRedirectedByte() {
    // Refilled once the buffer is used up. It is sized for a full chunk, then cut to what came: 10
    // bytes read leave a size of 10. An empty read sets inputEnded_, and the input is not read
    // again.
    if (inputAt_ == input_.size() && !inputEnded_) {
        platform::FlushOutput();
        input_.resize(kInputChunk);
        input_.resize(platform::ReadInput(input_.data(), input_.size()));
        inputAt_ = 0;
        inputEnded_ = input_.empty();
    }
    if (inputAt_ == input_.size()) return std::nullopt;
    return platform::Key::character(static_cast<std::uint8_t>(input_[inputAt_++]));
}

bool TerminalHost::keyWaiting() {
    if (keyboard_) return keyboard_->keyWaiting();
    // Counts the bytes already read ahead and does not touch the descriptor, so it cannot block.
    return inputAt_ < input_.size();
}

void TerminalHost::discardTypedAhead() {
    if (keyboard_) keyboard_->discardTypedAhead();
}

void TerminalHost::restore(int row, int col) {
    platform::FlushOutput();
    terminal_.putBack(row, col);
}

void TerminalHost::writeErrorLine(std::string_view line) {
    platform::WriteErrorLine(line);
}

void TerminalHost::putBackUndrawn() {
    platform::FlushOutput();
    terminal_.putBackUndrawn();
}

}  // namespace console
