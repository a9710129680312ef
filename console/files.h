// The host's file-system calls behind the scratch file: the current directory, a careful open for
// writing, an exclusive create, and the cut, write, fsync and close of an open file. Failures
// come back as errno values, which the host alone turns into run-time errors (FailureOf);
// nothing here knows about channels.
//
// Every descriptor opened here is kept in a small registry until Close, so that a signal handler
// can close it before the process dies.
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

// The run-time error that error `error` of a call below comes to at `stage` (0 for none). Each
// host has its table: the same kind of fault gives the same run-time error on every host.
int FailureOf(int error, FileStage stage);

// The process's current directory.
DirectoryResult CurrentDirectory();

// Opens the existing regular file `path` for writing only, without changing it. Anything else is
// refused before it is opened for writing: ENOENT when there is nothing of that name, ELOOP for
// a symbolic link, EISDIR for a directory, ENXIO for a FIFO, device or socket, EACCES for a file
// without any write permission bit (for root too), EMLINK for a file with more than one name (a
// hard link), EXDEV for a file mounted over the name (its mount is not its directory's),
// ENOTEMPTY for a file holding anything but what a format step leaves (nothing, or CR LF). The
// inode is pinned before it is checked, and the open for writing reaches that inode alone;
// EBUSY means the name was given to another file in between all the same. Where the pinned
// inode cannot be opened again (Linux without /proc): EOPNOTSUPP, for every file.
OpenResult OpenForWriting(const char* path);

// Creates `path` as a new empty file (never replacing anything; EEXIST when the name is taken),
// with mode 0666 less the umask, and closes it again.
int CreateExclusive(const char* path);

// Cuts the file at its current position: everything from there on is gone.
int CutAtCurrentPosition(int fd);

// Empties the file and puts the position back to its start: what a failed write leaves.
int Empty(int fd);

// One write of `count` bytes at the current position; the count says how many went in.
WriteResult WriteOnce(int fd, const void* bytes, std::size_t count);

// Makes the file's contents durable.
int Sync(int fd);

// Closes a descriptor opened here and takes it out of the registry.
int Close(int fd);

// Closes every descriptor in the registry. Async-signal-safe: for a signal handler that is about
// to end the process. The rest of the program must not touch those descriptors afterwards.
void CloseOpenFilesFromSignal();

}  // namespace console
