// How each of the PC's sixteen colours is named in the terminal's three colour forms: the 16
// standard SGR colours, the 256-colour cube and grey ramp, and 24-bit values.
#pragma once

#include <array>
#include <cstdint>

#include "pc/palette.h"

namespace terminal {

// How colours are sent: 24-bit VGA values, the nearest of the 256-colour cube and grey ramp,
// or the 16 standard SGR colours.
enum class ColourTier : std::uint8_t { Standard16, Cube256, Direct24 };

// PC colour 0-7 -> ANSI colour number (the PC puts blue in bit 0, ANSI puts red there).
inline constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

namespace palette_detail {

// The xterm 256-colour palette beyond the first 16: a 6x6x6 cube (16..231) on the levels
// below, then 24 greys 8, 18, ..., 238 (232..255).
inline constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

constexpr std::uint32_t RgbOf256(int index) {
    if (index >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    return static_cast<std::uint32_t>(kCubeLevels[cube / 36]) << 16 |
           static_cast<std::uint32_t>(kCubeLevels[cube / 6 % 6]) << 8 |
           static_cast<std::uint32_t>(kCubeLevels[cube % 6]);
}

// Squared Euclidean distance in RGB.
constexpr int Distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The nearest colour of 16..255 to `rgb`; on a tie the lower index.
constexpr int Nearest256(std::uint32_t rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index)
        if (Distance(RgbOf256(index), rgb) < Distance(RgbOf256(best), rgb)) best = index;
    return best;
}

constexpr std::array<std::uint8_t, 16> Cube256Table() {
    std::array<std::uint8_t, 16> table{};
    for (int colour = 0; colour < 16; ++colour)
        table[colour] = static_cast<std::uint8_t>(Nearest256(pc::kVgaRgb[colour]));
    return table;
}

}  // namespace palette_detail

// PC colour 0-15 -> the nearest colour of the 256-colour cube or grey ramp, by squared
// Euclidean distance in RGB. Indexes 0-15 are left out: terminals let users change them.
inline constexpr std::array<std::uint8_t, 16> kCube256OfPc = palette_detail::Cube256Table();

// The RGB value xterm gives index 16..255.
constexpr std::uint32_t RgbOf256(int index) {
    return palette_detail::RgbOf256(index);
}

}  // namespace terminal
