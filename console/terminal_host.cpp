/*
 * Joins the screen model to the real terminal: frames are rendered to it, plain output goes to
 * standard output, and keys come from the keyboard or, when there is none, byte by byte from
 * standard input. The address of the last frame shown is kept, so that a resize or a continue can
 * be answered with a repaint, both from show and from the keyboard's interrupt handler. The
 * constructor takes the terminal over; restore sends the closing sequence and puts the modes back.
 */
#include "console/terminal_host.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/sequences.h"

namespace console {
namespace {

constexpr std::size_t kInputChunk = 4096;

platform::RendererOptions OptionsFor(const platform::Terminal& terminal) {
    platform::RendererOptions options;
    options.colours = terminal.truecolor() ? platform::ColourTier::Direct24
                                           : platform::ColourTier::Standard16;
    options.utf8 = terminal.utf8();
    options.linuxConsole = terminal.linuxConsole();
    return options;
}

// No scroll region left by another program, autowrap off, attributes off.
std::string EnterSequence() {
    namespace seq = platform::seq;
    return std::string(seq::kScrollRegionReset) + std::string(seq::kAutowrapOff) +
           std::string(seq::kSgrReset);
}

// Scroll region reset, attributes off, autowrap on, the cursor at row/col, shown in the
// terminal's default shape.
std::string LeaveSequence(int row, int col, bool linuxConsole) {
    namespace seq = platform::seq;
    std::string out = std::string(seq::kScrollRegionReset) + std::string(seq::kSgrReset) +
                      std::string(seq::kAutowrapOn) + std::string(seq::kCsi);
    // A parameter left out of the cursor sequence counts as 1: row 5, column 1 sends only the 5,
    // and row 1, column 9 only the separator and the 9.
    if (row > 1) out += std::to_string(row);
    if (col > 1) out += seq::kParamSeparator + std::to_string(col);
    out += seq::kCupFinal;
    out += seq::kCursorShow;
    out += linuxConsole ? seq::kLinuxCursorDefault : seq::kCursorDefaultShape;
    return out;
}

}  // namespace

// The renderer's options are read from terminal_, which must therefore be declared before
// renderer_. When the size is unknown, rows_ and cols_ keep the values they had.
TerminalHost::TerminalHost() : renderer_(OptionsFor(terminal_)) {
    if (std::optional<platform::TerminalSize> size = terminal_.size()) {
        rows_ = size->rows;
        cols_ = size->cols;
    }
    renderer_.setTerminalSize(rows_, cols_);
    renderer_.invalidate();
    if (terminal_.keyboardFd() >= 0) {
        keyboard_ = std::make_unique<platform::Keyboard>(terminal_.keyboardFd());
        keyboard_->setInterruptHandler([this] { catchUpWithSignals(); });
    }
    terminal_.takeOver(EnterSequence());
}

// After a resize or a stop and continue, the terminal's contents are not what the renderer
// remembers: repaint what is visible.
void TerminalHost::catchUpWithSignals() {
    // Both flags are taken before the test, since joining the calls with || would leave the second
    // one pending. show calls back into this function, so the repaint ends only because a taken
    // flag is no longer set.
    bool resized = platform::Terminal::TakeResized();
    bool continued = platform::Terminal::TakeContinued();
    if (!resized && !continued) return;
    if (std::optional<platform::TerminalSize> size = terminal_.size())
        renderer_.setTerminalSize(size->rows, size->cols);
    renderer_.invalidate();
    if (lastFrame_) show(*lastFrame_);
}

void TerminalHost::show(platform::Frame& frame) {
    // Stored before catching up, so that a repaint draws the new frame and not the one before.
    // Only the address is kept: the frame must outlive its use here.
    lastFrame_ = &frame;
    catchUpWithSignals();
    if (terminal_.screenFd() >= 0) {
        out_.clear();
        renderer_.render(frame, out_);
        terminal_.write(out_);
    }
    // Scrolls and bells are events, used up by one show even without a screen; left in place, they
    // would be played again with the next frame.
    frame.scrolls.clear();
    frame.bells = 0;
}

void TerminalHost::writeOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a failed write to the output goes unnoticed
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::optional<platform::Key> TerminalHost::readKey() {
    if (!keyboard_) return readRedirectedByte();
    std::optional<platform::Key> key = keyboard_->read();
    if (!key) platform::Terminal::EndBySignal(SIGHUP);  // the terminal has gone away
    return key;
}

// Refills the buffer only when every byte has been handed out. A read error counts as the end of
// the input, and once the end is seen no further read is tried.
std::optional<platform::Key> TerminalHost::readRedirectedByte() {
    if (inputAt_ == input_.size() && !inputEnded_) {
        input_.resize(kInputChunk);
        ssize_t n;
        do n = ::read(STDIN_FILENO, input_.data(), input_.size());
        while (n < 0 && errno == EINTR);
        input_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        inputAt_ = 0;
        inputEnded_ = n <= 0;
    }
    if (inputAt_ == input_.size()) return std::nullopt;
    return platform::Key::character(static_cast<std::uint8_t>(input_[inputAt_++]));
}

// For redirected input only bytes already in the buffer count, because a read here could block.
bool TerminalHost::keyWaiting() {
    if (keyboard_) return keyboard_->keyWaiting();
    return inputAt_ < input_.size();
}

void TerminalHost::discardTypedAhead() {
    if (keyboard_) keyboard_->discardTypedAhead();
}

void TerminalHost::restore(int row, int col) {
    terminal_.write(LeaveSequence(row, col, terminal_.linuxConsole()));
    terminal_.restoreModes();
}

}  // namespace console
