/*
 * Turns the arguments into a Start: a lone --home changes the working directory and leaves the
 * status empty so that the run goes on, while every other command line goes to the shared parser
 * with this edition's texts.
 */
#include "hosts/desktop/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hosts/posix/command_line.h"

namespace hosts::desktop {
namespace {

constexpr std::string_view kUsage =
    "Usage: fakecmd-desktop [--home | --help | --version]\n"
    "\n"
    "A harmless prank: the whole monitor becomes a blue PC text screen with an old\n"
    "command prompt of drive C:. It answers DIR, CLS and a FORMAT that only pretends;\n"
    "the one file it writes is an empty scratch file, JUNK.FIL, in the current directory.\n"
    "\n"
    "Options:\n"
    "  --home         run in the home folder instead of the current directory\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Alt+Enter switches between full screen and a window. To end it, press Ctrl+C or\n"
    "Ctrl+Break (Ctrl+Pause) at the prompt, then any key; or close the window.\n"
    "\n"
    "The manual: man 6 fakecmd-desktop\n";

// FAKECMD_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
constexpr std::string_view kVersion =
    "fakecmd-desktop " FAKECMD_VERSION
    "\n"
    "Copyright (c) 2026 the fakecmd developers; free software under the MIT licence.\n"
    "The VGA font: Px_IBM_VGA9 of the Ultimate Oldschool PC Font Pack by VileR, CC BY-SA 4.0.\n";

constexpr ProgramTexts kTexts = {"fakecmd-desktop", kUsage, kVersion};
constexpr std::string_view kHome = "--home";
constexpr int kNoHome = 1;

// The home folder, as $HOME names it; a HOME that is unset or not a folder is refused.
Start GoHome() {
    const char* home = std::getenv("HOME");
    // An empty HOME is refused like an unset one; on success the whole process has moved, so
    // relative file names now resolve there.
    if (home && *home && ::chdir(home) == 0) return {};
    std::fprintf(stderr, "fakecmd-desktop: cannot go to the home folder '%s'\n", home ? home : "");
    return {kNoHome};
}

}  // namespace

Start HandleCommandLine(int argc, char** argv) {
    // kHome is a string_view, so this compares characters, not pointers; with a further argument,
    // as in "--home --help", the shared parser gets both.
    if (argc == 2 && argv[1] == kHome) return GoHome();
    return {::HandleCommandLine(argc, argv, kTexts)};
}

}  // namespace hosts::desktop
