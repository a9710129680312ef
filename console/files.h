// The file-system calls behind the scratch file, which the host hands the console: the current
// directory, a careful open for writing, an exclusive create, and the cut, write, fsync and
// close of an open file. Failures come back as errno values, which the host alone turns into
// run-time errors (failureOf); nothing here knows about channels.
#pragma once

#include <cstddef>
#include <string>

namespace console {

struct DirectoryResult {
    std::string path;  // the absolute path of the current directory
    int error = 0;     // errno of getcwd (ENOENT: the directory was removed), else 0
};

struct OpenResult {
    int fd = -1;
    int error = 0;  // errno, else 0
};

struct WriteResult {
    std::size_t count = 0;  // bytes written
    int error = 0;          // errno when nothing could be written, else 0
};

// Where a call failed: at the open or create of the file, or in the work on the open file (cut,
// write, fsync, close).
enum class FileStage { Open, Write };

class Files {
  public:
    virtual ~Files() = default;

    // The run-time error that error `error` of a call below comes to at `stage` (0 for none).
    // Each host has its table: the same kind of fault gives the same run-time error on every
    // host.
    virtual int failureOf(int error, FileStage stage) const = 0;

    // The process's current directory.
    virtual DirectoryResult currentDirectory() = 0;

    // Opens the existing regular file `path` for writing only, without changing it. Anything
    // else is refused before it is opened for writing: ENOENT when there is nothing of that
    // name, ELOOP for a symbolic link, EISDIR for a directory, ENXIO for a FIFO, device or
    // socket, EACCES for a file without any write permission bit (for root too), EMLINK for a
    // file with more than one name (a hard link), EXDEV for a file mounted over the name (its
    // mount is not its directory's), ENOTEMPTY for a file holding anything but what a format
    // step leaves (nothing, or CR LF). The inode is pinned before it is checked, and the open
    // for writing reaches that inode alone; EBUSY means the name was given to another file in
    // between all the same. Where the pinned inode cannot be opened again (Linux without
    // /proc): EOPNOTSUPP, for every file.
    virtual OpenResult openForWriting(const char* path) = 0;

    // Creates `path` as a new empty file (never replacing anything; EEXIST when the name is
    // taken), with mode 0666 less the umask, and closes it again.
    virtual int createExclusive(const char* path) = 0;

    // Cuts the file at its current position: everything from there on is gone.
    virtual int cutAtCurrentPosition(int fd) = 0;

    // Empties the file and puts the position back to its start: what a failed write leaves.
    virtual int empty(int fd) = 0;

    // One write of `count` bytes at the current position; the count says how many went in.
    virtual WriteResult writeOnce(int fd, const void* bytes, std::size_t count) = 0;

    // Makes the file's contents durable.
    virtual int sync(int fd) = 0;

    // Closes a descriptor opened here.
    virtual int close(int fd) = 0;
};

}  // namespace console
