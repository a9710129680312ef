// fakecmd for the Windows console: the window becomes a blue PC text screen with a fake command
// prompt of drive C.
#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/windows/windows_host.h"
#include "prompt/prompt.h"

namespace {
void RunPrompt() {
    prompt::PromptLoop();
}
}  // namespace

int main() {
    hosts::windows::WindowsHost host;
    console::TextScreen screen(hosts::windows::kCols, hosts::windows::kRows);
    console::Console theConsole{screen, host};
    console::InstallConsole(&theConsole);
    console::RunProgram(RunPrompt);
}
