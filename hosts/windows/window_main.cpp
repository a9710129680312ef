// fakecmd-desktop.exe: the PC's screen in a window of its own, full screen, with the same fake
// command prompt of drive C as the console edition. The prompt runs on a thread of its own; the
// window, on the main thread, shows its frames and hands it the keys.
#include <windows.h>

#include <thread>

#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/windows/files.h"
#include "hosts/windows/window.h"
#include "hosts/windows/window_host.h"
#include "pc/vga_glyphs.h"
#include "prompt/prompt.h"

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

void RunPrompt() {
    prompt::PromptLoop();
}

}  // namespace

int main() {
    // Real pixels: a window the system does not scale, so that the box is the monitor's own.
    SetProcessDPIAware();
    hosts::windows::WindowLink link;
    hosts::windows::Window window(pc::VgaGlyphs(), link);
    hosts::windows::WindowHost host(link);
    hosts::windows::WindowsFiles files;
    console::TextScreen screen(kCols, kRows);
    console::Console theConsole{screen, host, files};
    console::InstallConsole(&theConsole);
    // Every end of the run ends the process from that thread (or from the window's, for an
    // end from outside), so no one waits for it.
    std::thread([] { console::RunProgram(RunPrompt); }).detach();
    window.run();
    return 0;
}
