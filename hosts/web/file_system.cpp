// The page's memory file system has no mounts to tell apart, no devices and no /proc: the
// scratch file is checked by name alone.
#include "hosts/posix/file_system.h"

namespace hosts::posix {

std::uint64_t MountId(int, const char*, int) {
    return 0;
}

bool ReopensThroughProc() {
    return false;
}

}  // namespace hosts::posix
