#include "hosts/desktop/desktop_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "console/channel.h"
#include "hosts/desktop/key_events.h"

// The first byte of the program's image, placed by the linker: where the program was loaded.
extern "C" char __executable_start;

namespace hosts::desktop {
namespace {

// Set once an end has begun; from then on an exit that the program did not choose has nothing
// left to do.
bool ending = false;

// Xlib ends the process with exit(1) when the connection to the display is lost (a logout, the
// X server gone): the channel is closed first, and the end is the program's own, status 0.
void EndWhereTheDisplayWentAway() {
    if (ending) return;
    ending = true;
    try {
        console::CloseAllChannels();
    } catch (...) {
        // the file holds what the file system took; nothing is left to report it on
    }
    std::_Exit(0);
}

bool IsAltEnter(const SDL_KeyboardEvent& press) {
    return (press.keysym.scancode == SDL_SCANCODE_RETURN ||
            press.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
           (press.keysym.mod & KMOD_ALT) && !(press.keysym.mod & (KMOD_CTRL | KMOD_SHIFT));
}

// The text that the next event in the queue typed, if it is text: what this press typed.
std::string_view TypedBehind(SDL_Event& next) {
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return {};
    if (next.type != SDL_TEXTINPUT) return {};
    return next.text.text;
}

void DropNextEvent() {
    SDL_Event dropped;
    SDL_PeepEvents(&dropped, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace

DesktopHost::DesktopHost(const pc::VgaFont& font) : display_(font) {
    std::atexit(EndWhereTheDisplayWentAway);
    SDL_StartTextInput();
}

pc::BlinkPhase DesktopHost::phaseNow() const {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_);
    return pc::BlinkPhaseAt(since.count());
}

void DesktopHost::show(pc::Frame& frame) {
    lastFrame_ = &frame;
    takeEvents();
    display_.show(frame, phaseNow());
    speaker_.beep(SDL_GetTicks64(), frame.bells);
    frame.scrolls.clear();
    frame.bells = 0;
}

void DesktopHost::redraw() {
    if (lastFrame_) display_.show(*lastFrame_, phaseNow());
}

void DesktopHost::takeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) take(event);
}

void DesktopHost::take(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            endFromOutside();
        case SDL_KEYDOWN:
            return takePress(event.key);
        case SDL_TEXTINPUT:
            return KeysOfText(event.text.text, [this](pc::Key key) { keys_.push(key); });
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                display_.invalidate();
                redraw();
            }
            return;
        default:
            return;
    }
}

// A press and the text it typed come as two events, one right behind the other.
void DesktopHost::takePress(const SDL_KeyboardEvent& press) {
    SDL_Event next;
    const std::string_view typed = TypedBehind(next);
    if (IsAltEnter(press)) {
        if (!typed.empty()) DropNextEvent();
        display_.toggleFullScreen();
        return redraw();
    }
    const PressResult result = KeyOfPress(press.keysym, typed);
    if (result.takesText) DropNextEvent();
    if (result.key) keys_.push(*result.key);
}

// Sleeps until an event comes, the blink phase changes or the speaker may close.
void DesktopHost::waitForEvent() {
    std::optional<std::int64_t> wakeMs;
    if (lastFrame_ && display_.blinks()) {
        const auto since =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
        wakeMs = (pc::NextBlinkChange(since) - since + 999) / 1000;
    }
    if (std::optional<std::uint64_t> close = speaker_.closeAt()) {
        const auto left =
            static_cast<std::int64_t>(*close) - static_cast<std::int64_t>(SDL_GetTicks64());
        wakeMs = std::min(wakeMs.value_or(left), std::max<std::int64_t>(left, 0));
    }
    SDL_Event event;
    const bool got = wakeMs ? SDL_WaitEventTimeout(&event, static_cast<int>(*wakeMs)) != 0
                            : SDL_WaitEvent(&event) != 0;
    if (got) take(event);
    speaker_.closeIfDone(SDL_GetTicks64());
    redraw();
}

std::optional<pc::Key> DesktopHost::readKey() {
    for (;;) {
        takeEvents();
        if (std::optional<pc::Key> key = keys_.pop()) return key;
        waitForEvent();
    }
}

bool DesktopHost::keyWaiting() {
    takeEvents();
    return !keys_.empty();
}

void DesktopHost::discardTypedAhead() {
    takeEvents();
    keys_.clear();
}

// The run is over: the window closes, and with SDL gone nothing of the desktop is left changed.
void DesktopHost::restore(int, int) {
    ending = true;
    display_.close();
    SDL_Quit();
}

// The run ends as at its normal end, with nothing written and no wait.
void DesktopHost::endFromOutside() {
    ending = true;
    try {
        console::CloseAllChannels();
    } catch (...) {
        // the file holds what the file system took; the window is going, with nothing to show it
    }
    restore(1, 1);
    std::exit(0);
}

std::uintptr_t DesktopHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&__executable_start);
}

}  // namespace hosts::desktop
