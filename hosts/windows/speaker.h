// The PC's beep on Windows: 800 Hz for a quarter of a second, which holds the caller while it
// sounds, as the PC's did. (A bell character written to a console would be the console's own
// default sound instead, which Wine's console does not pass on to its terminal.)
#pragma once

#include <windows.h>

namespace hosts::windows {

inline void PcBeep() {
    constexpr DWORD kBeepHertz = 800;
    constexpr DWORD kBeepMs = 250;
    Beep(kBeepHertz, kBeepMs);
}

}  // namespace hosts::windows
