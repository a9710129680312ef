// Emscripten's standard library (libc++ of LLVM 14) lacks a few C++20 pieces that the core uses
// and that newer ones have: std::bit_cast and the range form of any_of. The web build includes
// this header first in every file; with a newer libc++ it adds nothing.
#pragma once

#include <algorithm>
#include <bit>
#include <iterator>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

namespace ranges {
template <class Range, class Predicate>
constexpr bool any_of(Range&& range, Predicate predicate) {
    return std::any_of(std::begin(range), std::end(range), predicate);
}
}  // namespace ranges

}  // namespace std

#endif
