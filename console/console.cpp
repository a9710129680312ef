#include "console/console.h"

#include <cstdlib>

namespace console {
namespace {
Console* installed = nullptr;
}

void Console::present() {
    if (screen.hasRedirectedOutput()) host.writeOutput(screen.takeRedirectedOutput());
    host.show(screen.frame());
}

void InstallConsole(Console* console) {
    installed = console;
}

Console& TheConsole() {
    if (!installed) std::abort();  // a service called before start-up: a programming error
    return *installed;
}

}  // namespace console
