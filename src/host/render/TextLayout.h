#pragma once
// Lays a UI text run out in its box: UTF-8 decoding, line breaks at '\n',
// wrapping at the box width (at the last space of a Latin line, anywhere
// between Chinese characters), left / centre / right alignment, and
// vertical centring or top alignment. Output is one textured quad per
// visible glyph, in pixels.

#include <vector>

#include <glm/vec2.hpp>

#include "host/render/GlyphAtlas.h"
#include "host/ui/UiDrawList.h"

namespace bt::render {

struct GlyphQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
};

class TextLayout {
public:
    // Appends the quads of text to out. False when the atlas ran out of room
    // (out is then left as it was): clear the atlas and lay out again.
    bool Layout(const UiText& text, GlyphAtlas& atlas, std::vector<GlyphQuad>& out);
    // Width and height the text takes with no wrapping; {0,0} if the atlas is full.
    glm::vec2 Measure(std::string_view text, float size, GlyphAtlas& atlas);

private:
    struct Line {
        size_t begin;
        size_t end;  // one past the last code point
        float width;
    };
    bool BreakLines(float size, float maxWidth, GlyphAtlas& atlas);

    std::vector<char32_t> m_codepoints;
    std::vector<const Glyph*> m_glyphs;
    std::vector<Line> m_lines;
};

}  // namespace bt::render
