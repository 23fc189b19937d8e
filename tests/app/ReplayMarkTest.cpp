// The mark a recording window shows: drawn by the UI's own path (so it is
// laid out headless too), inside the safe area, gone when hidden.

#include <gtest/gtest.h>

#include "app/ReplayMark.h"
#include "host/TestEngine.h"
#include "host/input/Input.h"
#include "host/input/InputSystem.h"
#include "host/input/Screen.h"
#include "host/ui/UiComponents.h"
#include "host/ui/UiSystem.h"

namespace bt {
namespace {

TEST(ReplayMarkTest, ShowsARedRecMarkInsideTheSafeAreaWhileShown) {
    test::TestEngine e;
    Input input;
    InputSystem inputSystem{input};
    UiSystem ui{input};
    RegisterUiComponents();
    e->AddSystem(&inputSystem, SystemSlot::INPUT);
    e->AddSystem(&ui, SystemSlot::UI);
    // A notch on the right and a rounded top.
    Screen::Reset();
    Screen::SetSafeInsets(ScreenInsets{0.0f, 30.0f, 90.0f, 0.0f});

    ReplayMark mark(*e);
    mark.Show(true);
    e.Frames(1);
    ui.BuildDrawList();
    const UiDrawItem* dot = nullptr;
    const UiDrawItem* label = nullptr;
    for (const UiDrawItem& item : ui.DrawList().items) {
        if (item.kind == UiDrawItem::Kind::QUAD && item.quad.color.r > 0.5f && item.quad.color.g < 0.3f)
            dot = &item;
        if (item.kind == UiDrawItem::Kind::TEXT && item.text.text == "REC") label = &item;
    }
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(label, nullptr);
    // Draw lists have a top-left origin: the safe area is x < 1190, y > 30.
    for (const auto& [min, max] :
         {std::pair{dot->quad.min, dot->quad.max}, std::pair{label->text.min, label->text.max}}) {
        EXPECT_GE(min.y, 30.0f);
        EXPECT_LE(max.x, 1190.0f);
        EXPECT_GT(min.x, 1280.0f / 2) << "in the right half";
        EXPECT_LT(max.y, 720.0f / 2) << "in the top half";
    }

    mark.Show(false);
    e.Frames(1);
    ui.BuildDrawList();
    for (const UiDrawItem& item : ui.DrawList().items) {
        EXPECT_FALSE(item.kind == UiDrawItem::Kind::TEXT && item.text.text == "REC");
    }
    EXPECT_EQ(e.GetScene().Find(ReplayMark::OBJECT_NAME), nullptr);
    e->RemoveSystem(&ui);
    e->RemoveSystem(&inputSystem);
    Screen::Reset();
}

}  // namespace
}  // namespace bt
