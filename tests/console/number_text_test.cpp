#include "console/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace console {
namespace {

struct NumberCase {
    float value;
    const char* text;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(NumberText, PrintsEachValueAsExpected) {
    const NumberCase cases[] = {
        {1.0f, " 1"},
        {619.0f, " 619"},
        {100.0f, " 100"},
        {-3.0f, "-3"},
        {0.0f, " 0"},
        {0.5f, " .5"},
        {1.5f, " 1.5"},
        {-0.25f, "-.25"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568E+07"},
        {10000000.0f, " 1E+07"},
        {0.0000001f, " .0000001"},
        {0.00000001f, " 1E-08"},  // 9.99999994e-9: the carry raises the exponent
        {0.1f, " .1"},
        {2.0f / 3.0f, " .6666667"},
        // Seven places left of the point fit, eight do not.
        {9999999.0f, " 9999999"},
        {1000000.0f, " 1000000"},
        {-1234567.0f, "-1234567"},
        {99999992.0f, " 9.999999E+07"},
        {9999999.5f, " 1E+07"},  // stored as 10000000
        // Exact ties at the 8th digit go up.
        {1234566.5f, " 1234567"},
        {12345665.0f, " 1.234567E+07"},
        {-12345665.0f, "-1.234567E+07"},
        // Seven places right of the point fit, eight do not.
        {0.1234567f, " .1234567"},
        {0.0000012f, " .0000012"},
        {0.00000015f, " 1.5E-07"},
        {0.01234567f, " 1.234567E-02"},  // 0.0123456698: rounded up, then eight places
        // Carries out of the first digit: the stored values are 9.9999998e-3, 9.99999997e-7 and
        // 99999997952.
        {0.01f, " .01"},
        {0.000001f, " .000001"},
        {1e11f, " 1E+11"},
        {-0.0f, " 0"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<float>::lowest(), "-3.402823E+38"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},
        {std::bit_cast<float>(std::uint32_t{0x007FFFFF}), " 1.175494E-38"},  // largest denormal
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
        {kInfinity, " INF"},
        {-kInfinity, "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), " NAN"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
    }
}

// The value rounded half up to 7 significant digits, worked out from the C library's exact
// expansion of the value, as a double.
double RoundedValue(float value) {
    char expansion[160];
    std::snprintf(expansion, sizeof expansion, "%.120e", static_cast<double>(value));
    std::string digits(1, expansion[0]);
    digits.append(expansion + 2, 7);
    long leading = std::stol(digits.substr(0, 7));
    if (digits[7] >= '5') ++leading;
    const int power = std::atoi(std::strchr(expansion, 'e') + 1) - 6;
    return std::strtod((std::to_string(leading) + "e" + std::to_string(power)).c_str(), nullptr);
}

TEST(NumberText, ReadsBackAsTheValueRoundedToSevenDigits) {
    constexpr std::uint32_t kInfinityBits = 0x7F800000;
    for (std::uint32_t bits = 1; bits < kInfinityBits; bits += 997) {
        const float value = std::bit_cast<float>(bits);
        const std::string text = NumberText(value);
        char* end = nullptr;
        const double readBack = std::strtod(text.c_str(), &end);
        ASSERT_EQ(*end, '\0') << text;
        ASSERT_EQ(readBack, RoundedValue(value)) << text << " for " << value;
    }
}

}  // namespace
}  // namespace console
