/*
 * Forwards each call to the run's one console. Services with a call site note it before any work
 * that can fail, so that a failure raised deeper down is reported against the right call; PaceStep
 * takes no site and notes none.
 */
#include "console/services.h"

#include <string>

#include "console/console.h"
#include "console/failure.h"
#include "console/number_text.h"

namespace console {

void SetColor(std::optional<int> fg, std::optional<int> bg, std::optional<int> border,
              CallSite site) {
    NoteCallSite(Service::SetColor, site);
    TheConsole().screen.setColor(fg, bg, border);
}

void ClearScreen(CallSite site) {
    NoteCallSite(Service::ClearScreen, site);
    TheConsole().screen.clearScreen();
}

void PrintString(const Text& text, PrintEnd end, CallSite site) {
    NoteCallSite(Service::PrintString, site);
    TheConsole().print(text.view(), end);
}

void PrintSingle(float value, PrintEnd end, CallSite site) {
    NoteCallSite(Service::PrintSingle, site);
    TheConsole().print(NumberItem(value), end);
}

void Locate(int row, int col, CallSite site) {
    NoteCallSite(Service::Locate, site);
    TheConsole().screen.locate(row, col);
}

int CursorRow(CallSite site) {
    NoteCallSite(Service::CursorRow, site);
    return TheConsole().screen.cursorRow();
}

void PaceStep() {
    Console& console = TheConsole();
    // Presenting first would replace the previous step's picture before its minimum time was over.
    if (console.pacer.paces()) console.pacer.step();
    console.present();
}

}  // namespace console
