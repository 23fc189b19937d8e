#pragma once
// The glyph atlas: one coverage texture holding every glyph drawn lately,
// keyed by code point and pixel size. Glyphs are added on demand; when the
// atlas is full, Find returns null and the caller clears it and lays its
// text out again (only what is still drawn comes back).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "host/render/AtlasPacker.h"
#include "host/render/Font.h"

namespace bt::render {

struct Glyph {
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
    glm::vec2 offset{0.0f};  // from the pen on the baseline to the top-left corner
    glm::vec2 size{0.0f};    // pixels
    float advance = 0.0f;
};

class GlyphAtlas {
public:
    static constexpr int MIN_PIXEL_SIZE = 4;
    static constexpr int MAX_PIXEL_SIZE = 200;

    GlyphAtlas(const Font& font, int width = 1024, int height = 1024);

    // The glyph at a pixel size (clamped to the supported range); null when
    // the atlas has no room left for it.
    const Glyph* Find(char32_t cp, int pixelSize);
    void Clear();

    int Width() const { return m_packer.Width(); }
    int Height() const { return m_packer.Height(); }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    size_t GlyphCount() const { return m_glyphs.size(); }
    // Raised by every change of the pixels; the GPU copy is refreshed on it.
    uint64_t Revision() const { return m_revision; }
    const Font& GetFont() const { return m_font; }

    static int ClampPixelSize(float size);

private:
    const Font& m_font;
    AtlasPacker m_packer;
    std::vector<uint8_t> m_pixels;
    std::unordered_map<uint64_t, Glyph> m_glyphs;
    GlyphBitmap m_scratch;
    uint64_t m_revision = 1;
};

}  // namespace bt::render
