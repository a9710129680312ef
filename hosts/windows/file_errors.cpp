#include "hosts/windows/file_errors.h"

#include <cerrno>

#include "console/file_failures.h"
#include "console/messages.h"
#include "hosts/windows/files.h"

namespace hosts::windows {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

struct ErrorKind {
    DWORD error;
    int errnoValue;
};

// Beside each row the run-time error it comes to (at the open; at a write where it differs).
constexpr ErrorKind kErrorKinds[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},              // 76 "Path not found"
    {ERROR_PATH_NOT_FOUND, ENOENT},              // 76
    {ERROR_DIRECTORY, ENOTDIR},                  // 76
    {ERROR_INVALID_NAME, ENAMETOOLONG},          // 64 "Bad file name"
    {ERROR_BAD_PATHNAME, ENAMETOOLONG},          // 64
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},  // 64
    {ERROR_FILE_EXISTS, EEXIST},                 // the create's race: the open that follows checks
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_ACCESS_DENIED, EACCES},         // 75 "Path/File access error"
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},  // 75
    {ERROR_WRITE_PROTECT, EROFS},          // 70 "Permission denied"
    {ERROR_SHARING_VIOLATION, EBUSY},      // 70
    {ERROR_LOCK_VIOLATION, EBUSY},         // 70
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},   // 67 "Too many files"
    {ERROR_DISK_FULL, ENOSPC},             // 67 at the open, 61 "Disk full" at a write
    {ERROR_HANDLE_DISK_FULL, ENOSPC},      // 67 / 61
    {kDiskQuotaExceeded, ENOSPC},          // 67 / 61
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},     // 7 "Out of memory"
    {ERROR_OUTOFMEMORY, ENOMEM},           // 7
    {ERROR_NOT_READY, EIO},                // 57 "Device I/O error"
    {ERROR_CRC, EIO},                      // 57
    {ERROR_SEEK, EIO},                     // 57
    {ERROR_SECTOR_NOT_FOUND, EIO},         // 57
    {ERROR_WRITE_FAULT, EIO},              // 57
    {ERROR_READ_FAULT, EIO},               // 57
    {ERROR_GEN_FAILURE, EIO},              // 57
    {ERROR_IO_DEVICE, EIO},                // 57
};

}  // namespace

int ErrnoOf(DWORD error) {
    if (error == ERROR_SUCCESS) return 0;
    for (const ErrorKind& kind : kErrorKinds)
        if (kind.error == error) return kind.errnoValue;
    // An error the table lacks ends where one that Linux's table lacks does: 75.
    return EINVAL;
}

namespace {

using namespace console;

// The errno values this host's file calls give, onto the run-time errors the Linux edition
// gives for them; any other value is "Path/File access error", among them a refused file
// (ENXIO, ELOOP, EISDIR, EACCES, EMLINK, ENOTEMPTY) and an unlisted Windows error (EINVAL).
constexpr FileFailure kFailures[] = {
    {ENOENT, kPathNotFound, kPathFileAccessError}, {ENOTDIR, kPathNotFound, kPathFileAccessError},
    {EROFS, kPermissionDenied, kPermissionDenied}, {EBUSY, kPermissionDenied, kPermissionDenied},
    {EMFILE, kTooManyFiles, kTooManyFiles},        {ENOSPC, kTooManyFiles, kDiskFull},
    {EIO, kDeviceIoError, kDeviceIoError},         {ENAMETOOLONG, kBadFileName, kBadFileName},
    {ENOMEM, kOutOfMemory, kOutOfMemory},
};

}  // namespace

int WindowsFiles::failureOf(int error, console::FileStage stage) const {
    return console::FailureIn(kFailures, error, stage);
}

}  // namespace hosts::windows
