#pragma once
// Int32 arithmetic for scores and coins that stops at the largest (or
// smallest) Int32 instead of wrapping round to the other sign.

#include <cstdint>
#include <limits>

namespace bt {

inline int32_t SaturatingAdd(int32_t a, int32_t b) {
    int32_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

inline int32_t SaturatingMultiply(int32_t a, int32_t b) {
    int32_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) == (b < 0) ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

}  // namespace bt
