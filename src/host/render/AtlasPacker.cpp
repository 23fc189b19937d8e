#include "host/render/AtlasPacker.h"

namespace bt::render {

AtlasPacker::AtlasPacker(int width, int height, int padding)
    : m_width(width), m_height(height), m_padding(padding) {
    m_shelves.reserve(64);
}

void AtlasPacker::Clear() {
    m_shelves.clear();
    m_nextShelfY = 0;
}

std::optional<AtlasRect> AtlasPacker::Insert(int width, int height) {
    if (width <= 0 || height <= 0) return AtlasRect{0, 0, 0, 0};
    const int w = width + m_padding;
    const int h = height + m_padding;
    if (w + m_padding > m_width || h + m_padding > m_height) return std::nullopt;
    // Best shelf: the least tall one that is tall enough. A shelf much taller
    // than the rectangle is used only when no new shelf can be opened.
    Shelf* best = nullptr;
    for (Shelf& s : m_shelves) {
        if (s.height >= h && s.cursorX + w + m_padding <= m_width && (best == nullptr || s.height < best->height)) {
            best = &s;
        }
    }
    const bool roomForShelf = m_nextShelfY + h + m_padding <= m_height;
    if (best != nullptr && best->height > h + h / 2 && roomForShelf) best = nullptr;
    if (best == nullptr) {
        if (m_nextShelfY + h + m_padding > m_height) return std::nullopt;
        m_shelves.push_back(Shelf{m_nextShelfY, h, 0});
        m_nextShelfY += h;
        best = &m_shelves.back();
    }
    AtlasRect r{best->cursorX + m_padding, best->y + m_padding, width, height};
    best->cursorX += w;
    return r;
}

}  // namespace bt::render
