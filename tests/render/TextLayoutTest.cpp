// Text layout with the real CJK font: alignment, wrapping, the glyph atlas.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <glm/common.hpp>

#include "host/render/Font.h"
#include "host/render/GlyphAtlas.h"
#include "host/render/TextLayout.h"

namespace {

using namespace bt::render;

// Lays out text with a real font and checks the glyph quads and the atlas pixels behind them. The
// font is loaded once for the suite and shared through a static pointer, while each test gets a
// fresh atlas built on it; with no font, the tests are skipped. Layout appends quads to the
// caller's list and takes its glyphs from the atlas, which rasterises those it does not hold yet.
// Lo and Hi give the corners of the box around a list of quads, with y growing downwards.
class TextLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        // release() hands ownership to the raw static pointer, so TearDownTestSuite has to delete
        // it.
        s_font = Font::LoadDefault(&err).release();
        // Kept in a static because the skip message is written later, in each test's SetUp.
        if (s_font == nullptr) s_error = err;
    }
    static void TearDownTestSuite() {
        delete s_font;
        s_font = nullptr;
    }
    void SetUp() override {
        // The skip returns from SetUp before the font is dereferenced, and the test body does not
        // run, so no test meets a null atlas.
        if (s_font == nullptr) GTEST_SKIP() << "no CJK font installed: " << s_error;
        atlas = std::make_unique<GlyphAtlas>(*s_font, 512, 512);
    }
    static bt::UiText Text(std::string s, glm::vec2 min, glm::vec2 max, bt::TextAlign align, float size = 24.0f) {
        bt::UiText t;
        t.text = std::move(s);
        t.min = min;
        t.max = max;
        t.align = align;
        t.size = size;
        return t;
    }
    static glm::vec2 Lo(const std::vector<GlyphQuad>& q) {
        // An empty list would leave this huge start value as the result, so callers check the
        // number of quads first.
        glm::vec2 lo(1e9f);
        for (const auto& g : q) lo = glm::min(lo, g.min);
        return lo;
    }
    static glm::vec2 Hi(const std::vector<GlyphQuad>& q) {
        glm::vec2 hi(-1e9f);
        for (const auto& g : q) hi = glm::max(hi, g.max);
        return hi;
    }
    static Font* s_font;
    static std::string s_error;
    std::unique_ptr<GlyphAtlas> atlas;
    TextLayout layout;
};
Font* TextLayoutTest::s_font = nullptr;
std::string TextLayoutTest::s_error;

TEST_F(TextLayoutTest, TheDefaultFontCoversTheMenuTexts) {
    for (char32_t c : {U'开', U'始', U'游', U'戏', U'商', U'店', U'金', U'币', U'A', U'9'}) {
        EXPECT_TRUE(s_font->HasGlyph(c)) << static_cast<uint32_t>(c);
    }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheRunInItsBox) {
    const glm::vec2 min(100, 50), max(500, 100);
    std::vector<GlyphQuad> left, centre, right;
    ASSERT_TRUE(layout.Layout(Text("开始游戏", min, max, bt::TextAlign::LEFT), *atlas, left));
    ASSERT_TRUE(layout.Layout(Text("开始游戏", min, max, bt::TextAlign::CENTER), *atlas, centre));
    ASSERT_TRUE(layout.Layout(Text("开始游戏", min, max, bt::TextAlign::RIGHT), *atlas, right));
    ASSERT_EQ(left.size(), 4u);
    ASSERT_EQ(centre.size(), 4u);
    ASSERT_EQ(right.size(), 4u);
    const float width = Hi(left).x - Lo(left).x;
    // Four glyphs of 24 px would span 96 px; the factor 0.8 lowers the limit to 76.8, leaving room
    // for blank margins at the ends.
    EXPECT_GT(width, 4 * 24 * 0.8f);
    EXPECT_NEAR(Lo(left).x, min.x, 3.0f);
    EXPECT_NEAR(Hi(right).x, max.x, 3.0f);
    EXPECT_NEAR((Lo(centre).x + Hi(centre).x) * 0.5f, (min.x + max.x) * 0.5f, 3.0f);
    // Vertically centred: the glyphs sit around the box's middle line.
    EXPECT_NEAR((Lo(left).y + Hi(left).y) * 0.5f, 75.0f, 5.0f);
    // Only the horizontal place differs between the alignments.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(left[i].min.y, right[i].min.y);
        // Each glyph must shift by the same amount as the first, so alignment moves the run as a
        // whole and leaves its spacing alone.
        EXPECT_FLOAT_EQ(right[i].min.x - left[i].min.x, right[0].min.x - left[0].min.x);
    }
}

TEST_F(TextLayoutTest, WrapsChineseAnywhereAndLatinAtSpaces) {
    std::vector<GlyphQuad> cjk;
    // Ten characters of about 24 px in a 130 px box: at least two lines.
    ASSERT_TRUE(layout.Layout(Text("一二三四五六七八九十", {0, 0}, {130, 400}, bt::TextAlign::LEFT), *atlas, cjk));
    ASSERT_EQ(cjk.size(), 10u);
    // At about 24 px each, five characters take 120 px and a sixth would pass the 130 px edge; the
    // extra pixel is tolerance.
    EXPECT_LE(Hi(cjk).x, 131.0f);
    const auto middle = [](const GlyphQuad& g) { return (g.min.y + g.max.y) * 0.5f; };
    EXPECT_GT(middle(cjk.back()), middle(cjk.front()) + 20.0f);

    std::vector<GlyphQuad> latin;
    ASSERT_TRUE(layout.Layout(Text("aaaa bbbb", {0, 0}, {80, 400}, bt::TextAlign::LEFT), *atlas, latin));
    // Nine characters give eight quads because the space draws none, so indices 4 to 7 are the
    // 'b's.
    ASSERT_EQ(latin.size(), 8u);
    // The break falls at the space: all 'b's on the second line, starting at the left.
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(latin[i].min.y, latin[0].min.y);
    for (size_t i = 4; i < 8; ++i) EXPECT_GT(latin[i].min.y, latin[0].min.y + 10.0f);
    EXPECT_NEAR(latin[4].min.x, latin[0].min.x, 2.0f);
}

TEST_F(TextLayoutTest, NewlinesStartLines) {
    std::vector<GlyphQuad> q;
    ASSERT_TRUE(layout.Layout(Text("AB\nCD", {0, 0}, {0, 0}, bt::TextAlign::LEFT), *atlas, q));
    // The newline makes no quad either, so q[2] is the 'C'. The box has no size at all, and the
    // text must still be laid out.
    ASSERT_EQ(q.size(), 4u);
    EXPECT_GT(q[2].min.y, q[0].min.y + 20.0f);
    EXPECT_NEAR(q[2].min.x, q[0].min.x, 3.0f);
}

TEST_F(TextLayoutTest, GlyphsAreRasterisedOncePerSize) {
    std::vector<GlyphQuad> q;
    ASSERT_TRUE(layout.Layout(Text("金币金币", {0, 0}, {300, 40}, bt::TextAlign::LEFT), *atlas, q));
    // Four characters, but only two distinct ones.
    EXPECT_EQ(atlas->GlyphCount(), 2u);
    const uint64_t revision = atlas->Revision();
    ASSERT_TRUE(layout.Layout(Text("币金", {0, 0}, {300, 40}, bt::TextAlign::LEFT), *atlas, q));
    EXPECT_EQ(atlas->GlyphCount(), 2u);
    EXPECT_EQ(atlas->Revision(), revision) << "no new pixels for known glyphs";
    ASSERT_TRUE(layout.Layout(Text("金", {0, 0}, {300, 40}, bt::TextAlign::LEFT, 32.0f), *atlas, q));
    EXPECT_EQ(atlas->GlyphCount(), 3u) << "another size is another glyph";
}

TEST_F(TextLayoutTest, AFullAtlasFailsCleanlyAndWorksAfterClearing) {
    // 128x128 holds 16384 pixels, while seventeen squares of 48 px would take 39168.
    GlyphAtlas tiny(*s_font, 128, 128);
    std::vector<GlyphQuad> q;
    // Many distinct large glyphs cannot fit 128x128.
    const auto many = Text("一二三四五六七八九十百千万亿天地人", {0, 0}, {2000, 200}, bt::TextAlign::LEFT, 48.0f);
    // A quad already in the list shows that a failed layout leaves earlier content alone; the
    // later success then brings the size to 1 + 2 = 3.
    q.push_back(GlyphQuad{});
    EXPECT_FALSE(layout.Layout(many, tiny, q));
    EXPECT_EQ(q.size(), 1u) << "nothing appended on failure";
    tiny.Clear();
    EXPECT_EQ(tiny.GlyphCount(), 0u);
    EXPECT_TRUE(std::all_of(tiny.Pixels().begin(), tiny.Pixels().end(), [](uint8_t p) { return p == 0; }));
    EXPECT_TRUE(layout.Layout(Text("开始", {0, 0}, {200, 60}, bt::TextAlign::LEFT, 48.0f), tiny, q));
    EXPECT_EQ(q.size(), 3u);
}

TEST_F(TextLayoutTest, GlyphPixelsLandInTheirAtlasRectangle) {
    const Glyph* g = atlas->Find(U'国', 40);
    ASSERT_NE(g, nullptr);
    // The uv is a fraction of the atlas size, so scaling it gives pixels. Adding 0.5 rounds to the
    // nearest one, as the cast alone would turn 99.999 into 99.
    const int x0 = static_cast<int>(g->uvMin.x * atlas->Width() + 0.5f);
    const int y0 = static_cast<int>(g->uvMin.y * atlas->Height() + 0.5f);
    const int w = static_cast<int>(g->size.x), h = static_cast<int>(g->size.y);
    long inside = 0, outside = 0;
    for (int y = 0; y < atlas->Height(); ++y) {
        for (int x = 0; x < atlas->Width(); ++x) {
            const uint8_t p = atlas->Pixels()[static_cast<size_t>(y * atlas->Width() + x)];
            const bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            (in ? inside : outside) += p;
        }
    }
    // At least the ink of 40 fully covered pixels, so a blank or nearly blank glyph fails.
    EXPECT_GT(inside, 255 * 40);
    // This atlas is new and holds one glyph, so any ink elsewhere means pixels were written
    // outside the rectangle the glyph reports.
    EXPECT_EQ(outside, 0);
}

}  // namespace
