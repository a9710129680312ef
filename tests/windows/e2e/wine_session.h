// The Windows edition's end-to-end tests: fakecmd.exe under Wine in a pseudo-terminal (Wine's
// console draws the active screen buffer on the terminal and turns its key sequences into
// console key events), read with the same harness as the Linux program, and the Linux program
// beside it for the comparisons.
#pragma once

#include <memory>
#include <string>

#include "harness.h"

namespace e2e {

// Options that run fakecmd.exe under Wine (the prefix comes from the environment, WINEPREFIX);
// the rest as given.
Options WindowsOptions(Options options = {});
// Options that run fakecmd.exe under the console probe (tests/windows/console_probe.cpp), which
// notes in probe.log, in the program's directory, what the terminal does not show.
Options ProbedWindowsOptions(Options options = {});
// Options that run the Linux program built beside it.
Options LinuxOptions(Options options = {});

// Starts the program and waits until its prompt stands on the first row: Wine draws the console
// it starts with before the program's own screen buffer is up.
std::unique_ptr<Session> StartAtPrompt(const Options& options);

// The first difference between the two screens, as text for a failure message; "" when every
// cell shows the same character in the same colours and the cursor stands in the same place.
// Wine's console sends light grey text and a black background as the terminal's default
// colours, which count as those.
std::string ScreenDifference(const Session& linux, const Session& windows);

// Lets both programs finish drawing, then waits for the Windows screen to match the Linux one;
// the difference that remains, as ScreenDifference gives it.
std::string DifferenceOnceDrawn(Session& linux, Session& windows);

}  // namespace e2e
