#include "hosts/posix/terminal_host.h"

#include "hosts/posix/signals.h"
#include "hosts/posix/standard_streams.h"

// The first byte of the program's image, placed by the linker: where the program was loaded.
extern "C" char __executable_start;

namespace hosts::posix {
namespace {

constexpr std::size_t kInputChunk = 4096;

}  // namespace

TerminalHost::TerminalHost() : renderer_(terminal_.rendererOptions()) {
    terminal_.requireCursorAddressing();
    if (std::optional<hosts::posix::TerminalSize> size = terminal_.size()) {
        rows_ = size->rows;
        cols_ = size->cols;
    }
    renderer_.setTerminalSize(rows_, cols_);
    renderer_.invalidate();
    if (terminal_.keyboardFd() >= 0) {
        const terminal::Capabilities& caps = terminal_.capabilities();
        keyboard_ = std::make_unique<hosts::posix::Keyboard>(terminal_.keyboardFd(), caps.keys,
                                                             caps.escHeldByMultiplexer, caps.utf8);
        keyboard_->setInterruptHandler([this] { catchUpWithSignals(); },
                                       hosts::posix::SignalWakeFd());
    }
    terminal_.takeOver(keyboard_.get());
    // The answers at start may have changed how colours are sent.
    renderer_ = terminal::render::Renderer(terminal_.rendererOptions());
    renderer_.setTerminalSize(rows_, cols_);
    renderer_.invalidate();
}

// After a resize or a stop and continue, the terminal's contents are not what the renderer
// remembers: repaint what is visible.
void TerminalHost::catchUpWithSignals() {
    bool resized = hosts::posix::TakeResized();
    bool continued = hosts::posix::TakeContinued();
    if (!resized && !continued) return;
    if (std::optional<hosts::posix::TerminalSize> size = terminal_.size())
        renderer_.setTerminalSize(size->rows, size->cols);
    renderer_.invalidate();
    if (lastFrame_) show(*lastFrame_);
}

void TerminalHost::show(pc::Frame& frame) {
    lastFrame_ = &frame;
    catchUpWithSignals();
    if (terminal_.screenFd() >= 0) {
        out_.clear();
        renderer_.render(frame, out_);
        frame.clearWritten();
        terminal_.write(out_);
    }
    frame.scrolls.clear();
    frame.bells = 0;
}

void TerminalHost::writeOutput(std::string_view bytes) {
    hosts::posix::WriteOutput(bytes);
}

// Whatever waits for a key first writes out the redirected output, so that what was printed
// is there to see while the program waits.
std::optional<pc::Key> TerminalHost::readKey() {
    if (!keyboard_) return readRedirectedByte();
    hosts::posix::FlushOutput();
    std::optional<pc::Key> key = keyboard_->read();
    if (!key) hosts::posix::EndByHangUp();  // the terminal has gone away
    return key;
}

std::optional<pc::Key> TerminalHost::readRedirectedByte() {
    if (inputAt_ == input_.size() && !inputEnded_) {
        hosts::posix::FlushOutput();
        input_.resize(kInputChunk);
        input_.resize(hosts::posix::ReadInput(input_.data(), input_.size()));
        inputAt_ = 0;
        inputEnded_ = input_.empty();
    }
    if (inputAt_ == input_.size()) return std::nullopt;
    return pc::Key::character(static_cast<std::uint8_t>(input_[inputAt_++]));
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
    hosts::posix::FlushOutput();
    terminal_.putBack(row, col);
}

void TerminalHost::writeErrorLine(std::string_view line) {
    hosts::posix::WriteErrorLine(line);
}

std::uintptr_t TerminalHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&__executable_start);
}

void TerminalHost::putBackUndrawn() {
    hosts::posix::FlushOutput();
    terminal_.putBackUndrawn();
}

}  // namespace hosts::posix
