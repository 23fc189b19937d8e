#pragma once
// Shelf packing of small rectangles (glyphs) into a fixed-size atlas. Rows
// ("shelves") are opened top to bottom; a rectangle goes on the first shelf
// tall enough with room left, else on a new shelf. When nothing fits the
// caller clears the atlas and packs again what it still needs.

#include <cstdint>
#include <optional>
#include <vector>

namespace bt::render {

struct AtlasRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class AtlasPacker {
public:
    // padding: empty pixels kept around every rectangle (against bleeding).
    AtlasPacker(int width, int height, int padding = 1);

    // The place of a width x height rectangle, or nullopt when it does not fit.
    std::optional<AtlasRect> Insert(int width, int height);
    void Clear();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Pixels of the atlas below the last shelf (for tests and the overlay).
    int UsedHeight() const { return m_nextShelfY; }

private:
    struct Shelf {
        int y;
        int height;
        int cursorX;
    };
    int m_width;
    int m_height;
    int m_padding;
    int m_nextShelfY = 0;
    std::vector<Shelf> m_shelves;
};

}  // namespace bt::render
