// fakecmd: the terminal becomes a blue PC text screen with a fake command prompt of drive C.
#include "command_line.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/terminal_host.h"
#include "console/text_screen.h"
#include "platform/standard_streams.h"
#include "prompt/prompt.h"

namespace {
void RunPrompt() { prompt::PromptLoop(); }
}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = HandleCommandLine(argc, argv)) return *status;
    platform::OpenClosedStandardStreams();
    console::TerminalHost host;
    console::TextScreen screen(host.cols(), host.rows());
    console::Console theConsole{screen, host};
    console::InstallConsole(&theConsole);
    console::RunProgram(RunPrompt);
}
