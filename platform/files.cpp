#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>

namespace platform {
namespace {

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
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Why a file of this kind may not be opened for writing, or 0 when it may.
int WriteRefusal(const struct stat& file) {
    if (S_ISLNK(file.st_mode)) return ELOOP;
    if (S_ISDIR(file.st_mode)) return EISDIR;
    if (!S_ISREG(file.st_mode)) return ENXIO;
    if ((file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Checks the file that the open produced against the one that lstat saw.
int OpenedRefusal(int fd, const struct stat& named) {
    struct stat opened;
    if (::fstat(fd, &opened) != 0) return errno;
    if (int refusal = WriteRefusal(opened)) return refusal;
    return SameFile(named, opened) ? 0 : EBUSY;
}

}  // namespace

DirectoryResult CurrentDirectory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {{}, errno};
    return {buffer, 0};
}

OpenResult OpenForWriting(const char* path) {
    struct stat named;
    if (::lstat(path, &named) != 0) return {-1, errno};
    if (int refusal = WriteRefusal(named)) return {-1, refusal};
    int fd = OpenRetrying(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {-1, errno};
    if (int refusal = OpenedRefusal(fd, named)) {
        ::close(fd);
        return {-1, refusal};
    }
    return Tracked(fd);
}

int CreateExclusive(const char* path) {
    int fd =
        OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    OpenResult created = Tracked(fd);
    return created.error != 0 ? created.error : Close(fd);
}

int CutAtCurrentPosition(int fd) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return errno;
    int result;
    do result = ::ftruncate(fd, position);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

WriteResult WriteOnce(int fd, const void* bytes, std::size_t count) {
    ssize_t written;
    do written = ::write(fd, bytes, count);
    while (written < 0 && errno == EINTR);
    if (written < 0) return {0, errno};
    return {static_cast<std::size_t>(written), 0};
}

int Sync(int fd) {
    int result;
    do result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int Close(int fd) {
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

}  // namespace platform
