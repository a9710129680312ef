// The yardstick of the Windows start-up benchmark: a trivial console program built like
// fakecmd.exe. It writes the prompt in one call (Wine's console passes a character at a time on
// to the terminal when the C library writes them one by one), then waits for a line.
#include <windows.h>

int main() {
    DWORD count = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), L"C:\\>", 4, &count, nullptr);
    wchar_t line[256];
    ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), line, 256, &count, nullptr);
    return 0;
}
