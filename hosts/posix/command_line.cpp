/*
 * Settles a command line by its arguments alone and hands back an exit status, or nothing when
 * there are no arguments and the program should go on. The shorter overload supplies this
 * program's own texts; the longer one looks the argument up in one option table and either prints
 * the matching text to stdout or refuses on stderr.
 */
#include "hosts/posix/command_line.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: fakecmd [--help | --version]\n"
    "\n"
    "A harmless prank: the terminal becomes a blue PC text screen with an old command\n"
    "prompt of drive C:. It answers DIR, CLS and a FORMAT that only pretends; the one\n"
    "file it writes is an empty scratch file, JUNK.FIL, in the current directory.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "To end it, press Ctrl+C (or Ctrl+Alt+C, which stands for Ctrl+Break) at the\n"
    "prompt, then any key.\n"
    "\n"
    "The manual: man 6 fakecmd; before it is installed, man -l build/man/fakecmd.6\n"
    "in the folder it was built in.\n";

// FAKECMD_VERSION has to be a string literal, since it is joined to its neighbours by literal
// concatenation.
constexpr std::string_view kVersion =
    "fakecmd " FAKECMD_VERSION
    "\n"
    "Copyright (c) 2026 the fakecmd developers; free software under the MIT licence.\n";

// Bad usage, as the small programs of the platform report it.
constexpr int kUsageError = 2;
constexpr int kWriteError = 1;

constexpr ProgramTexts kTexts = {"fakecmd", kUsage, kVersion};

struct Option {
    std::string_view shortName;
    std::string_view longName;
    // A pointer to member, so one table serves whichever ProgramTexts the caller passes.
    std::string_view ProgramTexts::*answer;
};

constexpr Option kOptions[] = {
    {"-h", "--help", &ProgramTexts::usage},
    {"-V", "--version", &ProgramTexts::version},
};

// Writes the answer in full; a failed write (a closed or full output) is not a success.
int Answer(std::string_view text, std::string_view name) {
    // stdout may be buffered, so a full disk can show up only at the flush; both results count.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (written) return 0;
    std::fprintf(stderr, "%.*s: cannot write to standard output\n", static_cast<int>(name.size()),
                 name.data());
    return kWriteError;
}

// The name is a string_view with no promised terminator, hence the explicit lengths; `argument`
// comes from argv and is terminated.
int Refuse(const char* argument, std::string_view name) {
    const int length = static_cast<int>(name.size());
    std::fprintf(stderr, "%.*s: unrecognized argument '%s'; see '%.*s --help'\n", length,
                 name.data(), argument, length, name.data());
    return kUsageError;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv) {
    return HandleCommandLine(argc, argv, kTexts);
}

std::optional<int> HandleCommandLine(int argc, char** argv, const ProgramTexts& texts) {
    // Also keeps argv[1] from being read as a null pointer below.
    if (argc <= 1) return std::nullopt;
    // One option alone; the first argument after it is the one refused.
    if (argc > 2) {
        // With `--help x` this refuses `x`; with `x --help` no option matches argv[1], so `x` is
        // refused again.
        for (const Option& option : kOptions)
            if (argv[1] == option.shortName || argv[1] == option.longName)
                return Refuse(argv[2], texts.name);
        return Refuse(argv[1], texts.name);
    }
    for (const Option& option : kOptions)
        if (argv[1] == option.shortName || argv[1] == option.longName)
            return Answer(texts.*option.answer, texts.name);
    return Refuse(argv[1], texts.name);
}
