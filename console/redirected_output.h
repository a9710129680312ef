// Printed text on its way to a redirected standard output: bytes waiting to be written, and the
// column that the fit rule counts in place of the screen cursor's. No control code is acted on
// and nothing wraps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/printing.h"

namespace console {

class RedirectedOutput {
  public:
    // Prints an item as the screen would, with the fit rule for a row of `width` columns.
    void print(std::string_view text, PrintEnd end, int width);
    // One character: a line end (10 or 13) as the bytes 13 and 10, code 0 not at all, every
    // other code as its byte.
    void putChar(std::uint8_t code);
    void lineEnd();
    // Bytes as they are, as a failure report is written.
    void putPlain(std::string_view bytes) { bytes_ += bytes; }

    int column() const { return column_; }
    bool empty() const { return bytes_.empty(); }
    // The bytes waiting, which are then gone from here.
    std::string take();

  private:
    std::string bytes_;
    int column_ = 1;
};

}  // namespace console
