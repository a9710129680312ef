// The desktop edition's command line: --help and --version as the terminal program answers
// them, and --home, with which its desktop entry starts it in the user's home folder.
#pragma once

#include <optional>

namespace hosts::desktop {

struct Start {
    std::optional<int> status;  // set when the program is to end at once with it
};

Start HandleCommandLine(int argc, char** argv);

}  // namespace hosts::desktop
