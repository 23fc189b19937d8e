#pragma once
// UTF-8 decoding for text drawing. Malformed input never stops the decoder:
// every bad sequence (stray continuation byte, truncated or overlong form,
// surrogate, value above U+10FFFF) becomes one U+FFFD and decoding goes on
// at the next byte.

#include <cstddef>
#include <string_view>
#include <vector>

namespace bt::render {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point starting at pos and moves pos past it; pos must be
// < text.size().
char32_t NextCodepoint(std::string_view text, std::size_t& pos);

// Appends every code point of text to out.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace bt::render
