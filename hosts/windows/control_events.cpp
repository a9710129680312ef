#include "hosts/windows/control_events.h"

#include <windows.h>

#include "hosts/windows/console_keyboard.h"
#include "hosts/windows/files.h"

namespace hosts::windows {
namespace {

// How a console program that a control event ended reports it, as Windows itself does.
constexpr UINT kEndedByControlEvent = 0xC000013A;

// The system calls the handler with the event alone, on a thread of its own.
ControlEvents* installed = nullptr;

BOOL WINAPI OnControlEvent(DWORD event) {
    ControlEvents* events = installed;
    if (!events) return FALSE;
    switch (event) {
        case CTRL_BREAK_EVENT:
            if (events->keyboard) events->keyboard->postBreak();
            return TRUE;
        case CTRL_C_EVENT:
            // With processed input off Ctrl+C is a key event; a console that signals it all
            // the same has it go the same way.
            if (events->keyboard) events->keyboard->postCtrlC();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            EndFromOutside(*events);
        default:
            return FALSE;
    }
}

}  // namespace

void EndFromOutside(ControlEvents& events) {
    CloseOpenFilesFromSignal();
    if (events.putBack) events.putBack();
    ExitProcess(kEndedByControlEvent);
}

void InstallControlHandler(ControlEvents& events) {
    installed = &events;
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

}  // namespace hosts::windows
