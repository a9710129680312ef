// The program's text string: a counted string of 8-bit PC characters, and the string steps
// that the command test uses on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/call_site.h"

namespace console {

class Text {
  public:
    Text() = default;
    Text(std::string_view s) : bytes_(s) {}  // NOLINT: texts are written as literals

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    std::string_view view() const { return bytes_; }
    void push(std::uint8_t c) { bytes_.push_back(static_cast<char>(c)); }
    void clear() {
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    bool operator==(const Text&) const = default;

  private:
    std::string bytes_;
};

// The first `count` characters of `text` (all of it when shorter); a negative count is run-time
// error "Illegal function call".
Text LeftPart(const Text& text, int count, CallSite site = CallSite::here());
// `text` with a to z folded to A to Z; every other code unchanged.
Text UpperCase(const Text& text, CallSite site = CallSite::here());
// Same length and the same code at every place.
bool StringEquals(const Text& a, const Text& b);
// Gives back the storage of a string variable and leaves it empty.
void ReleaseString(Text& variable);

}  // namespace console
