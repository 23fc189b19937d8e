/*
 * Turns UTF-8 bytes into code points. DecodeUtf8 calls NextCodepoint until the text is used up;
 * each call moves the position by at least one byte, so the loop ends on any input.
 */
#include "host/render/Utf8.h"

namespace bt::render {

// The lead byte gives the length and the first bits, and each continuation byte adds six more: E4
// BD A0 goes 0x4, 0x13D, 0x4F60.
char32_t NextCodepoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;  // a continuation byte or 0xF8..0xFF where a lead byte belongs
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 1; i < length; ++i) {
        if (pos + static_cast<std::size_t>(i) >= text.size() || (byte(pos + i) & 0xC0) != 0x80) {
            // Truncated: skip the lead and the continuation bytes seen so far.
            pos += static_cast<std::size_t>(i);
            return REPLACEMENT_CHARACTER;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += static_cast<std::size_t>(length);
    // Checked after pos has moved, so the overlong C0 80 (value 0, below 0x80) gives one
    // replacement for both bytes.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT_CHARACTER;
    return cp;
}

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(NextCodepoint(text, pos));
}

}  // namespace bt::render
