// A test's eyes inside the Windows console: runs the program given on its command line in the
// same console and notes what the terminal cannot show. It writes a line of its own first, for
// the test to find again once the program has put the console back; while the program runs it
// notes every change of the active buffer's cursor (its height and whether it shows); at the end it
// notes the program's exit code and whether the console's input mode, the user's buffer, its
// colour table and its cursor are as they were. The notes go to probe.log in the current directory.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr wchar_t kMarker[] = L"The user's own screen, before the program";
constexpr DWORD kPollMs = 5;

struct Console {
    DWORD inputMode = 0;
    COLORREF colours[16] = {};
    std::wstring firstRow;
    CONSOLE_CURSOR_INFO cursor{};
};

HANDLE OpenActiveBuffer() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

Console Observe() {
    Console seen;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &seen.inputMode);
    HANDLE active = OpenActiveBuffer();
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (GetConsoleScreenBufferInfoEx(active, &info))
        for (int i = 0; i < 16; ++i) seen.colours[i] = info.ColorTable[i];
    wchar_t row[64] = {};
    DWORD read = 0;
    ReadConsoleOutputCharacterW(active, row, static_cast<DWORD>(wcslen(kMarker)), COORD{0, 0},
                                &read);
    seen.firstRow.assign(row, read);
    GetConsoleCursorInfo(active, &seen.cursor);
    CloseHandle(active);
    return seen;
}

// Survives Ctrl+C, which goes to every program in the console.
BOOL WINAPI IgnoreControlEvent(DWORD) {
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    FILE* log = _wfopen(L"probe.log", L"wb");
    if (!log) return 2;
    SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), kMarker, static_cast<DWORD>(wcslen(kMarker)),
                  &written, nullptr);
    const Console before = Observe();

    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(log, "cannot start: %lu\n", GetLastError());
        return 2;
    }

    std::atomic<bool> running{true};
    std::thread watcher([&] {
        CONSOLE_CURSOR_INFO last{0, FALSE};
        while (running) {
            HANDLE active = OpenActiveBuffer();
            CONSOLE_CURSOR_INFO cursor{};
            if (GetConsoleCursorInfo(active, &cursor) &&
                (cursor.dwSize != last.dwSize || cursor.bVisible != last.bVisible)) {
                std::fprintf(log, "cursor %lu %s\n", cursor.dwSize,
                             cursor.bVisible ? "shown" : "hidden");
                std::fflush(log);
                last = cursor;
            }
            CloseHandle(active);
            Sleep(kPollMs);
        }
    });
    WaitForSingleObject(child.hProcess, INFINITE);
    running = false;
    watcher.join();

    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    const Console after = Observe();
    std::fprintf(log, "exit %lu\n", code);
    std::fprintf(log, "input mode %s\n", after.inputMode == before.inputMode ? "kept" : "changed");
    std::fprintf(log, "user's screen %s\n", after.firstRow == kMarker ? "back" : "gone");
    bool sameColours = true;
    for (int i = 0; i < 16; ++i) sameColours = sameColours && after.colours[i] == before.colours[i];
    std::fprintf(log, "colour table %s\n", sameColours ? "kept" : "changed");
    const bool sameCursor = after.cursor.dwSize == before.cursor.dwSize &&
                            after.cursor.bVisible == before.cursor.bVisible;
    std::fprintf(log, "cursor %s\n", sameCursor ? "kept" : "changed");
    std::fclose(log);
    return 0;
}
