// The number text of a single-precision value, as the print service writes it.
#pragma once

#include <string>

namespace console {

// The text that prints a single: the sign position (a blank, or '-' for a negative value), then
// the digits in fixed or exponent form. No trailing blank: the caller appends it.
//
// The value's exact decimal expansion is rounded half up to 7 significant digits and trailing
// zeros are dropped. Fixed form (" 619", " .5", " .0000001", " 1234567") serves values whose
// digits fit within seven places left of the point and seven places right of it; the rest take
// the exponent form (" 1.234568E+07", " 1E-08"). Negative zero prints as " 0".
// Not-a-number prints as " NAN", the infinities as " INF" and "-INF".
std::string NumberText(float value);

// What printing a single writes: its number text and the one blank that follows every number.
inline std::string NumberItem(float value) {
    return NumberText(value) + ' ';
}

}  // namespace console
