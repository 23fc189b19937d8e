// Shelf packing of glyph rectangles.

#include <gtest/gtest.h>

#include <vector>

#include "host/render/AtlasPacker.h"

namespace {

using bt::render::AtlasPacker;
using bt::render::AtlasRect;

// Both rectangles are widened by the gap they must keep. With pad 1, a rectangle ending at x = 5
// clashes with one starting at 5 but not with one starting at 6.
bool Overlap(const AtlasRect& a, const AtlasRect& b, int pad) {
    return a.x < b.x + b.width + pad && b.x < a.x + a.width + pad && a.y < b.y + b.height + pad &&
           b.y < a.y + a.height + pad;
}

// Fills the atlas with glyph-like sizes until it refuses one.
std::vector<AtlasRect> Fill(AtlasPacker& p, unsigned seed) {
    std::vector<AtlasRect> placed;
    unsigned s = seed;
    for (int i = 0; i < 10000; ++i) {
        // A fixed generator with wrapping unsigned arithmetic, so a seed gives the same sizes on
        // every run: widths 3 to 32 and heights 8 to 33.
        s = s * 1103515245u + 12345u;
        const int w = 3 + static_cast<int>((s >> 8) % 30);
        const int h = 8 + static_cast<int>((s >> 16) % 26);
        auto r = p.Insert(w, h);
        if (!r) break;
        EXPECT_EQ(r->width, w);
        EXPECT_EQ(r->height, h);
        placed.push_back(*r);
    }
    return placed;
}

TEST(AtlasPackerTest, PlacedRectanglesStayInsideAndNeverTouch) {
    AtlasPacker p(256, 256, 1);
    const auto placed = Fill(p, 7);
    ASSERT_GT(placed.size(), 50u);
    for (size_t i = 0; i < placed.size(); ++i) {
        const AtlasRect& r = placed[i];
        // The padding also applies at the atlas edge, on all four sides.
        EXPECT_GE(r.x, 1);
        EXPECT_GE(r.y, 1);
        EXPECT_LE(r.x + r.width + 1, 256);
        EXPECT_LE(r.y + r.height + 1, 256);
        for (size_t j = i + 1; j < placed.size(); ++j) {
            ASSERT_FALSE(Overlap(r, placed[j], 1)) << i << " and " << j;
        }
    }
}

TEST(AtlasPackerTest, FullAtlasRefusesUntilCleared) {
    AtlasPacker p(64, 64, 1);
    const auto first = Fill(p, 3);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(p.Insert(40, 40).has_value());
    EXPECT_FALSE(p.Insert(100, 4).has_value()) << "wider than the atlas";
    p.Clear();
    EXPECT_EQ(p.UsedHeight(), 0);
    // The same seed repeats the same sizes, so an equal count shows that Clear left no used space
    // behind.
    const auto again = Fill(p, 3);
    EXPECT_EQ(again.size(), first.size()) << "a cleared atlas packs the same as a new one";
}

TEST(AtlasPackerTest, UsesSpaceWellForOneGlyphSize) {
    // 20x24 glyphs with 1 px padding: 12 per shelf of 256, 10 shelves.
    AtlasPacker p(256, 256, 1);
    // Across, 1 + 12 * 21 = 253 fits in 256 and a thirteenth does not; down, 1 + 10 * 25 = 251
    // fits and an eleventh shelf does not.
    int n = 0;
    while (p.Insert(20, 24)) ++n;
    EXPECT_EQ(n, 12 * 10);
}

}  // namespace
