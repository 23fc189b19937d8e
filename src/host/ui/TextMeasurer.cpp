/*
 * Estimates the width of a line without a font by adding one of two fixed advances per code point.
 */
#include "host/ui/TextMeasurer.h"

#include <cstdint>

#include "host/Utf8.h"

namespace bt {

namespace {
bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}
}  // namespace

glm::vec2 FixedAdvanceTextMeasurer::Measure(std::string_view utf8, float pixelSize) const {
    float width = 0.0f;
    for (size_t i = 0; i < utf8.size();) {
        // NextCodepoint moves i on, so the loop has no step of its own. At pixel size 20 the
        // default advances give two narrow characters and a wide one 40 pixels.
        width += (IsWide(NextCodepoint(utf8, i)) ? wideAdvance : narrowAdvance) * pixelSize;
    }
    return {width, pixelSize};
}

}  // namespace bt
