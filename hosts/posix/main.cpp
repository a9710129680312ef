// fakecmd: the terminal becomes a blue PC text screen with a fake command prompt of drive C.
#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/posix/command_line.h"
#include "hosts/posix/standard_streams.h"
#include "hosts/posix/terminal_host.h"
#include "prompt/prompt.h"

namespace {
void RunPrompt() {
    prompt::PromptLoop();
}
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
