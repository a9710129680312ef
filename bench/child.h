// Running a program as a child: in a pseudo-terminal until it has written a marker, or with its
// standard input and output redirected to files and no controlling terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// How long a start may take on a loaded machine before it counts as failed.
inline constexpr int kStartTimeoutMs = 120000;

// Starts `program` in a new 80 x 25 pseudo-terminal (TERM=xterm-256color) and reads what it
// writes until `marker` has appeared; gives back the seconds from just before the fork until
// then. The child is ended with SIGTERM afterwards. A start that takes long is waited for, up to
// `startTimeoutMs`; one that ends before the marker, or takes longer, throws a runtime_error
// with the end of what it wrote.
double SecondsUntilWritten(const std::string& program, const std::string& marker);
// The same for a command line: `argv[0]` is looked up in PATH (the Windows edition runs as
// "wine fakecmd.exe").
double SecondsUntilWritten(const std::vector<std::string>& argv, const std::string& marker,
                           int startTimeoutMs = kStartTimeoutMs);

struct RedirectedRun {
    double seconds = 0;       // from just before the fork until the child was reaped
    double cpuSeconds = 0;    // user + system time of the child
    long peakResidentKb = 0;  // ru_maxrss of the child (getrusage RUSAGE_CHILDREN)
    int status = 0;           // as waitpid gives it
};

// Runs `program < input > output` in `directory`, in a new session so that it has no
// controlling terminal to draw on.
RedirectedRun RunRedirected(const std::string& program, const std::string& input,
                            const std::string& output, const std::string& directory);

// Runs `program < input > output` in `directory` with a pseudo-terminal as its controlling
// terminal, as a user runs it from a shell: the program draws on /dev/tty while its standard
// streams go to the files. Everything written to the terminal is read and counted.
struct TerminalRun {
    double seconds = 0;     // from just before the fork until the child was reaped
    double cpuSeconds = 0;  // user + system time of the child
    int status = 0;
    std::size_t terminalBytes = 0;  // written to the terminal
    std::size_t bells = 0;          // BEL bytes among them
};
TerminalRun RunRedirectedWithTerminal(const std::string& program, const std::string& input,
                                      const std::string& output, const std::string& directory);

// Starts `program` in `directory` in an 80 x 25 pseudo-terminal, waits for `marker`, types
// `keys` (if any) and reads until the terminal has been quiet for `quietMs`, then ends the
// child with SIGTERM. Gives back the child's CPU time (user + system) over its whole life.
double CpuSecondsInTerminal(const std::string& program, const std::string& directory,
                            const std::string& marker, const std::string& keys, int quietMs);

}  // namespace bench
