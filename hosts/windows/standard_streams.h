// The standard input and output of the Windows edition when they are not the console: printed
// text goes out as bytes, exactly as written (no translation of line ends), kept in a buffer
// that is written out when full, before every wait for input and at every end; the input is
// read in chunks, a byte at a time for the program.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::windows {

// Whether `handle` is a console (input or screen buffer) rather than a file, pipe or device.
bool IsConsole(HANDLE handle);

class StandardOutput {
  public:
    explicit StandardOutput(HANDLE handle) : handle_(handle) {}
    void write(std::string_view bytes);
    // A failed write goes unnoticed: output that cannot be written is lost.
    void flush();

  private:
    HANDLE handle_;
    std::string buffer_;
};

class StandardInput {
  public:
    explicit StandardInput(HANDLE handle) : handle_(handle) {}
    // The next byte; nothing at the end of the input or when it cannot be read.
    std::optional<std::uint8_t> next();
    bool byteWaiting() const { return at_ < bytes_.size(); }

  private:
    HANDLE handle_;
    std::string bytes_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

}  // namespace hosts::windows
