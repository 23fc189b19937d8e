/*
 * Turns a text run into placed glyph quads, or only into its size. Both entry points decode the
 * text into code points, let BreakLines find a glyph for each and split them into lines, then read
 * those lines back: Layout to place quads, Measure to take the widest. The code point, glyph and
 * line lists are members that the next call overwrites, so one object can serve only one call at a
 * time.
 */
#include "host/render/TextLayout.h"

#include <cmath>

#include "host/Utf8.h"

namespace bt::render {

namespace {
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }
}  // namespace

// Looks up all glyphs first, so a full atlas returns false before any line is made, then walks the
// text once. With every advance 10 and maxWidth 50, "ab cdef" overflows at 'e': the first line
// ends at the space with width 20, "cd" is measured again as 20, and the second line ends at 40. A
// maxWidth of 0 or less turns wrapping off.
bool TextLayout::BreakLines(float size, float maxWidth, GlyphAtlas& atlas) {
    const int px = GlyphAtlas::ClampPixelSize(size);
    m_glyphs.clear();
    m_lines.clear();
    for (char32_t c : m_codepoints) {
        if (c == U'\n' || c == U'\r') {
            // Line breaks get a null entry so that m_glyphs and m_codepoints share one index.
            m_glyphs.push_back(nullptr);
            continue;
        }
        const Glyph* g = atlas.Find(c == U'\t' ? U' ' : c, px);
        if (g == nullptr) return false;
        m_glyphs.push_back(g);
    }
    size_t begin = 0;
    float width = 0.0f;
    size_t lastSpace = SIZE_MAX;  // index of the last space on the current line
    float widthAtSpace = 0.0f;
    const size_t n = m_codepoints.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = m_codepoints[i];
        if (c == U'\n') {
            m_lines.push_back(Line{begin, i, width});
            begin = i + 1;
            width = 0.0f;
            lastSpace = SIZE_MAX;
            continue;
        }
        if (c == U'\r') continue;
        const float adv = m_glyphs[i]->advance;
        // A space never triggers a wrap, so trailing spaces may run past maxWidth. The test i >
        // begin leaves at least one character on every wrapped line, even one too wide for the
        // box.
        if (maxWidth > 0.0f && width + adv > maxWidth && i > begin && !IsSpace(c)) {
            const bool latin = c < 0x2E80;
            if (latin && lastSpace != SIZE_MAX && lastSpace > begin) {
                // Break at the space; the space itself is dropped.
                m_lines.push_back(Line{begin, lastSpace, widthAtSpace});
                begin = lastSpace + 1;
                width = 0.0f;
                for (size_t k = begin; k < i; ++k) {
                    if (m_glyphs[k] != nullptr) width += m_glyphs[k]->advance;
                }
            } else {
                m_lines.push_back(Line{begin, i, width});
                begin = i;
                width = 0.0f;
            }
            lastSpace = SIZE_MAX;
        }
        if (IsSpace(c)) {
            lastSpace = i;
            widthAtSpace = width;
        }
        width += adv;
    }
    m_lines.push_back(Line{begin, n, width});
    return true;
}

bool TextLayout::Layout(const UiText& text, GlyphAtlas& atlas, std::vector<GlyphQuad>& out) {
    m_codepoints.clear();
    DecodeUtf8(text.text, m_codepoints);
    if (m_codepoints.empty()) return true;
    const float boxWidth = text.max.x - text.min.x;
    // Nothing has been added to out yet, which keeps it unchanged on failure.
    if (!BreakLines(text.size, boxWidth, atlas)) return false;
    const int px = GlyphAtlas::ClampPixelSize(text.size);
    const FontMetrics m = atlas.GetFont().Metrics(static_cast<float>(px));
    const float lineHeight = std::ceil(m.LineHeight());
    const float textHeight = lineHeight * static_cast<float>(m_lines.size()) - m.lineGap;
    float top = text.min.y;
    if (text.verticalCenter) top = text.min.y + ((text.max.y - text.min.y) - textHeight) * 0.5f;
    for (size_t li = 0; li < m_lines.size(); ++li) {
        const Line& line = m_lines[li];
        float x = text.min.x;
        if (text.align == TextAlign::CENTER) x = text.min.x + (boxWidth - line.width) * 0.5f;
        if (text.align == TextAlign::RIGHT) x = text.max.x - line.width;
        x = std::round(x);
        const float baseline = std::round(top + m.ascent + lineHeight * static_cast<float>(li));
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = m_glyphs[i];
            if (g == nullptr) continue;
            // A glyph without area gets no quad but still moves x on.
            if (g->size.x > 0.0f && g->size.y > 0.0f) {
                GlyphQuad q;
                q.min = glm::vec2(x, baseline) + g->offset;
                q.max = q.min + g->size;
                q.uvMin = g->uvMin;
                q.uvMax = g->uvMax;
                out.push_back(q);
            }
            x += g->advance;
        }
    }
    return true;
}

glm::vec2 TextLayout::Measure(std::string_view text, float size, GlyphAtlas& atlas) {
    m_codepoints.clear();
    DecodeUtf8(text, m_codepoints);
    if (m_codepoints.empty()) return glm::vec2(0.0f);
    if (!BreakLines(size, 0.0f, atlas)) return glm::vec2(0.0f);
    const FontMetrics m = atlas.GetFont().Metrics(static_cast<float>(GlyphAtlas::ClampPixelSize(size)));
    float w = 0.0f;
    for (const Line& l : m_lines) w = std::max(w, l.width);
    return glm::vec2(w, std::ceil(m.LineHeight()) * static_cast<float>(m_lines.size()) - m.lineGap);
}

}  // namespace bt::render
