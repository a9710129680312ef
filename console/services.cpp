/*
 * These are thin entry points that pass each request on to the one console. Those that can be
 * named in a failure report first record their return address, then do the work.
 */
#include "console/services.h"

#include <string>

#include "console/console.h"
#include "console/failure.h"
#include "console/number_text.h"

namespace console {

[[gnu::noinline]] void SetColor(std::optional<int> fg, std::optional<int> bg,
                                std::optional<int> border) {
    // This must come before the work, which may raise an error whose report reads the noted
    // address. Were the function inlined, the address would belong to its caller's caller.
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.setColor(fg, bg, border);
}

[[gnu::noinline]] void ClearScreen() {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.clearScreen();
}

[[gnu::noinline]] void PrintString(const Text& text, PrintEnd end) {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().print(text.view(), end);
}

[[gnu::noinline]] void PrintSingle(float value, PrintEnd end) {
    NoteCallSite(__builtin_return_address(0));
    // The item carries its sign position and closing blank, so 0.5 prints as " .5 ".
    TheConsole().print(NumberItem(value), end);
}

[[gnu::noinline]] void Locate(int row, int col) {
    NoteCallSite(__builtin_return_address(0));
    TheConsole().screen.locate(row, col);
}

[[gnu::noinline]] int CursorRow() {
    NoteCallSite(__builtin_return_address(0));
    return TheConsole().screen.cursorRow();
}

void PaceStep() {
    // Notes no call site here, so a failure in this function is reported at the address noted
    // last. The sleep comes before the update, which makes the screen change at the paced moment.
    Console& console = TheConsole();
    if (console.pacer.paces()) console.pacer.step();
    console.present();
}

}  // namespace console
