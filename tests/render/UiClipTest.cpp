// Cutting UI quads to a scroll view's viewport.

#include <gtest/gtest.h>

#include "host/render/UiClip.h"

namespace bt::render {
namespace {

TEST(UiClipTest, AQuadKeepsThePartInsideTheClipAndItsTextureCoordinatesFollow) {
    const struct {
        const char* name;
        glm::vec2 clipMin, clipMax;
        bool visible;
        glm::vec2 min, max, uvMin, uvMax;
    } cases[] = {
        {"inside", {0, 0}, {200, 200}, true, {10, 20}, {110, 70}, {0, 0}, {1, 1}},
        {"bottom cut", {0, 0}, {200, 45}, true, {10, 20}, {110, 45}, {0, 0}, {1, 0.5f}},
        {"left and top cut", {60, 45}, {200, 200}, true, {60, 45}, {110, 70}, {0.5f, 0.5f}, {1, 1}},
        {"below the view", {0, 100}, {200, 200}, false, {}, {}, {}, {}},
        {"touching the edge only", {110, 0}, {200, 200}, false, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClippedQuad q{{10, 20}, {110, 70}, {0, 0}, {1, 1}};
        // Sharing an edge counts as hidden: the last row's clip starts at x 110, where the quad
        // ends.
        ASSERT_EQ(ClipQuad(q, c.clipMin, c.clipMax), c.visible);
        // A rejected quad's fields are not compared.
        if (!c.visible) continue;
        EXPECT_EQ(q.min, c.min);
        EXPECT_EQ(q.max, c.max);
        EXPECT_FLOAT_EQ(q.uvMin.x, c.uvMin.x);
        EXPECT_FLOAT_EQ(q.uvMin.y, c.uvMin.y);
        EXPECT_FLOAT_EQ(q.uvMax.x, c.uvMax.x);
        EXPECT_FLOAT_EQ(q.uvMax.y, c.uvMax.y);
    }
    // A glyph's atlas coordinates run over a small part of the atlas.
    ClippedQuad glyph{{0, 0}, {10, 20}, {0.25f, 0.5f}, {0.35f, 0.7f}};
    // Height is cut from 20 to 10, so uvMax.y lands halfway between 0.5 and 0.7.
    ASSERT_TRUE(ClipQuad(glyph, {0, 0}, {10, 10}));
    EXPECT_FLOAT_EQ(glyph.uvMax.y, 0.6f);
    EXPECT_FLOAT_EQ(glyph.uvMax.x, 0.35f);
}

}  // namespace
}  // namespace bt::render
