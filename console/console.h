// The one console of the run: the text screen, the host it is shown on, the channels on the
// host's file calls, and where printed text goes while the standard output is redirected. Every
// console service works on this instance.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/channel.h"
#include "console/host.h"
#include "console/pacer.h"
#include "console/plain_output.h"
#include "console/printing.h"
#include "console/redirected_output.h"
#include "console/text_screen.h"

namespace console {

struct Console {
    Console(TextScreen& theScreen, Host& theHost, Files& theFiles)
        : screen(theScreen), host(theHost), channels(theFiles) {}

    TextScreen& screen;
    Host& host;
    ChannelTable channels;    // the scratch file's channels, on the host's file calls
    RedirectedOutput output;  // printed text for a redirected standard output
    PlainOutput plain;
    Pacer pacer{std::chrono::milliseconds(FAKECMD_STEP_MS)};  // the fake format's steps

    // Printed text goes to the standard output instead of the screen while it is redirected.
    bool redirected() const { return !host.outputIsConsole(); }

    // Printing as the print services do it, to the screen or to the redirected output.
    void print(std::string_view text, PrintEnd end);
    void putChar(std::uint8_t code);
    void nextLine();

    // Plain output (see console/plain_output.h); on a redirected output the bytes as they are,
    // while the screen cursor still follows each line end.
    void beginPlainOutput();
    void writePlain(std::string_view bytes);

    // Shows the screen and writes whatever printed text waits for a redirected output.
    void present();
};

// Installs the console that the services use; the program does this once at start.
void InstallConsole(Console* console);
Console& TheConsole();

}  // namespace console
