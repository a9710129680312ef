// The host of the Windows window (fakecmd-desktop.exe), on the prompt's thread: the frame goes
// to the window, the keys come from it. The window is the console: there is no standard input
// or output to redirect, and nothing to put back at the end, as the window goes with the
// process.
#pragma once

#include <cstdint>

#include "console/host.h"
#include "hosts/windows/speaker.h"
#include "hosts/windows/window_link.h"

namespace hosts::windows {

class WindowHost : public console::Host {
  public:
    explicit WindowHost(WindowLink& link) : link_(link) {}

    void show(pc::Frame& frame) override;
    void writeOutput(std::string_view) override {}
    std::optional<pc::Key> readKey() override { return link_.nextKey(); }
    bool keyWaiting() override { return link_.keyWaiting(); }
    void discardTypedAhead() override { link_.discardKeys(); }
    bool inputIsConsole() const override { return true; }
    bool outputIsConsole() const override { return true; }
    void restore(int, int) override {}
    std::uintptr_t loadAddress() const override;

  private:
    WindowLink& link_;
    Speaker speaker_;
};

}  // namespace hosts::windows
