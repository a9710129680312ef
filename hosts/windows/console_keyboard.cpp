#include "hosts/windows/console_keyboard.h"

#include <array>

#include "hosts/windows/key_events.h"

namespace hosts::windows {
namespace {

// Key presses and window size changes only: no line editing, no echo, no Ctrl+C handling by
// the system (processed input off), no mouse.
constexpr DWORD kInputMode = ENABLE_WINDOW_INPUT;
constexpr DWORD kRecordsAtOnce = 64;
constexpr std::uint8_t kCtrlC = 3;

}  // namespace

ConsoleKeyboard::ConsoleKeyboard(HANDLE input)
    : input_(input), postedEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    haveMode_ = GetConsoleMode(input_, &modeAtStart_);
    SetConsoleMode(input_, kInputMode);
}

ConsoleKeyboard::~ConsoleKeyboard() {
    if (postedEvent_) CloseHandle(postedEvent_);
}

void ConsoleKeyboard::putBack() {
    if (haveMode_) SetConsoleMode(input_, modeAtStart_);
}

std::optional<pc::Key> ConsoleKeyboard::read() {
    for (;;) {
        takePosted();
        if (std::optional<pc::Key> key = keys_.pop()) return key;
        if (!takeEvents(true)) return std::nullopt;
    }
}

bool ConsoleKeyboard::keyWaiting() {
    takeEvents(false);
    takePosted();
    return !keys_.empty();
}

// The break keys posted so far were typed ahead too.
void ConsoleKeyboard::discardTypedAhead() {
    FlushConsoleInputBuffer(input_);
    keys_.clear();
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.clear();
}

void ConsoleKeyboard::postBreak() {
    post(Posted::Break);
}

void ConsoleKeyboard::postCtrlC() {
    post(Posted::CtrlC);
}

void ConsoleKeyboard::post(Posted kind) {
    {
        std::lock_guard<std::mutex> lock(postedLock_);
        posted_.push_back(kind);
    }
    SetEvent(postedEvent_);
}

// Ctrl+Break empties the console's queue and the keys read so far; Ctrl+C goes behind the keys
// already typed.
void ConsoleKeyboard::takePosted() {
    std::vector<Posted> posted;
    {
        std::lock_guard<std::mutex> lock(postedLock_);
        posted.swap(posted_);
    }
    for (Posted kind : posted) {
        if (kind == Posted::Break) {
            FlushConsoleInputBuffer(input_);
            keys_.push(pc::Key::named(pc::KeyName::Break));
        } else {
            takeEvents(false);
            keys_.push(pc::Key::character(kCtrlC));
        }
    }
}

// Reads the events the console holds; with `wait`, first waits for one or for a posted key.
// False when the console input cannot be read any more.
bool ConsoleKeyboard::takeEvents(bool wait) {
    if (wait) {
        HANDLE handles[] = {input_, postedEvent_};
        DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) return true;
        if (woke != WAIT_OBJECT_0) return false;
    }
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) return false;
    while (waiting > 0) {
        std::array<INPUT_RECORD, kRecordsAtOnce> records;
        DWORD count = 0;
        if (!ReadConsoleInputW(input_, records.data(), kRecordsAtOnce, &count)) return false;
        for (DWORD i = 0; i < count; ++i) takeRecord(records[i]);
        waiting = waiting > count ? waiting - count : 0;
    }
    return true;
}

void ConsoleKeyboard::takeRecord(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (onResize_) onResize_();
        return;
    }
    if (record.EventType != KEY_EVENT) return;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    KeyEvent key{event.bKeyDown != FALSE, event.wVirtualKeyCode, event.wVirtualScanCode,
                 static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
    std::optional<pc::Key> pc = PcKeyOf(key);
    if (!pc) return;
    // A key held down repeats; each repeat is a key of its own.
    for (WORD i = 0; i < (event.wRepeatCount ? event.wRepeatCount : 1); ++i) keys_.push(*pc);
}

}  // namespace hosts::windows
