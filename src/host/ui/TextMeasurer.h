#pragma once
// Measures laid-out text, so labels can shrink to fit. The renderer provides
// one backed by its font; the fixed-advance fallback gives each character a
// fixed share of the pixel size (wide for CJK, narrow for the rest).

#include <string_view>

#include <glm/vec2.hpp>

namespace bt {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width and height in pixels of one line of UTF-8 text.
    virtual glm::vec2 Measure(std::string_view utf8, float pixelSize) const = 0;
};

class FixedAdvanceTextMeasurer : public TextMeasurer {
public:
    float narrowAdvance = 0.5f;  // of the pixel size
    float wideAdvance = 1.0f;

    glm::vec2 Measure(std::string_view utf8, float pixelSize) const override;
};

}  // namespace bt
