// The file calls of the edition a test build is for, on the real disk: Linux's in the native
// build, the browser edition's (the same POSIX calls, checked by name alone) under Node.js.
#pragma once

#include "console/files.h"

namespace support {

console::Files& EditionFiles();

}  // namespace support
