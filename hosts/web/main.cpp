// fakecmd in a web page: the same fake prompt and console services as the terminal program, on
// the page's terminal and in the page's own file system.
#include <chrono>

#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/posix/files.h"
#include "hosts/web/file_system.h"
#include "hosts/web/web_host.h"
#include "prompt/prompt.h"

namespace {
void RunPrompt() {
    prompt::PromptLoop();
}

// A hidden tab's timers wake once a second, and after five minutes hidden once a minute: the
// fake format makes up for the steps it missed, so that it keeps its pace there too.
constexpr std::chrono::seconds kCatchUp{60};

}  // namespace

int main() {
    hosts::web::WebHost host;
    const hosts::web::MemoryFileSystem fileSystem;
    hosts::posix::PosixFiles files{fileSystem};
    console::TextScreen screen(hosts::web::kCols, hosts::web::kRows);
    console::Console theConsole{screen, host, files};
    theConsole.pacer.catchUpWithin(kCatchUp);
    console::InstallConsole(&theConsole);
    console::RunProgram(RunPrompt);
}
