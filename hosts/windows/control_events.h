// The console's control events: Ctrl+Break and Ctrl+C as keys for the keyboard, and the
// window closing, the user logging off or the system shutting down as the end of the run,
// which puts the console back and closes the scratch file before the process goes.
#pragma once

#include <functional>

namespace hosts::windows {

class ConsoleKeyboard;

struct ControlEvents {
    ConsoleKeyboard* keyboard = nullptr;  // where the break keys go; none: they are ignored
    std::function<void()> putBack;        // puts the console back, on the handler's thread
};

// Installs the one handler of the run; `events` must outlive the run.
void InstallControlHandler(ControlEvents& events);

// The end of a run told to end from outside (the console closing, the user logging off, the
// console input gone): the scratch file closed, the console put back, and the process ended
// as Windows ends a console program by a control event.
[[noreturn]] void EndFromOutside(ControlEvents& events);

}  // namespace hosts::windows
