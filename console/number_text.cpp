#include "console/number_text.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace console {
namespace {

constexpr int kSignificantDigits = 7;
constexpr int kLowestFixedExponent = -7;
constexpr int kWidestFixedPlace = 7;
constexpr float kLargestFastWhole = 10'000'000;  // the first whole number with eight digits

// An unsigned integer of any size: base 10^9 limbs, least significant first.
using BigNumber = std::vector<std::uint32_t>;
constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kLimbDigits = 9;

// A positive value as digits times a power of ten: value = digits * 10^exponent.
struct Decimal {
    std::string digits;  // most significant first, no leading zero
    int exponent;
};

void MultiplyBy(BigNumber& number, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : number) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % kLimbBase);
        carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase) {
        number.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    }
}

// number * base^count, multiplying by the largest power of base that fits a 32-bit factor.
void MultiplyByPower(BigNumber& number, std::uint32_t base, int count) {
    while (count > 0) {
        std::uint32_t factor = 1;
        for (; count > 0 && factor <= std::numeric_limits<std::uint32_t>::max() / base; --count) {
            factor *= base;
        }
        MultiplyBy(number, factor);
    }
}

std::string DigitsOf(const BigNumber& number) {
    std::string digits = std::to_string(number.back());
    for (std::size_t i = number.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(number[i]);
        digits.append(kLimbDigits - limb.size(), '0');
        digits += limb;
    }
    return digits;
}

// The exact decimal value of a positive finite float. It is mantissa * 2^power, which equals
// mantissa * 2^power as an integer when power >= 0, and mantissa * 5^-power * 10^power otherwise.
Decimal ExactDecimal(float magnitude) {
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const int biasedExponent = static_cast<int>(bits >> 23);
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const std::uint32_t mantissa = biasedExponent != 0 ? fraction | 0x800000u : fraction;
    const int power = (biasedExponent != 0 ? biasedExponent : 1) - 150;

    BigNumber number{mantissa};  // below 2^24, so one limb
    if (power >= 0) {
        MultiplyByPower(number, 2, power);
        return {DigitsOf(number), 0};
    }
    MultiplyByPower(number, 5, -power);
    return {DigitsOf(number), power};
}

// Rounds half up at the first dropped digit; a carry out of the first digit leaves "1" and
// raises the exponent.
void RoundToSignificant(Decimal& number, int significant) {
    const auto keep = static_cast<std::size_t>(significant);
    if (number.digits.size() <= keep) return;
    const bool roundUp = number.digits[keep] >= '5';
    number.exponent += static_cast<int>(number.digits.size() - keep);
    number.digits.resize(keep);
    if (!roundUp) return;
    std::size_t i = keep;
    while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
    if (i > 0) {
        ++number.digits[i - 1];
        return;
    }
    number.digits.insert(number.digits.begin(), '1');
    number.digits.pop_back();
    ++number.exponent;
}

void DropTrailingZeros(Decimal& number) {
    while (number.digits.size() > 1 && number.digits.back() == '0') {
        number.digits.pop_back();
        ++number.exponent;
    }
}

// places = the number of digit places left of the point (exponent + digit count).
std::string FixedForm(const Decimal& number, int places) {
    if (places <= 0) {
        return "." + std::string(static_cast<std::size_t>(-places), '0') + number.digits;
    }
    if (number.exponent >= 0) {
        return number.digits + std::string(static_cast<std::size_t>(number.exponent), '0');
    }
    const auto whole = static_cast<std::size_t>(places);
    return number.digits.substr(0, whole) + "." + number.digits.substr(whole);
}

// d1[.d2...dn]E+xx, where xx is the power of ten of the first digit (at most 45 for a float).
std::string ExponentForm(const Decimal& number, int places) {
    std::string text(1, number.digits[0]);
    if (number.digits.size() > 1) text += "." + number.digits.substr(1);
    const int power = places - 1;
    const int shown = std::abs(power);
    text += power < 0 ? "E-" : "E+";
    text += static_cast<char>('0' + shown / 10);
    text += static_cast<char>('0' + shown % 10);
    return text;
}

std::string DigitsText(float magnitude) {
    if (magnitude == 0.0f) return "0";
    Decimal number = ExactDecimal(magnitude);
    RoundToSignificant(number, kSignificantDigits);
    DropTrailingZeros(number);
    const int places = number.exponent + static_cast<int>(number.digits.size());
    if (number.exponent >= kLowestFixedExponent && places <= kWidestFixedPlace) {
        return FixedForm(number, places);
    }
    return ExponentForm(number, places);
}

}  // namespace

std::string NumberText(float value) {
    if (std::isnan(value)) return " NAN";
    const char sign = value < 0.0f ? '-' : ' ';
    if (std::isinf(value)) return sign + std::string("INF");
    const float magnitude = std::fabs(value);
    // A whole number of at most seven digits is its own exact text: the counters of the fake
    // format print two of these at every step, so they skip the exact decimal expansion.
    if (magnitude < kLargestFastWhole && magnitude == std::floor(magnitude))
        return sign + std::to_string(static_cast<long>(magnitude));
    return sign + DigitsText(magnitude);
}

}  // namespace console
