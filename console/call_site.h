// Where the fake prompt called a console service: the file and line of the call, which the
// compiler fills in as a default argument of each service (no stack is read), and which service
// it was, so that two calls on one line differ. A failure report names the call by the fixed
// offset made of them.
#pragma once

#include <cstdint>

namespace console {

// The services that note their call site.
enum class Service : std::uint8_t {
    None,
    SetColor,
    ClearScreen,
    PrintString,
    PrintSingle,
    Locate,
    CursorRow,
    InputLine,
    LeftPart,
    UpperCase,
    OpenForOutput,
    PrintToChannel,
    CloseChannel,
    CloseAllChannels,
};

struct CallSite {
    const char* file = "";
    int line = 0;

    // The place of the call, when this is a service's default argument.
    static constexpr CallSite here(const char* file = __builtin_FILE(),
                                   int line = __builtin_LINE()) {
        return {file, line};
    }
};

// The call's offset in a report's address: the same for one call in every build and every
// edition of a version (its file counts by name, not by the folder it was built from), and
// another for every other call of the fake prompt.
std::uint16_t CallOffset(Service service, CallSite site);

}  // namespace console
