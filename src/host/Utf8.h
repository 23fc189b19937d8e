#pragma once
// The one UTF-8 decoder of the program (text layout, the font, UI text
// measuring and the save file's strings all use it).
//
// DecodeUtf8At reports every malformed sequence (stray continuation byte,
// bad lead byte, truncated or overlong form, surrogate, value above
// U+10FFFF) as invalid; the lenient helpers turn each one into one U+FFFD and
// go on after it, so malformed text never stops drawing.

#include <cstddef>
#include <string_view>
#include <vector>

namespace bt {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Utf8Sequence {
    char32_t codepoint = REPLACEMENT_CHARACTER;  // U+FFFD when invalid
    std::size_t length = 0;  // bytes consumed: at least 1 when pos < size
    bool valid = false;
};

// Decodes the sequence starting at pos (< text.size()). An invalid one
// consumes its lead byte and the continuation bytes seen before the fault,
// never a byte past the end of text.
Utf8Sequence DecodeUtf8At(std::string_view text, std::size_t pos);

// Decodes the code point starting at pos (< text.size()) and moves pos past
// it; U+FFFD for a malformed sequence.
char32_t NextCodepoint(std::string_view text, std::size_t& pos);

// Appends every code point of text to out.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

// Whether every sequence of text is well formed.
bool IsValidUtf8(std::string_view text);

}  // namespace bt
