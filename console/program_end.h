// How the program ends: the failure report, the user break, the normal end, and the one exit
// sequence that all of them run.
#pragma once

#include <cstdint>
#include <string>

#include "console/failure.h"

namespace console {

enum class EndCause { None, Error, Break };

// Thrown by UserBreak: unwinds to RunProgram, which runs the exit.
struct ProgramEnd {
    EndCause cause;
};

// The address part of a report, "SSSS:OOOO": the segment from where the program was loaded
// (`loadAddress`, the host's), the offset of the failing call.
std::string ReportAddress(std::uintptr_t loadAddress, const NotedCall& call);

// Writes "*Break*" after the typed text and ends the program.
[[noreturn]] void UserBreak();

// Runs `body` (the fake prompt) and ends the process by the exit sequence, whatever way the
// body ends: a run-time error is reported first, and so is a lack of memory anywhere, the
// screen updates included ("Out of memory").
[[noreturn]] void RunProgram(void (*body)());

}  // namespace console
