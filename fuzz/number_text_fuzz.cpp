// Any single, from the bit pattern in the first four bytes: the number text reads back as the
// value's exact decimal expansion rounded half up to 7 significant digits, in fixed form exactly
// when those digits fit seven places either side of the point, with the sign position first.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/number_text.h"
#include "fuzz/check.h"

namespace {

// The rounded digits d1..dn, without trailing zeros, and e: |value| = d1..dn * 10^e.
struct Rounded {
    std::string digits;
    int exponent;
};

// glibc prints a double's exact decimal expansion when asked for enough digits; every float
// converts to a double exactly and has fewer than 120 significant digits.
Rounded RoundHalfUp(float magnitude) {
    char text[160];
    std::snprintf(text, sizeof text, "%.120e", static_cast<double>(magnitude));
    const char* e = std::strchr(text, 'e');
    int power = std::atoi(e + 1);
    std::string digits;
    for (const char* p = text; p < e; ++p)
        if (*p != '.') digits += *p;
    const bool up = digits[7] >= '5';
    digits.resize(7);
    if (up) {
        int i = 6;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i < 0) {
            digits = "1000000";
            ++power;
        } else {
            ++digits[i];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    const int n = static_cast<int>(digits.size());
    return {digits, power - n + 1};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t bits;
    std::memcpy(&bits, data, 4);
    float value;
    std::memcpy(&value, &bits, 4);

    const std::string text = console::NumberText(value);
    if (std::isnan(value)) {
        FUZZ_CHECK(text == " NAN");
        return 0;
    }
    if (std::isinf(value)) {
        FUZZ_CHECK(text == (value < 0 ? "-INF" : " INF"));
        return 0;
    }
    FUZZ_CHECK(!text.empty() && text[0] == (value < 0 ? '-' : ' '));
    FUZZ_CHECK(text.size() <= 13);  // "-1.234567E+38" is the widest
    FUZZ_CHECK(text.find_first_not_of("0123456789.E+-", 1) == std::string::npos);

    if (value == 0) {
        FUZZ_CHECK(text == " 0");
        return 0;
    }
    const Rounded rounded = RoundHalfUp(std::fabs(value));
    const int n = static_cast<int>(rounded.digits.size());
    const bool fixed = rounded.exponent >= -7 && rounded.exponent + n <= 7;
    const std::size_t exponentAt = text.find('E');
    FUZZ_CHECK(fixed == (exponentAt == std::string::npos));
    // No trailing zero after a point, and no point without digits after it.
    const std::size_t digitsEnd = fixed ? text.size() : exponentAt;
    if (text.find('.') < digitsEnd)
        FUZZ_CHECK(text[digitsEnd - 1] != '0' && text[digitsEnd - 1] != '.');

    // Both are decimals of at most 7 digits: as doubles they are equal only when their digits are.
    const std::string expected =
        (value < 0 ? "-" : "") + rounded.digits + "e" + std::to_string(rounded.exponent);
    char* end = nullptr;
    const double printed = std::strtod(text.c_str(), &end);
    FUZZ_CHECK(*end == '\0');
    FUZZ_CHECK(printed == std::strtod(expected.c_str(), nullptr));
    return 0;
}
