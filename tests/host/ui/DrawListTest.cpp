// What the UI hands to the renderer.

#include <gtest/gtest.h>

#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/ScrollContent.h"
#include "host/ui/Text.h"
#include "host/ui/UiTestScene.h"

namespace bt {
namespace {

class DrawListTest : public ::testing::Test {
protected:
    // Position and size are in canvas units with y pointing up; the draw list flips them to
    // top-left pixels.
    Text* MakeText(SceneObject* parent, const char* name, std::string text, glm::vec2 pos, glm::vec2 size) {
        auto* t = s.MakeElement(parent, name, pos, size)->AddComponent<Text>();
        t->text = std::move(text);
        return t;
    }
    // Returns the UI's own list, which the next Build fills again in place. Results of several
    // calls are the same object, so each must be checked before the next Build.
    const UiDrawList& Build() {
        s.ui.BuildDrawList();
        return s.ui.DrawList();
    }
    test::UiTestScene s;
};

TEST_F(DrawListTest, FlipsToTopLeftPixelsScalesAndOrdersCanvases) {
    // This size gives scaled canvases a factor of 1.5, so the layout numbers below are the given
    // ones times 1.5.
    Screen::SetSize(1920, 1080);
    // Made before the canvas with the lower sort order, so the expected order can only come from
    // sortOrder.
    SceneObject* top = s.MakeCanvas("Top", 5);
    SceneObject* bottom = s.MakeCanvas("Bottom", 0);
    auto* img = s.MakeImage(top, "Icon", {10, 20}, {100, 50})->GetComponent<Image>();
    img->sprite = "WeaponSprites/pistol";
    img->color = {1, 0, 0, 1};
    // Above the full amount on purpose: it must arrive as 1.
    img->fillAmount = 1.5f;
    img->cornerRadius = 4.0f;
    MakeText(bottom, "Label", "再来一次", {0, 0}, {200, 40})->alignment = TextAlign::CENTER;

    const UiDrawList& list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.screenSize, glm::vec2(1920, 1080));
    const UiText& t = list.items[0].text;  // the lower canvas first
    EXPECT_EQ(list.items[0].kind, UiDrawItem::Kind::TEXT);
    EXPECT_EQ(t.text, "再来一次");
    EXPECT_FLOAT_EQ(t.size, 36.0f);
    EXPECT_EQ(t.align, TextAlign::CENTER);
    // The label's 200 by 40 box becomes 300 by 60. It rests on the bottom of the screen, so after
    // the flip it spans y from 1020 to 1080.
    EXPECT_EQ(t.min, glm::vec2(0, 1080 - 60));
    EXPECT_EQ(t.max, glm::vec2(300, 1080));
    const UiQuad& q = list.items[1].quad;
    EXPECT_EQ(list.items[1].kind, UiDrawItem::Kind::QUAD);
    // The icon's y range 20 to 70 scales to 30 to 105 from the bottom. Flipped, the upper edge
    // gives the smaller value: 1080 - 105 = 975, and the lower one 1080 - 30 = 1050.
    EXPECT_EQ(q.min, glm::vec2(15, 1080 - 105));
    EXPECT_EQ(q.max, glm::vec2(165, 1080 - 30));
    EXPECT_EQ(q.sprite, "WeaponSprites/pistol");
    EXPECT_EQ(q.color, glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(q.fillAmount, 1.0f);
    EXPECT_FLOAT_EQ(q.cornerRadius, 6.0f);
    EXPECT_FALSE(q.clipped);
}

TEST_F(DrawListTest, HiddenThingsAreLeftOutAndTintsAndPanelAlphaApply) {
    SceneObject* canvas = s.MakeCanvas("Canvas");
    s.MakeImage(canvas, "Inactive", {0, 0}, {10, 10})->SetActive(false);
    s.MakeImage(canvas, "Disabled", {0, 0}, {10, 10})->GetComponent<Image>()->SetEnabled(false);
    MakeText(canvas, "Empty", "", {0, 0}, {10, 10});
    SceneObject* closed = s.MakeImage(canvas, "ClosedPanel", {0, 0}, {10, 10});
    // A panel that was never opened counts as closed, and hides both its own image and the child
    // placed in it.
    closed->AddComponent<PanelAnimator>();
    s.MakeImage(closed, "InsideClosed", {0, 0}, {10, 10});
    SceneObject* open = s.MakeImage(canvas, "OpenPanel", {0, 0}, {10, 10});
    open->GetComponent<Image>()->color = {1, 1, 1, 0.8f};
    auto* panel = open->AddComponent<PanelAnimator>();
    panel->duration = 1.0f;
    panel->Open();
    // Half of the one-second duration, which leaves the panel partly open.
    panel->Advance(0.5f);
    auto* button = s.MakeImage(canvas, "Button", {0, 0}, {10, 10})->AddComponent<Button>();
    button->interactable = false;
    button->disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};

    const UiDrawList& list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    // The image's own alpha times the panel's. Taking the panel's value from Alpha() keeps the
    // test independent of the shape of the animation.
    EXPECT_NEAR(list.items[0].quad.color.a, 0.8f * panel->Alpha(), 1e-6f);
    EXPECT_GT(panel->Alpha(), 0.0f);
    EXPECT_LT(panel->Alpha(), 1.0f);
    // The panel slides in from below: drawn lower than its place.
    EXPECT_GT(list.items[0].quad.max.y, 720.0f);
    // A button that cannot be used shows its image in disabledColor.
    EXPECT_EQ(list.items[1].quad.color, glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(DrawListTest, BestFitShrinksTextWithThePluggedMeasurer) {
    SceneObject* canvas = s.MakeCanvas("Canvas");
    Text* t = MakeText(canvas, "Title", "选择选择", {0, 0}, {100, 40});
    t->fontSize = 40.0f;
    t->minFontSize = 10.0f;
    t->bestFit = true;
    // Fallback: four wide characters of 40 pixels in a 100-pixel box.
    EXPECT_FLOAT_EQ(Build().items[0].text.size, 25.0f);
    // The minimum wins over fitting: at 30 pixels the four characters need 120 pixels and overflow
    // the 100-pixel box.
    t->minFontSize = 30.0f;
    EXPECT_FLOAT_EQ(Build().items[0].text.size, 30.0f);

    // Ignores the text and reports ten times the font size as width, so a 100-pixel box fits
    // exactly size 10. The fallback would give 25, which shows which measurer was used.
    struct Wide : TextMeasurer {
        glm::vec2 Measure(std::string_view, float px) const override { return {px * 10.0f, px}; }
    } wide;
    s.ui.SetTextMeasurer(&wide);
    // Lowered first, as the minimum of 30 would otherwise hide the measured 10.
    t->minFontSize = 1.0f;
    EXPECT_FLOAT_EQ(Build().items[0].text.size, 10.0f);
    t->bestFit = false;
    EXPECT_FLOAT_EQ(Build().items[0].text.size, 40.0f);
    // Null brings the fallback back. `wide` is local and the scene outlives it, so it must be
    // unplugged before the test ends.
    s.ui.SetTextMeasurer(nullptr);
    // The fallback counts a Latin letter as half the font size: two letters at 20 pixels are 20
    // wide.
    EXPECT_FLOAT_EQ(s.ui.Measurer().Measure("ab", 20.0f).x, 20.0f);
}

TEST_F(DrawListTest, ScrollContentIsClippedToItsViewport) {
    SceneObject* canvas = s.MakeCanvas("Canvas");
    SceneObject* view = s.MakeImage(canvas, "View", {100, 100}, {200, 200});
    auto* scroll = view->AddComponent<ScrollContent>();
    SceneObject* content = s.MakeElement(view, "Content", {0, 0}, {200, 500}, {0, 1}, {0, 1});
    // The scroll component clips what hangs under the object it is told is its content.
    scroll->content = content->GetComponent<RectTransform>();
    s.MakeImage(content, "Row", {0, 0}, {200, 50});

    const UiDrawList& list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    // The view's own image is not clipped; only what lies in the content is.
    EXPECT_FALSE(list.items[0].quad.clipped);
    const UiQuad& row = list.items[1].quad;
    EXPECT_TRUE(row.clipped);
    // The viewport spans y from 100 to 300 upwards, which on the 720-pixel screen becomes 420 to
    // 620 downwards.
    EXPECT_EQ(row.clipMin, glm::vec2(100, 720 - 300));
    EXPECT_EQ(row.clipMax, glm::vec2(300, 720 - 100));
}

// The UI works out once what each component is; the layout must still follow
// the hierarchy as it changes: a widget moved to another canvas, a graphic
// added to it, a nested canvas made of one of its children, its rectangle
// removed.
TEST_F(DrawListTest, LayoutFollowsAHierarchyChangedAfterItWasFirstLaidOut) {
    Screen::SetSize(1920, 1080);  // the scaled canvas doubles as 1.5
    SceneObject* low = s.MakeCanvas("Low", 0);
    SceneObject* high = s.MakeCanvas("High", 5);
    // Without scaling this canvas has a factor of 1, so moving the icon here has to change its
    // size in pixels as well as its canvas.
    high->GetComponent<Canvas>()->scaleWithScreenSize = false;
    SceneObject* icon = s.MakeImage(low, "Icon", {10, 20}, {100, 50});
    SceneObject* badge = s.MakeImage(icon, "Badge", {0, 0}, {10, 10});
    auto* rt = icon->GetComponent<RectTransform>();

    ASSERT_EQ(Build().items.size(), 2u);
    EXPECT_EQ(Build().items[0].quad.min, glm::vec2(15, 1080 - 105));
    EXPECT_FLOAT_EQ(rt->CanvasScale(), 1.5f);

    // False keeps the local values, so the icon stays at {10, 20} and its rectangle is worked out
    // anew from the new canvas.
    icon->GetTransform().SetParent(&high->GetTransform(), false);
    const UiDrawList& moved = Build();
    ASSERT_EQ(moved.items.size(), 2u);
    EXPECT_EQ(moved.items[0].quad.min, glm::vec2(10, 1080 - 70));
    EXPECT_EQ(moved.items[0].quad.max, glm::vec2(110, 1080 - 20));
    EXPECT_FLOAT_EQ(rt->CanvasScale(), 1.0f);
    // RectOf answers in canvas space with y up, so the badge at the icon's corner gives {10, 20}
    // with no flip.
    EXPECT_EQ(RectTransform::RectOf(*badge).min, glm::vec2(10, 20));

    Text* label = icon->AddComponent<Text>();
    label->text = "新";
    const UiDrawList& labelled = Build();
    ASSERT_EQ(labelled.items.size(), 3u);
    // An object's text is drawn over its own image and under its children: icon, label, badge.
    EXPECT_EQ(labelled.items[1].kind, UiDrawItem::Kind::TEXT);
    EXPECT_EQ(labelled.items[1].text.min, labelled.items[0].quad.min);

    // A canvas of its own on the badge: the icon's layout leaves it out and
    // the badge is drawn by its canvas, below the higher one.
    Canvas* own = badge->AddComponent<Canvas>();
    // Lower than both other canvases, so the badge moves from the last item to the first.
    own->sortOrder = -1;
    const UiDrawList& nested = Build();
    ASSERT_EQ(nested.items.size(), 3u);
    EXPECT_EQ(nested.items[0].kind, UiDrawItem::Kind::QUAD);
    // As a canvas the badge fills the screen, and its 10 by 10 size no longer counts.
    EXPECT_EQ(nested.items[0].quad.min, glm::vec2(0, 0));
    EXPECT_EQ(nested.items[0].quad.max, glm::vec2(1920, 1080));
    EXPECT_EQ(nested.items[2].kind, UiDrawItem::Kind::TEXT);

    // Without its rectangle the icon fills its canvas.
    s.GetScene().DestroyImmediate(rt);
    const UiDrawList& bare = Build();
    ASSERT_EQ(bare.items.size(), 3u);
    EXPECT_EQ(bare.items[1].quad.min, glm::vec2(0, 0));
    EXPECT_EQ(bare.items[1].quad.max, glm::vec2(1920, 1080));
}

TEST_F(DrawListTest, RebuildingReusesTheListsStorage) {
    SceneObject* canvas = s.MakeCanvas("Canvas");
    // Both strings must be too long for the small-string buffer. A short one lives inside the item
    // itself, so its address would say nothing about heap storage being reused.
    MakeText(canvas, "Long", "a label long enough to live outside the small-string buffer", {0, 0}, {10, 10});
    s.MakeImage(canvas, "Icon", {0, 0}, {10, 10})->GetComponent<Image>()->sprite =
        "WeaponSprites/a sprite name long enough to need the heap";
    const UiDrawList& first = Build();
    // These addresses are only compared later, so a list that did reallocate would fail the test
    // without reading freed memory.
    const auto* items = first.items.data();
    const char* text = first.items[0].text.text.data();
    const char* sprite = first.items[1].quad.sprite.data();
    s.Frame();
    const UiDrawList& second = Build();
    EXPECT_EQ(second.items.data(), items);
    EXPECT_EQ(second.items[0].text.text.data(), text);
    EXPECT_EQ(second.items[1].quad.sprite.data(), sprite);
}

}  // namespace
}  // namespace bt
