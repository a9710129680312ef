// The one console of the run: the text screen and the host it is shown on. Every console
// service works on this instance.
#pragma once

#include "console/host.h"
#include "console/text_screen.h"

namespace console {

struct Console {
    TextScreen& screen;
    Host& host;

    // Shows the screen and writes whatever printed text waits for a redirected output.
    void present();
};

// Installs the console that the services use; the program does this once at start.
void InstallConsole(Console* console);
Console& TheConsole();

}  // namespace console
