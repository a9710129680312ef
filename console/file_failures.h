// The run-time errors of the file calls' failures, looked up in a host's table of its error
// numbers: each host has its own table (its Files::failureOf, console/files.h), the lookup is
// shared.
#pragma once

#include <span>

#include "console/files.h"

namespace console {

// A host error and the run-time error it comes to at the open and in the work on the file.
struct FileFailure {
    int error;
    int atOpen;
    int atWrite;
};

// The run-time error of `error` at `stage` in `table` (0 for none); an error the table lacks is
// "Path/File access error".
int FailureIn(std::span<const FileFailure> table, int error, FileStage stage);

}  // namespace console
