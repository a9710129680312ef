/*
 * Gets a mount id from statx, or 0 where the build or the kernel offers none.
 */
#include "hosts/posix/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace hosts::posix {

std::uint64_t LinuxFileSystem::mountId(int dirfd, const char* path, int flags) const {
#if defined(STATX_MNT_ID)
    struct statx file;
    // The call can succeed without supplying the id; stx_mask tells.
    if (::statx(dirfd, path, flags, STATX_MNT_ID, &file) == 0 && (file.stx_mask & STATX_MNT_ID))
        return file.stx_mnt_id;
#else
    (void)dirfd, (void)path, (void)flags;
#endif
    return 0;
}

}  // namespace hosts::posix
