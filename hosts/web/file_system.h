// The page's memory file system under the POSIX file calls: it has no mounts to tell apart, no
// devices and no /proc, so the scratch file is checked by name alone.
#pragma once

#include <cstdint>

#include "hosts/posix/file_system.h"

namespace hosts::web {

class MemoryFileSystem final : public posix::FileSystem {
  public:
    std::uint64_t mountId(int, const char*, int) const override { return 0; }
    bool reopensThroughProc() const override { return false; }
};

}  // namespace hosts::web
