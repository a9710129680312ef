// Running a program as a child: in a pseudo-terminal until it has written a marker, or with its
// standard input and output redirected to files and no controlling terminal.
#pragma once

#include <string>

namespace bench {

// Starts `program` in a new 80 x 25 pseudo-terminal (TERM=xterm-256color) and reads what it
// writes until `marker` has appeared; gives back the seconds from just before the fork until
// then. The child is ended with SIGTERM afterwards.
double SecondsUntilWritten(const std::string& program, const std::string& marker);

struct RedirectedRun {
    double seconds = 0;       // from just before the fork until the child was reaped
    long peakResidentKb = 0;  // ru_maxrss of the child (getrusage RUSAGE_CHILDREN)
    int status = 0;           // as waitpid gives it
};

// Runs `program < input > output` in `directory`, in a new session so that it has no
// controlling terminal to draw on.
RedirectedRun RunRedirected(const std::string& program, const std::string& input,
                            const std::string& output, const std::string& directory);

}  // namespace bench
