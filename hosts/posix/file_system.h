// What the file system under the POSIX calls offers beyond them, which differs between the hosts
// that compile files.cpp: Linux, and the browser edition's memory file system.
#pragma once

#include <cstdint>

namespace hosts::posix {

// The mount id of what `path` names, relative to `dirfd` (with AT_EMPTY_PATH: `dirfd` itself);
// 0 where the kernel cannot tell it.
std::uint64_t MountId(int dirfd, const char* path, int flags);

// Whether a file pinned with O_PATH can be opened again through /proc/self/fd.
bool ReopensThroughProc();

}  // namespace hosts::posix
