#include "hosts/windows/window_host.h"

#include <windows.h>

#include "hosts/windows/speaker.h"

// The image's first byte, placed by the linker: where the program was loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hosts::windows {

// The bells sound here, on the prompt's thread, as in the console edition: each holds the
// program while it sounds, and the window goes on drawing meanwhile.
void WindowHost::show(pc::Frame& frame) {
    link_.post(frame);
    for (int i = 0; i < frame.bells; ++i) PcBeep();
    frame.scrolls.clear();
    frame.bells = 0;
}

std::uintptr_t WindowHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

}  // namespace hosts::windows
