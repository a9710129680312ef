// fakecmd: the terminal becomes a blue PC text screen with a fake command prompt of drive C.
#include "console/console.h"
#include "console/runtime.h"
#include "console/terminal_host.h"
#include "console/text_screen.h"
#include "platform/standard_streams.h"
#include "prompt/prompt.h"

namespace {
void RunPrompt() { prompt::PromptLoop(); }
}  // namespace

int main() {
    platform::OpenClosedStandardStreams();
    console::TerminalHost host;
    console::TextScreen screen(host.cols(), host.rows());
    screen.setRedirected(!host.outputIsConsole());
    console::Console theConsole{screen, host};
    console::InstallConsole(&theConsole);
    console::RunProgram(RunPrompt);
}
