// The tests' data files, compiled in as text: the same in the native build, in the WebAssembly
// one under Node.js and in the Windows one under Wine, where the source tree's paths mean
// nothing. tests/support/CMakeLists.txt lists them.
#pragma once

namespace support {

// tests/console/line_edits.txt: the line editor's edits.
extern const char kLineEdits[];

}  // namespace support
