#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>

#include "hosts/web/page_keys.h"

// The bodies of these functions are JavaScript.
// clang-format off
// The page's side (page.js): it draws the cells and the cursor, sounds the beep, hands over the
// key presses it has collected, wakes the program when one arrives, and learns that it ended.
// Only the rows firstRow to lastRow (from 0; none when lastRow is below firstRow) changed.
EM_JS(void, PageDraw,
      (const std::uint8_t* cells, int width, int height, int cursorRow, int cursorCol,
       int cursorShown, int halfBlock, int firstRow, int lastRow),
      {
          Module.fakecmdPage.draw(HEAPU8.subarray(cells, cells + 2 * width * height), width, height,
                                  cursorRow, cursorCol, !!cursorShown, !!halfBlock, firstRow,
                                  lastRow);
      });
EM_JS(void, PageBeep, (int bells), { Module.fakecmdPage.beep(bells); });
EM_JS(int, PageTakeKeyPress, (char* code, char* named, int capacity, int* details), {
    const press = Module.fakecmdPage.takeKeyPress();
    if (!press) return 0;
    stringToUTF8(press.code, code, capacity);
    stringToUTF8(press.named, named, capacity);
    HEAP32[details >> 2] = press.character;
    HEAP32[(details >> 2) + 1] = press.mods;
    return 1;
});
// Returns once a key press waits; nothing runs meanwhile, no timer and no polling. The key may
// end the program, whose exit comes back here as the runtime's ExitStatus: an end, not an error.
EM_JS(void, PageWaitForKeyPress, (), {
    Asyncify.handleSleep((wakeUp) => {
        Module.fakecmdPage.keyPressed().then(() => {
            try {
                wakeUp();
            } catch (error) {
                if (!(error instanceof ExitStatus)) throw error;
            }
        });
    });
});
EM_JS(void, PageEnded, (), { Module.fakecmdPage.ended(); });
// clang-format on

namespace hosts::web {
namespace {

// A WebAssembly module has no load address of its own (its code is not in its memory), so this
// marker in the module's data stands for it: fixed for a build, as the failure report's
// offsets are.
constinit char loadMarker = 0;

}  // namespace
namespace {

// Longer than any name of a key the browser gives ("AudioVolumeDown").
constexpr int kNameCapacity = 32;

static_assert(sizeof(pc::Cell) == 2, "the page reads a cell as its code and attribute");

}  // namespace

// The page's keys arrive as whole key presses, never as bytes to wait for the rest of.
WebHost::WebHost() : keys_([] { return terminal::input::KeyInput::Time(emscripten_get_now()); }) {}

// The page compares only the rows that changed since the last frame, which in a step of the fake
// format is the one row of its counters.
void WebHost::show(pc::Frame& frame) {
    const auto rowChanged = [&](int row) {
        if (shown_.size() != frame.cells.size()) return true;
        const auto from = static_cast<std::ptrdiff_t>(row) * frame.width;
        return !std::equal(frame.cells.begin() + from, frame.cells.begin() + from + frame.width,
                           shown_.begin() + from);
    };
    int first = 0;
    while (first < frame.height && !rowChanged(first)) ++first;
    int last = frame.height - 1;
    while (last >= first && !rowChanged(last)) --last;
    shown_ = frame.cells;
    PageDraw(&frame.cells.front().ch, frame.width, frame.height, frame.cursorRow, frame.cursorCol,
             frame.cursorVisible, frame.cursorShape == pc::CursorShape::HalfBlock, first, last);
    if (frame.bells > 0) PageBeep(std::min(frame.bells, pc::kMaxBells));
    frame.scrolls.clear();
    frame.bells = 0;
}

// Nothing is redirected in a page, so there is no standard output to write to.
void WebHost::writeOutput(std::string_view) {}

void WebHost::takeKeyPresses() {
    char code[kNameCapacity];
    char named[kNameCapacity];
    int details[2];
    while (PageTakeKeyPress(code, named, kNameCapacity, details)) {
        const auto character = static_cast<char32_t>(details[0]);
        const auto mods = static_cast<std::uint8_t>(details[1]);
        if (std::optional<pc::Key> key = PageKeyOf(code, named, character, mods))
            keys_.feedKey(*key);
    }
}

std::optional<pc::Key> WebHost::readKey() {
    for (;;) {
        takeKeyPresses();
        if (std::optional<pc::Key> key = keys_.take()) return key;
        PageWaitForKeyPress();
    }
}

bool WebHost::keyWaiting() {
    takeKeyPresses();
    return !keys_.empty();
}

void WebHost::discardTypedAhead() {
    takeKeyPresses();
    keys_.clear();
}

// The program has ended: the last screen stays, without its cursor.
std::uintptr_t WebHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&loadMarker);
}

void WebHost::restore(int, int) {
    PageEnded();
}

}  // namespace hosts::web
