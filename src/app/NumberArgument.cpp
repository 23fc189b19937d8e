/*
 * Converts command-line text to numbers in three forms: one whole number, a comma-separated list,
 * and a decimal. Each form filters the characters, converts with std::from_chars, checks the
 * range, and writes the caller's output only after everything has passed. A failure returns a line
 * quoting the whole text.
 */
#include "app/NumberArgument.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace bt {

namespace {

bool WholeNumber(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // Digits alone can still overflow: 18446744073709551616 is one above the largest uint64_t, and
    // from_chars reports it through ec.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::string ParseWholeNumber(std::string_view option, std::string_view text, uint64_t min, uint64_t max,
                             uint64_t& out) {
    uint64_t v = 0;
    if (!WholeNumber(text, v) || v < min || v > max) {
        return fmt::format("{}: expected a whole number from {} to {}, got '{}'", option, min, max, text);
    }
    out = v;
    return {};
}

std::string ParseWholeNumberList(std::string_view option, std::string_view text, uint64_t min, uint64_t max,
                                 std::vector<uint64_t>& out) {
    std::vector<uint64_t> values;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        uint64_t v = 0;
        // An empty item is refused as well, so "", "5," and "5,,7" all fail.
        if (!WholeNumber(item, v) || v < min || v > max) {
            return fmt::format("{}: expected whole numbers from {} to {} separated by commas, got '{}'",
                               option, min, max, text);
        }
        values.push_back(v);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    out = std::move(values);
    return {};
}

std::string ParseDecimal(std::string_view option, std::string_view text, double above, double max,
                         double& out) {
    double v = 0.0;
    bool ok = !text.empty();
    // Keeps out signs, exponents and the words "inf" and "nan", some of which from_chars would
    // accept.
    for (const char c : text) ok = ok && ((c >= '0' && c <= '9') || c == '.');
    if (ok) {
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The ptr test catches text read only in part: "1.2.3" stops at the second point. With
        // above at 0, "0" fails while max itself passes.
        ok = r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(v) && v > above &&
             v <= max;
    }
    if (!ok) {
        return fmt::format("{}: expected a number greater than {} and at most {}, got '{}'", option, above,
                           max, text);
    }
    out = v;
    return {};
}

}  // namespace bt
