/*
 * Makes one step's system calls on JUNK.FIL, either in a long form that pins the file and reopens
 * it through /proc or in a short one that truncates at open. Both stop at the first failed call
 * with an exception. A writing step leaves two bytes, so the next long step reads them back; a
 * waiting step leaves none.
 */
#include "bench/bare_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <stdexcept>

namespace bench {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

void Wait() {
    // Volatile, so the compiler must keep the loop: pass runs from 1 to 150, which makes 150
    // passes.
    volatile float pass = 1;
    while (pass <= kWaitPasses) pass = pass + 1;
}

// The read of a file that holds two bytes, to see that they are a line end.
void ReadBack(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    Check(fd >= 0, "open for reading");
    // One byte more than the line end, so a longer file gives 3 and fails the test.
    char held[3];
    Check(::pread(fd, held, sizeof held, 0) == 2 && held[0] == '\r' && held[1] == '\n', "pread");
    Check(::close(fd) == 0, "close");
}

}  // namespace

void SameCallsStep(bool writing) {
    char cwd[PATH_MAX];
    Check(::getcwd(cwd, sizeof cwd) != nullptr, "getcwd");
    const int pinned = ::open("JUNK.FIL", O_PATH | O_NOFOLLOW | O_CLOEXEC);
    Check(pinned >= 0, "open O_PATH");
    struct stat file;
    Check(::fstat(pinned, &file) == 0, "fstat");
    struct statx mount;
    Check(::statx(pinned, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount) == 0, "statx");
    struct stat directory;
    Check(::stat(".", &directory) == 0, "stat");
    Check(::statx(AT_FDCWD, ".", 0, STATX_MNT_ID, &mount) == 0, "statx");
    char self[32];
    // An O_PATH descriptor cannot be read or written, so this name leads back to the pinned file.
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", pinned);
    Check(::access(self, F_OK) == 0, "access");
    if (file.st_size == 2) ReadBack(self);
    const int fd = ::open(self, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    Check(fd >= 0, "open");
    struct stat opened;
    Check(::fstat(fd, &opened) == 0, "fstat");
    Check(::close(pinned) == 0, "close");
    if (!writing) Wait();
    // A fresh descriptor stands at 0, so the ftruncate empties the file.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    Check(at >= 0 && ::ftruncate(fd, at) == 0, "ftruncate");
    if (writing) Check(::write(fd, "\r\n", 2) == 2, "write");
    Check(::fsync(fd) == 0, "fsync");
    Check(::close(fd) == 0, "close");
}

void MinimalStep(bool writing) {
    const int fd = ::open("JUNK.FIL", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "open");
    if (!writing) Wait();
    if (writing) Check(::write(fd, "\r\n", 2) == 2, "write");
    Check(::fsync(fd) == 0, "fsync");
    Check(::close(fd) == 0, "close");
}

}  // namespace bench
