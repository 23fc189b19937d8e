// Canvas scaling, safe area and rect-transform layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/ui/UiTestScene.h"

namespace bt {
namespace {

// Each edge gets its own non-fatal check, so one wrong rectangle reports every edge that is off,
// and the what text says which case it came from. The tolerance is an absolute thousandth of a
// pixel, enough for float rounding after scaling.
void ExpectRect(const ScreenRect& r, glm::vec2 min, glm::vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

TEST(CanvasScaleTest, FollowsWidthHeightOrABlendOfBoth) {
    struct Case {
        int w, h;
        float match;
        bool scaleWithScreen;
        float expected;
    };
    // The expected values follow from a 1280x720 reference. At 2560x720 the width ratio is 2 and
    // the height ratio 1, so an even blend gives sqrt(2), about 1.414, where an arithmetic mean
    // would give 1.5. At 640x1440 the ratios 0.5 and 2 cancel to exactly 1.
    const Case cases[] = {
        {1280, 720, 0.5f, true, 1.0f},
        {1920, 1080, 0.5f, true, 1.5f},
        {2560, 720, 0.0f, true, 2.0f},             // follows the width
        {2560, 720, 1.0f, true, 1.0f},             // follows the height
        {2560, 720, 0.5f, true, std::sqrt(2.0f)},  // geometric blend
        {640, 1440, 0.5f, true, std::sqrt(0.5f * 2.0f)},
        {1920, 1080, 0.5f, false, 1.0f},  // constant pixels
    };
    // The scene has to exist before the first SetSize, because its constructor resets Screen. Its
    // destructor resets Screen again, so the last size set here does not carry over into the next
    // test.
    test::UiTestScene s;
    auto* canvas = s.MakeCanvas("Canvas")->GetComponent<Canvas>();
    // One canvas serves all the rows, so each row sets every input it depends on. No frame runs
    // between the writes and ScaleFactor(), so the factor has to follow the current screen size
    // and fields at once.
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        canvas->scaleWithScreenSize = c.scaleWithScreen;
        EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
    }
}

// EXPAND keeps the whole reference on screen; turned with the orientation a
// 1280x720 reference keeps at least 720 units across a portrait screen.
TEST(CanvasScaleTest, ExpandFitsTheReferenceTurnedToTheScreen) {
    struct Case {
        int w, h;
        bool followOrientation;
        float expected;
    };
    // The scale is the smaller of the width and height ratios. For 2400x1080 these are 1.875 and
    // 1.5, giving 1.5; for 720x1280 against the landscape reference they are 0.5625 and about
    // 1.78, giving 0.5625. Turning the reference to 720x1280 makes both ratios 1.
    const Case cases[] = {
        {1280, 720, false, 1.0f},
        {2400, 1080, false, 1.5f},    // wider than the reference: the height decides
        {1024, 768, false, 0.8f},     // narrower: the width decides
        {720, 1280, false, 0.5625f},  // portrait, reference kept landscape
        {720, 1280, true, 1.0f},      // portrait, reference turned to 720x1280
        {1080, 2400, true, 1.5f},
        {2400, 1080, true, 1.5f},  // landscape: turning changes nothing
    };
    test::UiTestScene s;
    auto* canvas = s.MakeCanvas("Canvas")->GetComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::EXPAND;
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->followOrientation = c.followOrientation;
        const float scale = canvas->ScaleFactor();
        EXPECT_NEAR(scale, c.expected, 1e-5f) << c.w << "x" << c.h << " turned " << c.followOrientation;
        // The (possibly turned) reference fits inside the screen in units.
        const float shortSide = static_cast<float>(std::min(c.w, c.h)) / scale;
        const float longSide = static_cast<float>(std::max(c.w, c.h)) / scale;
        // Comparing short side with short side lets the same two checks serve portrait and
        // landscape. For 1080x2400 at 1.5 the screen is 720 by 1600 units: the short side fits
        // exactly and the long side has room to spare, hence the small allowance for rounding.
        if (c.followOrientation) {
            EXPECT_GE(shortSide, 720.0f - 1e-3f);
            EXPECT_GE(longSide, 1280.0f - 1e-3f);
        }
    }
    // The blend is untouched by the orientation rule when not asked for it.
    canvas->scaleMode = CanvasScaleMode::MATCH_WIDTH_OR_HEIGHT;
    canvas->followOrientation = false;
    // The ratios are 720/1280 = 0.5625 and 1280/720, about 1.78. Their product is 1, so the even
    // blend is 1 as well. The match value is not set here, so this relies on the canvas default.
    Screen::SetSize(720, 1280);
    EXPECT_NEAR(canvas->ScaleFactor(), 1.0f, 1e-5f);
}

TEST(RectTransformLayoutTest, AnchorsAndPivotsAtTwoScreenSizes) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        glm::vec2 min720, max720;    // 1280 x 720, scale 1
        glm::vec2 min1080, max1080;  // 1920 x 1080, scale 1.5
    };
    // Sizes are added to the span between the anchors, and the pivot is placed at the anchor plus
    // the position. For "stretched with insets" the width is 1280 - 40 = 1240 units around x =
    // 640, so 20 to 1260, and at scale 1.5 that becomes 30 to 1890 pixels. Y grows upwards.
    const Case cases[] = {
        {"bottom-left",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {100, 50},
         {10, 20},
         {110, 70},
         {15, 30},
         {165, 105}},
        {"top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {200, 100},
         {1070, 610},
         {1270, 710},
         {1605, 915},
         {1905, 1065}},
        {"centre",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {100, 100},
         {590, 310},
         {690, 410},
         {885, 465},
         {1035, 615}},
        {"stretched with insets",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-40, -20},
         {20, 10},
         {1260, 710},
         {30, 15},
         {1890, 1065}},
        {"bottom bar",
         {0, 0},
         {1, 0},
         {.5f, 0},
         {0, 5},
         {0, 60},
         {0, 5},
         {1280, 65},
         {0, 7.5f},
         {1920, 97.5f}},
        {"pivot at right edge",
         {.5f, .5f},
         {.5f, .5f},
         {1, 0},
         {0, 0},
         {100, 40},
         {540, 360},
         {640, 400},
         {810, 540},
         {960, 600}},
    };
    test::UiTestScene s;
    SceneObject* canvas = s.MakeCanvas("Canvas");
    std::vector<RectTransform*> rts;
    for (const Case& c : cases) {
        SceneObject* obj = s.MakeElement(canvas, c.name, c.position, c.size);
        auto* rt = obj->GetComponent<RectTransform>();
        // MakeElement gives both anchors the same point, so the stretched rows need them set
        // separately. The order of rts matches cases, which the index loops below depend on.
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rts.push_back(rt);
    }
    // A child in the top-left corner of the centred panel.
    SceneObject* child = s.MakeElement(canvas->GetTransform().Find("centre")->Owner(), "child", {5, -5},
                                       {20, 20}, {0, 1}, {0, 1});

    Screen::SetSize(1280, 720);
    for (size_t i = 0; i < rts.size(); ++i) {
        ExpectRect(rts[i]->WorldRect(), cases[i].min720, cases[i].max720,
                   std::string(cases[i].name) + " at 720");
    }
    // The panel's top-left corner is (590, 410). The offset (5, -5) puts the child's own top-left
    // pivot at (595, 405), and its 20 units extend right and down from there.
    ExpectRect(child->GetComponent<RectTransform>()->WorldRect(), {595, 385}, {615, 405}, "child at 720");

    // The same transforms are measured again without rebuilding them or running a frame, so
    // WorldRect() must not hold on to the rectangle of the earlier size.
    Screen::SetSize(1920, 1080);
    for (size_t i = 0; i < rts.size(); ++i) {
        ExpectRect(rts[i]->WorldRect(), cases[i].min1080, cases[i].max1080,
                   std::string(cases[i].name) + " at 1080");
    }
    ExpectRect(child->GetComponent<RectTransform>()->WorldRect(), {892.5f, 577.5f}, {922.5f, 607.5f},
               "child at 1080");
}

TEST(RectTransformLayoutTest, SafeAreaIsTheRootOfCanvasesThatUseIt) {
    test::UiTestScene s;
    Screen::SetSize(1280, 720);
    // The rectangle is in pixels from the bottom-left corner: it leaves out 40 on the left and
    // right, and 20 at the top.
    Screen::SetSafeArea(ScreenRect{{40, 0}, {1240, 700}});
    SceneObject* safe = s.MakeCanvas("Safe");
    SceneObject* full = s.MakeCanvas("Full");
    // Only this canvas opts out; the other one keeps the default, which is to use the safe area.
    full->GetComponent<Canvas>()->useSafeArea = false;
    for (SceneObject* c : {safe, full}) {
        // Zero position and size with anchors at both corners make the element exactly fill its
        // canvas root, so its rectangle shows which root was used, whatever the scale.
        auto* rt = s.MakeElement(c, "fill", {0, 0}, {0, 0})->GetComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
    }
    ExpectRect(safe->GetTransform().Find("fill")->Owner()->GetComponent<RectTransform>()->WorldRect(),
               {40, 0}, {1240, 700}, "safe");
    ExpectRect(full->GetTransform().Find("fill")->Owner()->GetComponent<RectTransform>()->WorldRect(), {0, 0},
               {1280, 720}, "full");
}

// Insets keep a notch's width when the window changes size; an explicit
// rectangle wins over them, clearing forgets both, and insets wider than the
// screen leave an empty area.
TEST(ScreenSafeAreaTest, InsetsFollowResizes) {
    test::UiTestScene s;
    Screen::SetSize(2400, 1080);
    // The order is left, top, right, bottom. With y growing upwards the bottom inset becomes min.y
    // = 40 and the top inset max.y = 1080 - 10 = 1070.
    Screen::SetSafeInsets(ScreenInsets{120, 10, 60, 40});
    ExpectRect(Screen::SafeArea(), {120, 40}, {2340, 1070}, "wide");
    // The insets stay on their sides and are not turned with the screen: the right edge is now
    // 1080 - 60 = 1020 and the top 2400 - 10 = 2390.
    Screen::SetSize(1080, 2400);
    ExpectRect(Screen::SafeArea(), {120, 40}, {1020, 2390}, "turned");
    SceneObject* canvas = s.MakeCanvas("Canvas");
    auto* rt = s.MakeElement(canvas, "fill", {0, 0}, {0, 0})->GetComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    ExpectRect(rt->WorldRect(), {120, 40}, {1020, 2390}, "canvas root");

    Screen::SetSafeArea(ScreenRect{{0, 0}, {500, 500}});
    ExpectRect(Screen::SafeArea(), {0, 0}, {500, 500}, "explicit");
    Screen::ClearSafeArea();
    ExpectRect(Screen::SafeArea(), {0, 0}, {1080, 2400}, "cleared");

    // Together the insets take 1400 of 1080 pixels. The exact comparison demands a width of zero,
    // not the -320 that plain subtraction would give.
    Screen::SetSafeInsets(ScreenInsets{700, 0, 700, 0});
    EXPECT_EQ(Screen::SafeArea().Width(), 0.0f);
    Screen::Reset();
    ExpectRect(Screen::SafeArea(), Screen::Full().min, Screen::Full().max, "reset");
}

TEST(ScreenSafeAreaTest, ParsesInsetsAsLeftTopRightBottom) {
    struct Case {
        const char* text;
        bool ok;
        ScreenInsets insets;
    };
    const Case cases[] = {
        {"120,0,60,40", true, {120, 0, 60, 40}},
        {"0.5,1,2,3", true, {0.5f, 1, 2, 3}},
        {"", false, {}},
        {"1,2,3", false, {}},      // too few
        {"1,2,3,4,5", false, {}},  // too many
        {"1,-2,3,4", false, {}},   // negative
        {"1,2,x,4", false, {}},
        {"1,2,3,4px", false, {}},
        {"nan,0,0,0", false, {}},
    };
    for (const Case& c : cases) {
        // The nines appear in no row, so any write by a failed parse shows up. In "1,2,x,4" two
        // numbers are valid before the bad one, and even those must not reach the output.
        ScreenInsets out{9, 9, 9, 9};
        EXPECT_EQ(Screen::ParseInsets(c.text, out), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(out, c.insets) << c.text;
        else
            EXPECT_EQ(out, (ScreenInsets{9, 9, 9, 9})) << c.text << " changed the output";
    }
    ScreenInsets out;
    EXPECT_FALSE(Screen::ParseInsets(nullptr, out));
}

TEST(RectTransformLayoutTest, SetScreenPositionPlacesThePivotInAScaledNestedTree) {
    test::UiTestScene s;
    Screen::SetSize(1920, 1080);
    SceneObject* canvas = s.MakeCanvas("Canvas");
    // The panel is anchored and pivoted at the canvas centre, so at scale 1.5 its offset of 100 by
    // 50 units becomes 150 by 75 pixels.
    SceneObject* panel = s.MakeElement(canvas, "panel", {100, 50}, {400, 300}, {0.5f, 0.5f}, {0.5f, 0.5f});
    auto* rt = s.MakeElement(panel, "knob", {0, 0}, {60, 60}, {0.25f, 0.75f}, {0.5f, 0.5f})
                   ->GetComponent<RectTransform>();
    rt->SetScreenPosition({300, 200});
    EXPECT_NEAR(rt->ScreenPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(rt->ScreenPosition().y, 200.0f, 1e-3f);
    // The panel's rect: centre (960 + 150, 540 + 75), 600 x 450 pixels; the
    // anchor point sits a quarter across and three quarters up.
    const glm::vec2 anchor(1110.0f - 300.0f + 0.25f * 600.0f, 615.0f - 225.0f + 0.75f * 450.0f);
    // Reading the position back could hide an error made the same way in both directions, so the
    // stored field is checked too. The anchor works out at (960, 727.5) pixels, giving an anchored
    // position of (300 - 960) / 1.5 = -440 across and about -351.67 up.
    EXPECT_NEAR(rt->anchoredPosition.x, (300.0f - anchor.x) / 1.5f, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition.y, (200.0f - anchor.y) / 1.5f, 1e-3f);
}

}  // namespace
}  // namespace bt
