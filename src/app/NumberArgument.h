#pragma once
// Reads the numbers of the command line strictly: a whole number is digits
// only (no sign, no spaces, no fraction) within a stated range, so 0,
// negatives, words and values that overflow are all refused with the same
// kind of line instead of wrapping round or becoming 0.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

// "" and out set, or "<option>: expected a whole number from MIN to MAX, got '<text>'".
std::string ParseWholeNumber(std::string_view option, std::string_view text, uint64_t min, uint64_t max,
                             uint64_t& out);
// A comma-separated list of whole numbers in [min, max], at least one.
std::string ParseWholeNumberList(std::string_view option, std::string_view text, uint64_t min, uint64_t max,
                                 std::vector<uint64_t>& out);
// A decimal number in (above, max]: greater than `above`, at most `max`.
std::string ParseDecimal(std::string_view option, std::string_view text, double above, double max,
                         double& out);

}  // namespace bt
