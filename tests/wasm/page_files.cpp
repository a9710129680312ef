// The WebAssembly test build's file calls: the browser edition's, here on the real disk.
#include "hosts/posix/files.h"
#include "hosts/web/file_system.h"
#include "tests/support/edition_files.h"

namespace support {

console::Files& EditionFiles() {
    static const hosts::web::MemoryFileSystem fileSystem;
    static hosts::posix::PosixFiles files{fileSystem};
    return files;
}

}  // namespace support
