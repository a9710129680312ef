#include "hosts/windows/windows_host.h"

// The image's first byte, placed by the linker: where the program was loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hosts::windows {

WindowsHost::WindowsHost()
    : inputIsConsole_(IsConsole(GetStdHandle(STD_INPUT_HANDLE))),
      outputIsConsole_(IsConsole(GetStdHandle(STD_OUTPUT_HANDLE))),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      input_(GetStdHandle(STD_INPUT_HANDLE)),
      screen_(kRows, kCols) {
    if (inputIsConsole_) {
        keyboard_ = std::make_unique<ConsoleKeyboard>(GetStdHandle(STD_INPUT_HANDLE));
        keyboard_->setResizeHandler([this] { repaint(); });
    }
    controlEvents_.keyboard = keyboard_.get();
    controlEvents_.putBack = [this] { putBack(); };
    InstallControlHandler(controlEvents_);
}

void WindowsHost::show(pc::Frame& frame) {
    lastFrame_ = &frame;
    screen_.show(frame);
    // The bells sound where the screen shows: a console's beep is the console's to pass on.
    if (screen_.available()) speaker_.ring(frame.bells);
    frame.scrolls.clear();
    frame.bells = 0;
}

void WindowsHost::writeOutput(std::string_view bytes) {
    output_.write(bytes);
}

// The console may have redrawn or reflowed the buffer when its window changed its size.
void WindowsHost::repaint() {
    screen_.invalidate();
    if (lastFrame_) screen_.show(*lastFrame_);
}

// Whatever waits for a key first writes out the redirected output, so that what was printed
// is there to see while the program waits. A console input that can no longer be read has gone
// with its window: the end from outside.
std::optional<pc::Key> WindowsHost::readKey() {
    output_.flush();
    if (!keyboard_) {
        std::optional<std::uint8_t> byte = input_.next();
        if (!byte) return std::nullopt;
        return pc::Key::character(*byte);
    }
    std::optional<pc::Key> key = keyboard_->read();
    if (!key) EndFromOutside(controlEvents_);
    return key;
}

bool WindowsHost::keyWaiting() {
    if (!keyboard_) return input_.byteWaiting();
    return keyboard_->keyWaiting();
}

void WindowsHost::discardTypedAhead() {
    if (keyboard_) keyboard_->discardTypedAhead();
}

void WindowsHost::putBack() {
    output_.flush();
    if (keyboard_) keyboard_->putBack();
    screen_.putBack();
}

// The user's buffer comes back as it was, cursor included: the row and column are where the
// program's own buffer had it, which goes with that buffer.
void WindowsHost::restore(int, int) {
    putBack();
}

std::uintptr_t WindowsHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

}  // namespace hosts::windows
