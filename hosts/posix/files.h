// The scratch file's calls on the POSIX file calls (console/files.h), for Linux and for the
// browser edition's memory file system. Every descriptor opened here is kept in a small registry
// until it is closed, so that a signal handler can close it before the process dies.
#pragma once

#include <cstddef>

#include "console/files.h"
#include "hosts/posix/file_system.h"

namespace hosts::posix {

class PosixFiles final : public console::Files {
  public:
    explicit PosixFiles(const FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    int failureOf(int error, console::FileStage stage) const override;
    console::DirectoryResult currentDirectory() override;
    console::OpenResult openForWriting(const char* path) override;
    int createExclusive(const char* path) override;
    int cutAtCurrentPosition(int fd) override;
    int empty(int fd) override;
    console::WriteResult writeOnce(int fd, const void* bytes, std::size_t count) override;
    int sync(int fd) override;
    int close(int fd) override;

  private:
    const FileSystem& fileSystem_;
};

// Closes every descriptor in the registry. Async-signal-safe: for a signal handler that is about
// to end the process. The rest of the program must not touch those descriptors afterwards.
void CloseOpenFilesFromSignal();

}  // namespace hosts::posix
