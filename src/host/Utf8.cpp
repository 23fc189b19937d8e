/*
 * Decodes UTF-8 one sequence at a time, with all checking done in DecodeUtf8At. The other
 * functions loop over it by adding the returned length to the position, which ends because that
 * length is at least 1. IsValidUtf8 stops at the first fault, while the others carry on with the
 * replacement character.
 */
#include "host/Utf8.h"

namespace bt {

Utf8Sequence DecodeUtf8At(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest value that needs this length; anything below it is an overlong form.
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
        return {REPLACEMENT_CHARACTER, 1, false};  // a continuation byte or 0xF8..0xFF as lead
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size() || (byte(pos + i) & 0xC0) != 0x80) {
            // Truncated: the lead and the continuation bytes seen so far.
            return {REPLACEMENT_CHARACTER, i, false};
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {REPLACEMENT_CHARACTER, length, false};
    }
    return {cp, length, true};
}

char32_t NextCodepoint(std::string_view text, std::size_t& pos) {
    const Utf8Sequence s = DecodeUtf8At(text, pos);
    pos += s.length;
    return s.codepoint;
}

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(NextCodepoint(text, pos));
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Sequence s = DecodeUtf8At(text, pos);
        if (!s.valid) return false;
        pos += s.length;
    }
    return true;
}

}  // namespace bt
