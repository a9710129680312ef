// fakecmd for the Windows console: the window becomes a blue PC text screen with a fake command
// prompt of drive C.
#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/windows/files.h"
#include "hosts/windows/windows_host.h"
#include "prompt/prompt.h"

namespace {
void RunPrompt() {
    prompt::PromptLoop();
}
}  // namespace

int main() {
    hosts::windows::WindowsHost host;
    hosts::windows::WindowsFiles files;
    console::TextScreen screen(hosts::windows::kCols, hosts::windows::kRows);
    console::Console theConsole{screen, host, files};
    console::InstallConsole(&theConsole);
    console::RunProgram(RunPrompt);
}
