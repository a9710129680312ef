// The scratch file's calls on Windows (console/files.h). Handles stand in a small registry under
// small numbers, the descriptors of the interface, so that the control handler can close them
// before the process ends.
#pragma once

#include <cstddef>

#include "console/files.h"

namespace hosts::windows {

class WindowsFiles final : public console::Files {
  public:
    int failureOf(int error, console::FileStage stage) const override;
    console::DirectoryResult currentDirectory() override;
    console::OpenResult openForWriting(const char* path) override;
    int createExclusive(const char* path) override;
    int cutAtCurrentPosition(int fd) override;
    int empty(int fd) override;
    console::WriteResult writeOnce(int fd, const void* bytes, std::size_t count) override;
    int sync(int fd) override;
    int close(int fd) override;
};

// Closes every handle in the registry: for the control handler, as the process ends. The rest of
// the program must not touch those handles afterwards.
void CloseOpenFilesFromSignal();

}  // namespace hosts::windows
