#include "hosts/windows/window_host.h"

#include <windows.h>

// The image's first byte, placed by the linker: where the program was loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hosts::windows {

void WindowHost::show(pc::Frame& frame) {
    link_.post(frame);
    speaker_.ring(frame.bells);
    frame.scrolls.clear();
    frame.bells = 0;
}

std::uintptr_t WindowHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

}  // namespace hosts::windows
