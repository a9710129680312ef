// fakecmd-desktop: the whole monitor becomes the PC's text screen, with the fake command prompt
// of drive C: and the real disk under it.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "hosts/desktop/command_line.h"
#include "hosts/desktop/desktop_host.h"
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "hosts/posix/signals.h"
#include "hosts/posix/standard_streams.h"
#include "pc/vga_glyphs.h"
#include "prompt/prompt.h"

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// Nothing to show the screen on, as the terminal program's status for a terminal it cannot use.
constexpr int kNoDisplay = 2;

void RunPrompt() {
    prompt::PromptLoop();
}

}  // namespace

int main(int argc, char** argv) {
    hosts::posix::KeepCoresOutOfTheDirectory();
    const hosts::desktop::Start start = hosts::desktop::HandleCommandLine(argc, argv);
    if (start.status) return *start.status;
    // The signal table of the terminal program: an end from outside closes the scratch file and
    // ends by its signal. SDL is not to put its own in their place.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    hosts::posix::InstallSignalHandlers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        hosts::posix::WriteErrorLine(std::string("fakecmd-desktop: no display: ") + SDL_GetError());
        return kNoDisplay;
    }
    try {
        hosts::desktop::DesktopHost host(pc::VgaGlyphs());
        const hosts::posix::LinuxFileSystem fileSystem;
        hosts::posix::PosixFiles files{fileSystem};
        console::TextScreen screen(kCols, kRows);
        console::Console theConsole{screen, host, files};
        console::InstallConsole(&theConsole);
        console::RunProgram(RunPrompt);
    } catch (const hosts::desktop::DisplayError& error) {
        SDL_Quit();
        hosts::posix::WriteErrorLine(std::string("fakecmd-desktop: no window: ") + error.what);
        return kNoDisplay;
    }
}
