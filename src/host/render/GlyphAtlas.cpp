/*
 * Caches rasterised glyphs in one pixel buffer. A miss in Find draws into m_scratch, asks m_packer
 * for a place, copies the rows there and stores the texture coordinates; a hit skips all of that.
 * Clear resets packer, map and pixels together, because each describes the same layout.
 */
#include "host/render/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bt::render {

GlyphAtlas::GlyphAtlas(const Font& font, int width, int height)
    : m_font(font), m_packer(width, height, 1), m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {
    m_glyphs.reserve(1024);
}

int GlyphAtlas::ClampPixelSize(float size) {
    if (!(size == size)) return MIN_PIXEL_SIZE;  // NaN
    return std::clamp(static_cast<int>(std::lround(size)), MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
}

void GlyphAtlas::Clear() {
    m_packer.Clear();
    m_glyphs.clear();
    std::fill(m_pixels.begin(), m_pixels.end(), uint8_t{0});
    ++m_revision;
}

const Glyph* GlyphAtlas::Find(char32_t cp, int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    // The size is at most 200, so it fits in the low 16 bits: code point 65 at size 16 gives 65 *
    // 65536 + 16 = 4259856.
    const uint64_t key = (static_cast<uint64_t>(cp) << 16) | static_cast<uint64_t>(pixelSize);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return &it->second;
    m_font.Rasterize(cp, static_cast<float>(pixelSize), m_scratch);
    const auto place = m_packer.Insert(m_scratch.width, m_scratch.height);
    // Nothing is stored on failure, so the same request can succeed after Clear.
    if (!place) return nullptr;
    const int w = Width();
    for (int row = 0; row < m_scratch.height; ++row) {
        std::memcpy(&m_pixels[static_cast<size_t>(place->y + row) * static_cast<size_t>(w) + static_cast<size_t>(place->x)],
                    &m_scratch.pixels[static_cast<size_t>(row) * static_cast<size_t>(m_scratch.width)],
                    static_cast<size_t>(m_scratch.width));
    }
    Glyph g;
    const glm::vec2 texel(1.0f / static_cast<float>(Width()), 1.0f / static_cast<float>(Height()));
    g.uvMin = glm::vec2(place->x, place->y) * texel;
    g.uvMax = glm::vec2(place->x + place->width, place->y + place->height) * texel;
    g.offset = glm::vec2(m_scratch.offsetX, m_scratch.offsetY);
    g.size = glm::vec2(m_scratch.width, m_scratch.height);
    g.advance = m_scratch.advance;
    // A blank glyph is cached for its advance but changes no pixels, so it forces no upload.
    if (m_scratch.width > 0) ++m_revision;
    // Map nodes do not move on a rehash, so the pointer lasts until Clear.
    return &m_glyphs.emplace(key, g).first->second;
}

}  // namespace bt::render
