// The command line. fakecmd takes no operands: with no arguments it runs the prank; it answers
// --help and --version as the platform's small programs do, and refuses anything else. None of
// this touches the terminal.
#pragma once

#include <optional>
#include <string_view>

// What a program answers: its name in complaints, its help and its version text.
struct ProgramTexts {
    std::string_view name;
    std::string_view usage;
    std::string_view version;
};

// Handles the arguments. Nothing when the prank should run; else the exit status, after the
// help, the version or the complaint has been written.
std::optional<int> HandleCommandLine(int argc, char** argv);
// The same for a program with texts of its own.
std::optional<int> HandleCommandLine(int argc, char** argv, const ProgramTexts& texts);
