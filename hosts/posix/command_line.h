// The command line. fakecmd takes no operands: with no arguments it runs the prank; it answers
// --help and --version as the platform's small programs do, and refuses anything else. None of
// this touches the terminal.
#pragma once

#include <optional>

// Handles the arguments. Nothing when the prank should run; else the exit status, after the
// help, the version or the complaint has been written.
std::optional<int> HandleCommandLine(int argc, char** argv);
