/*
 * Routes printed text to the screen or, while standard output is redirected, into a buffer that
 * present() hands to the host. Each call asks the host afresh which way to go. The services reach
 * the one installed console through TheConsole().
 */
#include "console/console.h"

#include <cstdlib>

#include "pc/control_codes.h"

namespace console {
namespace {
Console* installed = nullptr;
}

void Console::print(std::string_view text, PrintEnd end) {
    if (redirected()) {
        output.print(text, end, screen.width());
    } else {
        screen.print(text, end);
    }
}

void Console::putChar(std::uint8_t code) {
    if (redirected()) {
        output.putChar(code);
    } else {
        screen.putChar(code);
    }
}

void Console::nextLine() {
    if (redirected()) {
        output.lineEnd();
    } else {
        screen.nextLine();
    }
}

void Console::beginPlainOutput() {
    plain.begin(screen);
}

void Console::writePlain(std::string_view bytes) {
    if (!redirected()) {
        plain.write(screen, bytes);
        return;
    }
    output.putPlain(bytes);
    // The text itself stays off the screen; "a\r\nb" moves its cursor by one line end.
    for (char c : bytes)
        if (static_cast<std::uint8_t>(c) == pc::code::kLineFeed) screen.followLineEnd();
}

void Console::present() {
    if (!output.empty()) host.writeOutput(output.take());
    host.show(screen.frame());
}

// Keeps only the pointer, so the console must outlive every service call; after null, TheConsole()
// aborts.
void InstallConsole(Console* console) {
    installed = console;
}

Console& TheConsole() {
    if (!installed) std::abort();  // a service called before start-up: a programming error
    return *installed;
}

}  // namespace console
