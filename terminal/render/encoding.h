// The one way bytes for the terminal are made: an encoder that appends them to a string, fills
// a buffer in place, or only counts them. The renderer weighs a sequence by running its writer
// on a counting encoder, so what it weighs and what it writes cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/sequences.h"

namespace terminal::render {

// A cell position on the terminal, from 1.
struct Pos {
    int row = 1;
    int col = 1;
    bool operator==(const Pos&) const = default;
};

class Encoder {
  public:
    // Counts only.
    Encoder() = default;
    // Appends to `out`.
    explicit Encoder(std::string& out) : string_(&out) {}
    // Fills `buffer` in place, for where nothing may be allocated; bytes past `room` are
    // counted, not written.
    Encoder(char* buffer, std::size_t room) : buffer_(buffer), room_(room) {}

    void put(char c) {
        if (string_) {
            string_->push_back(c);
        } else if (buffer_ && length_ < room_) {
            buffer_[length_] = c;
        }
        ++length_;
    }
    void put(std::string_view bytes);
    void repeat(std::size_t count, char c);
    // The decimal digits of `n` (>= 0).
    void number(int n);
    // The glyph of PC code `code`, in UTF-8 or, with `utf8` false, '?' for what is not ASCII.
    void glyph(std::uint8_t code, bool utf8);

    // The bytes encoded so far.
    std::size_t length() const { return length_; }

  private:
    std::string* string_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t room_ = 0;
    std::size_t length_ = 0;
};

// The length of what `write` encodes.
template <class Write>
std::size_t EncodedLength(Write write) {
    Encoder counter;
    write(counter);
    return counter.length();
}

inline void Encoder::put(std::string_view bytes) {
    if (string_) {
        string_->append(bytes);
    } else if (buffer_) {
        for (std::size_t i = 0; i < bytes.size() && length_ + i < room_; ++i)
            buffer_[length_ + i] = bytes[i];
    }
    length_ += bytes.size();
}

inline void Encoder::repeat(std::size_t count, char c) {
    if (string_) {
        string_->append(count, c);
    } else if (buffer_) {
        for (std::size_t i = 0; i < count && length_ + i < room_; ++i) buffer_[length_ + i] = c;
    }
    length_ += count;
}

inline void Encoder::number(int n) {
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    if (!string_ && !buffer_) {
        length_ += count;
        return;
    }
    while (count > 0) put(digits[--count]);
}

// A CSI sequence with one count or position parameter; 1 is the default and is left out.
inline void Csi(Encoder& out, int n, char final) {
    out.put(seq::kCsi);
    if (n != 1) out.number(n);
    out.put(final);
}

// CUP, with a row or column of 1 left out.
void Cup(Encoder& out, Pos at);
// DECSTBM for rows top..bottom of a terminal of `rows` rows, with the defaults left out.
void ScrollRegion(Encoder& out, int top, int bottom, int rows);

}  // namespace terminal::render
