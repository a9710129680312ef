#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>

#include "hosts/web/page_keys.h"
#include "pc/control_codes.h"

// The bodies of these functions are JavaScript.
// clang-format off
// The page's side, in the program's worker (program.js): it draws the cells and the cursor, has
// the page sound the beeps, hands over the key presses the page has posted, wakes the program
// when one arrives, and learns that it ended.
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
// details gets the character, the modifiers and whether the page's text field typed it.
EM_JS(int, PageTakeKeyPress, (char* code, char* named, int capacity, int* details), {
    const press = Module.fakecmdPage.takeKeyPress();
    if (!press) return 0;
    stringToUTF8(press.code, code, capacity);
    stringToUTF8(press.named, named, capacity);
    HEAP32[details >> 2] = press.character;
    HEAP32[(details >> 2) + 1] = press.mods;
    HEAP32[(details >> 2) + 2] = press.field ? 1 : 0;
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

void WebHost::queue(pc::Key key) {
    keys_.feedKey(key);
    ++queued_;
}

// The presses the page has collected, as keys. The text field's presses are its characters and
// its Backspaces, which take back only what reached the line; any other press ends what the
// field typed.
void WebHost::takeKeyPresses(Asking asking) {
    char code[kNameCapacity];
    char named[kNameCapacity];
    int details[3];
    for (;;) {
        if (takeBackHeld_) {
            if (!mayTakeBack(asking)) return;
            takeBackHeld_ = false;
            if (field_.takeBack()) queue(pc::Key::character(pc::code::kBackspace));
            continue;
        }
        if (!PageTakeKeyPress(code, named, kNameCapacity, details)) return;
        const auto character = static_cast<char32_t>(details[0]);
        const auto mods = static_cast<std::uint8_t>(details[1]);
        const bool fromField = details[2] != 0;
        const std::optional<pc::Key> key = PageKeyOf(code, named, character, mods);
        if (fromField && key == pc::Key::character(pc::code::kBackspace)) {
            takeBackHeld_ = true;
            continue;
        }
        if (fromField) {
            field_.typed(key ? std::optional(queued_) : std::nullopt);
        } else {
            field_.forget();
        }
        if (key) queue(*key);
    }
}

// The line editor enters the characters it has read when it finds no key waiting, and refuses
// them then if they do not fit: a Backspace of the field waits until the editor has read every
// key before it and has been told once that no key waits. A read takes it at once.
bool WebHost::mayTakeBack(Asking asking) {
    if (!keys_.empty()) return false;
    if (asking == Asking::IfWaiting && !editorAnswered_) {
        editorAnswered_ = true;
        return false;
    }
    editorAnswered_ = false;
    return true;
}

std::optional<pc::Key> WebHost::readKey() {
    for (;;) {
        takeKeyPresses(Asking::ForKey);
        if (std::optional<pc::Key> key = keys_.take()) return key;
        PageWaitForKeyPress();
    }
}

bool WebHost::keyWaiting() {
    takeKeyPresses(Asking::IfWaiting);
    return !keys_.empty();
}

void WebHost::discardTypedAhead() {
    takeBackHeld_ = false;
    takeKeyPresses(Asking::IfWaiting);
    keys_.clear();
    field_.forget();
}

void WebHost::typingRefused(std::size_t count) {
    field_.refused(count, firstUnread());
}

std::uintptr_t WebHost::loadAddress() const {
    return reinterpret_cast<std::uintptr_t>(&loadMarker);
}

// The program has ended: the last screen stays, without its cursor.
void WebHost::restore(int, int) {
    PageEnded();
}

}  // namespace hosts::web
