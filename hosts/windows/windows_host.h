// The host of the Windows edition: the screen in a console screen buffer of its own, keys from
// the console's key events or bytes from a redirected standard input, printed text on a
// redirected standard output. Every end puts the console back as it was found.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "console/host.h"
#include "hosts/windows/console_keyboard.h"
#include "hosts/windows/console_screen.h"
#include "hosts/windows/control_events.h"
#include "hosts/windows/speaker.h"
#include "hosts/windows/standard_streams.h"

namespace hosts::windows {

// The grid of the run: the PC's text screen, whatever the console's window.
inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

class WindowsHost : public console::Host {
  public:
    WindowsHost();

    void show(pc::Frame& frame) override;
    void writeOutput(std::string_view bytes) override;
    std::optional<pc::Key> readKey() override;
    bool keyWaiting() override;
    void discardTypedAhead() override;
    bool inputIsConsole() const override { return inputIsConsole_; }
    bool outputIsConsole() const override { return outputIsConsole_; }
    void restore(int row, int col) override;
    std::uintptr_t loadAddress() const override;

  private:
    void repaint();
    void putBack();

    bool inputIsConsole_;
    bool outputIsConsole_;
    StandardOutput output_;
    StandardInput input_;
    std::unique_ptr<ConsoleKeyboard> keyboard_;
    ConsoleScreen screen_;
    Speaker speaker_;
    ControlEvents controlEvents_;
    pc::Frame* lastFrame_ = nullptr;
};

}  // namespace hosts::windows
