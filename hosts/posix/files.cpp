#include "hosts/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "hosts/posix/file_system.h"
#include "hosts/posix/retry.h"

namespace hosts::posix {
namespace {

using console::DirectoryResult;
using console::OpenResult;
using console::WriteResult;

// The descriptors opened here and not yet closed, each stored as fd + 1 so that a zero slot is
// free. Lock-free atomics, zeroed before main runs, so that a signal handler may empty it.
constexpr std::size_t kTrackedFiles = 256;
static_assert(std::atomic<int>::is_always_lock_free);
constinit std::array<std::atomic<int>, kTrackedFiles> openFiles{};

bool Remember(int fd) {
    for (std::atomic<int>& slot : openFiles) {
        int empty = 0;
        if (slot.compare_exchange_strong(empty, fd + 1)) return true;
    }
    return false;
}

void Forget(int fd) {
    for (std::atomic<int>& slot : openFiles) {
        int held = fd + 1;
        if (slot.compare_exchange_strong(held, 0)) return;
    }
}

// Keeps a fresh descriptor in the registry, or closes it again when the registry is full.
OpenResult Tracked(int fd) {
    if (Remember(fd)) return {fd, 0};
    ::close(fd);
    return {-1, EMFILE};
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    return RetryOnInterrupt([&] { return ::open(path, flags, mode); });
}

// The refusal where a file cannot be opened for writing without the risk of opening another.
constexpr int kNoSafeOpen = EOPNOTSUPP;

// Opening for writing never waits for a reader or a carrier and never makes a terminal the
// controlling one. By name it never follows a link either; through /proc/self/fd it must, as
// that link is the way to the pinned file.
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Why a file of this kind may not be opened for writing, or 0 when it may. A second name for
// the file (a hard link) could be anyone's file: writing through ours would empty theirs.
int WriteRefusal(const struct stat& file) {
    if (S_ISLNK(file.st_mode)) return ELOOP;
    if (S_ISDIR(file.st_mode)) return EISDIR;
    if (!S_ISREG(file.st_mode)) return ENXIO;
    if ((file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (file.st_nlink > 1) return EMLINK;
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory that holds `path`: what stands before its last slash, or ".".
std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the file is on another mount than its directory: something is mounted over its name.
// The mount id tells apart even a bind mount from the same file system; where the kernel cannot
// give it, the device number has to do.
bool MountedOver(const FileSystem& fileSystem, const struct stat& file, std::uint64_t fileMount,
                 const std::string& directory) {
    struct stat dir;
    if (::stat(directory.c_str(), &dir) != 0) return true;
    if (dir.st_dev != file.st_dev) return true;
    std::uint64_t dirMount = fileSystem.mountId(AT_FDCWD, directory.c_str(), 0);
    return fileMount != 0 && dirMount != 0 && fileMount != dirMount;
}

// What a format step leaves in the file: nothing, or one line end.
constexpr char kStepLeaves[] = {'\r', '\n'};

// Whether the regular file `file`, opened for reading through `readPath`, holds only what a
// format step leaves; anything else is someone's file, which the program must not empty. Read
// only for the one size that needs it.
int ContentRefusal(const char* readPath, const struct stat& file) {
    if (file.st_size == 0) return 0;
    if (file.st_size != sizeof kStepLeaves) return ENOTEMPTY;
    const int fd = OpenRetrying(readPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    char held[sizeof kStepLeaves + 1];
    const ssize_t n = RetryOnInterrupt([&] { return ::pread(fd, held, sizeof held, 0); });
    ::close(fd);
    const bool ours =
        n == sizeof kStepLeaves && held[0] == kStepLeaves[0] && held[1] == kStepLeaves[1];
    return ours ? 0 : ENOTEMPTY;
}

// Checks the file that the open for writing produced against the one that was checked.
int OpenedRefusal(int fd, const struct stat& checked) {
    struct stat opened;
    if (::fstat(fd, &opened) != 0) return errno;
    if (int refusal = WriteRefusal(opened)) return refusal;
    return SameFile(checked, opened) ? 0 : EBUSY;
}

// Opens `path` for writing with `flags`, and checks that it got the file `checked` describes.
OpenResult OpenChecked(const char* path, int flags, const struct stat& checked) {
    int fd = OpenRetrying(path, flags);
    if (fd < 0) return {-1, errno};
    if (int refusal = OpenedRefusal(fd, checked)) {
        ::close(fd);
        return {-1, refusal};
    }
    return Tracked(fd);
}

// Check by name, then open by name: the name could be given to another file in between, which
// the check after the open catches but only once that file is open. For where the file cannot
// be pinned first.
OpenResult OpenByName(const FileSystem& fileSystem, const char* path) {
    struct stat named;
    if (::lstat(path, &named) != 0) return {-1, errno};
    if (int refusal = WriteRefusal(named)) return {-1, refusal};
    const std::uint64_t mount = fileSystem.mountId(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    if (MountedOver(fileSystem, named, mount, DirectoryOf(path))) return {-1, EXDEV};
    if (int refusal = ContentRefusal(path, named)) return {-1, refusal};
    return OpenChecked(path, kWriteFlags | O_NOFOLLOW, named);
}

// Why the pinned file may not be opened for writing through `self`, its name under
// /proc/self/fd, or 0 when it may. Without /proc there is no such name (ENOENT): the file
// could then only be opened by its name again, which a file put in its place in between would
// get, so that is refused too.
int PinnedRefusal(const FileSystem& fileSystem, int pinned, const char* path, const char* self,
                  const struct stat& file) {
    if (int refusal = WriteRefusal(file)) return refusal;
    const std::uint64_t mount = fileSystem.mountId(pinned, "", AT_EMPTY_PATH);
    if (MountedOver(fileSystem, file, mount, DirectoryOf(path))) return EXDEV;
    if (::access(self, F_OK) != 0) return errno == ENOENT ? kNoSafeOpen : errno;
    return ContentRefusal(self, file);
}

// Pins the inode first with O_PATH, which neither follows a link, nor blocks, nor opens the
// file for any reading or writing; checks that very inode; and only then opens it for writing
// through /proc/self/fd, which names the pinned inode whatever happens to the name meanwhile.
OpenResult OpenPinned(const FileSystem& fileSystem, const char* path) {
    int pinned = OpenRetrying(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pinned < 0) return {-1, errno};
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", pinned);
    struct stat file;
    const int refusal =
        ::fstat(pinned, &file) != 0 ? errno : PinnedRefusal(fileSystem, pinned, path, self, file);
    OpenResult opened =
        refusal != 0 ? OpenResult{-1, refusal} : OpenChecked(self, kWriteFlags, file);
    ::close(pinned);
    return opened;
}

}  // namespace

DirectoryResult PosixFiles::currentDirectory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {{}, errno};
    return {buffer, 0};
}

// A host that cannot reopen a pinned file has no other process to race with (the browser
// edition's memory file system): the check by name is enough there.
OpenResult PosixFiles::openForWriting(const char* path) {
    return fileSystem_.reopensThroughProc() ? OpenPinned(fileSystem_, path)
                                            : OpenByName(fileSystem_, path);
}

int PosixFiles::createExclusive(const char* path) {
    int fd =
        OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    OpenResult created = Tracked(fd);
    return created.error != 0 ? created.error : close(fd);
}

int PosixFiles::cutAtCurrentPosition(int fd) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return errno;
    return RetryOnInterrupt([&] { return ::ftruncate(fd, position); }) == 0 ? 0 : errno;
}

int PosixFiles::empty(int fd) {
    if (RetryOnInterrupt([&] { return ::ftruncate(fd, 0); }) != 0) return errno;
    return ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
}

WriteResult PosixFiles::writeOnce(int fd, const void* bytes, std::size_t count) {
    ssize_t written = RetryOnInterrupt([&] { return ::write(fd, bytes, count); });
    if (written < 0) return {0, errno};
    return {static_cast<std::size_t>(written), 0};
}

int PosixFiles::sync(int fd) {
    return RetryOnInterrupt([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

int PosixFiles::close(int fd) {
    Forget(fd);
    // On Linux the descriptor is gone even when close reports EINTR: never close it twice.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

void CloseOpenFilesFromSignal() {
    int savedErrno = errno;
    for (std::atomic<int>& slot : openFiles) {
        int held = slot.exchange(0);
        if (held != 0) ::close(held - 1);
    }
    errno = savedErrno;
}

}  // namespace hosts::posix
