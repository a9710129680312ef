/*
 * Searches the table in order, so the first row for an error wins and the stage picks its column.
 */
#include "console/file_failures.h"

#include "console/messages.h"

namespace console {

int FailureIn(std::span<const FileFailure> table, int error, FileStage stage) {
    if (error == 0) return 0;
    for (const FileFailure& row : table)
        if (row.error == error) return stage == FileStage::Open ? row.atOpen : row.atWrite;
    return kPathFileAccessError;
}

}  // namespace console
