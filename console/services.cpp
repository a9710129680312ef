#include "console/services.h"

#include "console/console.h"
#include "console/pacer.h"
#include "console/runtime_error.h"

namespace console {

[[gnu::noinline]] void SetColor(std::optional<int> fg, std::optional<int> bg,
                                std::optional<int> border) {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.SetColor(fg, bg, border);
}

[[gnu::noinline]] void ClearScreen() {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.ClearScreen();
}

[[gnu::noinline]] void PrintString(const Text& text, PrintEnd end) {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.PrintString(text, end);
}

[[gnu::noinline]] void PrintSingle(float value, PrintEnd end) {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.PrintSingle(value, end);
}

[[gnu::noinline]] void Locate(int row, int col) {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.Locate(row, col);
}

[[gnu::noinline]] int CursorRow() {
    NoteCallSite(__builtin_return_address(0));
    return TheConsole().screen.CursorRow();
}

void PaceStep() {
    static Pacer pacer(std::chrono::milliseconds(FAKECMD_STEP_MS));
    TheConsole().present();
    if (pacer.paces()) pacer.step();
}

}  // namespace console
