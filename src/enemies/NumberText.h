#pragma once
// Number formats of the HUD labels, written into a string without a heap
// allocation for short numbers.

#include <charconv>
#include <cmath>
#include <string>

namespace bt {

// The shortest text that reads back as the same float ("5", "2.5", "0.1").
inline void WriteFloatText(std::string& out, float value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf), value);
    out.assign(buf, r.ptr);
}

// Rounded to a whole number, halves away from zero ("0" format).
inline void WriteWholeText(std::string& out, float value) {
    char buf[32];
    double rounded = std::round(static_cast<double>(value));
    if (rounded == 0.0) rounded = 0.0;  // no "-0"
    auto r = std::to_chars(buf, buf + sizeof(buf), static_cast<long long>(rounded));
    out.assign(buf, r.ptr);
}

inline void WriteIntText(std::string& out, long long value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf), value);
    out.assign(buf, r.ptr);
}

}  // namespace bt
