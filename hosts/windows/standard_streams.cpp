/*
 * Collects printed bytes in a buffer and writes them out in order, and reads input in chunks of up
 * to 4096 bytes that it hands over one at a time.
 */
#include "hosts/windows/standard_streams.h"

namespace hosts::windows {
namespace {

constexpr std::size_t kOutputBuffer = 4096;
constexpr DWORD kInputChunk = 4096;

}  // namespace

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void StandardOutput::write(std::string_view bytes) {
    // The waiting bytes go out before the new ones join them, which keeps the order; a single text
    // longer than the buffer is still held whole until the next flush.
    if (buffer_.size() + bytes.size() > kOutputBuffer) flush();
    buffer_ += bytes;
}

void StandardOutput::flush() {
    std::size_t at = 0;
    while (at < buffer_.size()) {
        DWORD written = 0;
        if (!WriteFile(handle_, buffer_.data() + at, static_cast<DWORD>(buffer_.size() - at),
                       &written, nullptr) ||
            written == 0)
            break;
        at += written;
    }
    buffer_.clear();
}

// A pipe whose writer has gone reports ERROR_BROKEN_PIPE: that is its end, like a file's.
std::optional<std::uint8_t> StandardInput::next() {
    if (at_ == bytes_.size() && !ended_) {
        bytes_.resize(kInputChunk);
        DWORD count = 0;
        if (!ReadFile(handle_, bytes_.data(), kInputChunk, &count, nullptr)) count = 0;
        bytes_.resize(count);
        at_ = 0;
        // An empty or failed read is remembered, so later calls return nothing without reading
        // again.
        ended_ = count == 0;
    }
    if (at_ == bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[at_++]);
}

}  // namespace hosts::windows
