// The native test build's file calls: the Linux program's.
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "tests/support/edition_files.h"

namespace support {

console::Files& EditionFiles() {
    static const hosts::posix::LinuxFileSystem fileSystem;
    static hosts::posix::PosixFiles files{fileSystem};
    return files;
}

}  // namespace support
