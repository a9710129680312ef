// The run-time errors of the POSIX file calls' errno values.
#include "console/file_failures.h"

#include <cerrno>

#include "console/messages.h"
#include "hosts/posix/files.h"

namespace hosts::posix {
namespace {

using namespace console;

// Any error not listed is "Path/File access error", among them a file that another name shares
// (EMLINK) or that is mounted over the name (EXDEV).
constexpr FileFailure kFailures[] = {
    {ENOENT, kPathNotFound, kPathFileAccessError},
    {ENOTDIR, kPathNotFound, kPathFileAccessError},
    {EACCES, kPathFileAccessError, kPathFileAccessError},
    {EPERM, kPathFileAccessError, kPathFileAccessError},
    {EISDIR, kPathFileAccessError, kPathFileAccessError},
    {ELOOP, kPathFileAccessError, kPathFileAccessError},
    {ENXIO, kPathFileAccessError, kPathFileAccessError},
    {EROFS, kPermissionDenied, kPermissionDenied},
    {EBUSY, kPermissionDenied, kPermissionDenied},
    {ETXTBSY, kPermissionDenied, kPermissionDenied},
    {EAGAIN, kPermissionDenied, kPermissionDenied},  // also EWOULDBLOCK
    {EMFILE, kTooManyFiles, kTooManyFiles},
    {ENFILE, kTooManyFiles, kTooManyFiles},
    {ENOSPC, kTooManyFiles, kDiskFull},
    {EDQUOT, kTooManyFiles, kDiskFull},
    {EFBIG, kPathFileAccessError, kDiskFull},
    {EIO, kDeviceIoError, kDeviceIoError},
    {ENAMETOOLONG, kBadFileName, kBadFileName},
    {ENOMEM, kOutOfMemory, kOutOfMemory},
};

}  // namespace

int PosixFiles::failureOf(int error, console::FileStage stage) const {
    return console::FailureIn(kFailures, error, stage);
}

}  // namespace hosts::posix
