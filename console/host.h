// What the console services need from the machine: a place to show the screen, the standard
// output, a source of keys, and where the program was loaded. Each host has its own (a
// terminal, a browser page, a Windows console); tests use a fake. The file calls are another
// seam of their own (console/files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/frame.h"
#include "pc/keys.h"

namespace console {

class Host {
  public:
    virtual ~Host() = default;

    // Brings the display up to date with `frame` (and sounds its bells); clears the frame's
    // scroll and bell records.
    virtual void show(pc::Frame& frame) = 0;
    // Writes bytes to the standard output (only used while it is redirected).
    virtual void writeOutput(std::string_view bytes) = 0;

    // The next key; blocks. From a redirected standard input every byte is the character key
    // that yields it; std::nullopt when that input has no more bytes.
    virtual std::optional<pc::Key> readKey() = 0;
    // Whether a key can be read without waiting.
    virtual bool keyWaiting() = 0;
    virtual void discardTypedAhead() = 0;
    // The line editor refused the last `count` characters it read as typing (the line would
    // have grown too long): they are not in the line. A host whose keyboard keeps a copy of what
    // it typed (a phone's soft keyboard types into a text field) takes them out of it.
    virtual void typingRefused(std::size_t /*count*/) {}

    virtual bool inputIsConsole() const = 0;
    virtual bool outputIsConsole() const = 0;

    // Puts the terminal back as it was found, the cursor shown at `row`, `col`.
    virtual void restore(int row, int col) = 0;

    // One line on the standard error, after the restore: the report of a failure that could not
    // be shown on the screen (memory ran out even for that). Needs no memory of its own.
    virtual void writeErrorLine(std::string_view) {}

    // Where the program's image was loaded, which a failure report's segment is made of.
    virtual std::uintptr_t loadAddress() const = 0;
};

}  // namespace console
