// The host of the desktop edition: the screen is the whole monitor (Display), keys come from
// SDL's keyboard events (key_events.h), bells sound on the Speaker. Between keys and blink
// changes it sleeps in SDL's wait for events. The window is always the console: nothing is
// redirected. Closing the window, or the display going away (a logout), ends the run the way
// its normal end does: the channel closed, the window gone, exit status 0.
#pragma once

#include <SDL_events.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/host.h"
#include "hosts/desktop/display.h"
#include "hosts/desktop/speaker.h"
#include "pc/key_queue.h"
#include "pc/keys.h"

namespace hosts::desktop {

class DesktopHost : public console::Host {
  public:
    explicit DesktopHost(const pc::VgaFont& font);

    void show(pc::Frame& frame) override;
    void writeOutput(std::string_view) override {}
    std::optional<pc::Key> readKey() override;
    bool keyWaiting() override;
    void discardTypedAhead() override;
    bool inputIsConsole() const override { return true; }
    bool outputIsConsole() const override { return true; }
    void restore(int row, int col) override;
    std::uintptr_t loadAddress() const override;

  private:
    using Clock = std::chrono::steady_clock;

    void takeEvents();
    void take(const SDL_Event& event);
    void takePress(const SDL_KeyboardEvent& press);
    void waitForEvent();
    // The screen in the blink phase of now.
    void redraw();
    pc::BlinkPhase phaseNow() const;
    [[noreturn]] void endFromOutside();

    Display display_;
    Speaker speaker_;
    pc::KeyQueue keys_;
    const pc::Frame* lastFrame_ = nullptr;
    Clock::time_point start_ = Clock::now();  // where the display's blink count starts
};

}  // namespace hosts::desktop
