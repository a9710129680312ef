/*
 * Builds the text byte by byte, each taken as unsigned so that values from 0x80 up do not count as
 * control bytes.
 */
#include "tests/support/escaped.h"

#include <cstdio>

namespace support {

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c < 32 || c == 127) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace support
