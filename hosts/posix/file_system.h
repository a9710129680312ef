// What the file system under the POSIX calls offers beyond them, which differs between the hosts
// that use PosixFiles: Linux, and the browser edition's memory file system.
#pragma once

#include <cstdint>

namespace hosts::posix {

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // The mount id of what `path` names, relative to `dirfd` (with AT_EMPTY_PATH: `dirfd`
    // itself); 0 where it cannot be told.
    virtual std::uint64_t mountId(int dirfd, const char* path, int flags) const = 0;

    // Whether a file pinned with O_PATH can be opened again through /proc/self/fd.
    virtual bool reopensThroughProc() const = 0;
};

// Linux's: mount ids from statx, and /proc.
class LinuxFileSystem final : public FileSystem {
  public:
    std::uint64_t mountId(int dirfd, const char* path, int flags) const override;
    bool reopensThroughProc() const override { return true; }
};

}  // namespace hosts::posix
