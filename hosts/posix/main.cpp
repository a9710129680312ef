// fakecmd: the terminal becomes a blue PC text screen with a fake command prompt of drive C.
#include <cstdlib>
#include <new>

#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/posix/command_line.h"
#include "hosts/posix/exception_reserve.h"
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "hosts/posix/signals.h"
#include "hosts/posix/standard_streams.h"
#include "hosts/posix/terminal_host.h"
#include "prompt/prompt.h"

namespace {

constexpr std::string_view kOutOfMemory = "fakecmd: Out of memory";

void RunPrompt() {
    prompt::PromptLoop();
}

// From here on the terminal is the program's: memory that runs out before the exit can report
// it on the screen still puts it back, and ends as the program's own end.
[[noreturn]] void RunOn(hosts::posix::TerminalHost& host) {
    const hosts::posix::LinuxFileSystem fileSystem;
    hosts::posix::PosixFiles files{fileSystem};
    try {
        console::TextScreen screen(host.cols(), host.rows());
        console::Console theConsole{screen, host, files};
        console::InstallConsole(&theConsole);
        console::RunProgram(RunPrompt);
    } catch (const std::bad_alloc&) {
        host.putBackUndrawn();
        hosts::posix::WriteErrorLine(kOutOfMemory);
        std::exit(0);
    }
}

}  // namespace

// Memory that runs out before the terminal is taken is a failure to start.
int main(int argc, char** argv) {
    hosts::posix::KeepCoresOutOfTheDirectory();
    if (!hosts::posix::HoldExceptionReserve()) {
        hosts::posix::WriteErrorLine(kOutOfMemory);
        return EXIT_FAILURE;
    }
    try {
        if (std::optional<int> status = HandleCommandLine(argc, argv)) return *status;
        hosts::posix::OpenClosedStandardStreams();
        hosts::posix::TerminalHost host;
        RunOn(host);
    } catch (const std::bad_alloc&) {
        hosts::posix::WriteErrorLine(kOutOfMemory);
        return EXIT_FAILURE;
    }
}
