// The UI and the input system driven headless by the synthetic input source:
// named presses, the controls, and one seed giving one result.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/input/SyntheticInput.h"
#include "host/ui/Button.h"
#include "host/ui/IInputPollHandler.h"
#include "host/ui/TextMeasurer.h"
#include "host/ui/UiTestScene.h"

namespace bt {
namespace {

using test::UiTestScene;

// Reads the controls as a stick under a canvas does.
class ControlsProbe : public Component, public IInputPollHandler {
public:
    static void Reflect(Fields<ControlsProbe>&) {}
    DeviceControls last;
    int polls = 0;
    void OnInputPolled(const DeviceControls& c) override {
        last = c;
        ++polls;
    }
};

// Draws the gameplay stream every frame, as the horde does.
class GameplayDraws : public Component {
public:
    static void Reflect(Fields<GameplayDraws>&) {}
    uint64_t last = 0;
    void OnFrame() override { last = GetScene().GetEngine().Rng().NextU64(); }
};

// The UI test scene with the synthetic source as the input system's pump and
// the UI resolving its names, wired as the game composes them.
struct DrivenScene {
    UiTestScene s;
    SyntheticInput synthetic{s.input};
    SceneObject* canvas = nullptr;
    int frame = 0;  // frames run so far

    DrivenScene() {
        ComponentRegistry::Global().Register<ControlsProbe>("ControlsProbe");
        ComponentRegistry::Global().Register<GameplayDraws>("GameplayDraws");
        s.inputSystem.SetPump([this] { synthetic.Pump(); });
        synthetic.SetNameResolver([this](std::string_view name) { return s.ui.ScreenCenterOf(name); });
        canvas = s.MakeCanvas("Canvas");
    }
    Button* MakeButton(const char* name, glm::vec2 pos) {
        SceneObject* obj = s.MakeImage(canvas, name, pos, {200, 80});
        return obj->AddComponent<Button>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i, ++frame) s.Frame();
    }
};

TEST(SyntheticInputTest, PressByNameClicksTheNamedButtonInItsFrame) {
    DrivenScene d;
    std::vector<int> playFrames, quitFrames;
    d.MakeButton("Play", {100, 100})->onClick.AddListener([&](const OpArg&) { playFrames.push_back(d.frame); });
    Button* quit = d.MakeButton("Quit", {500, 100});
    quit->onClick.AddListener([&](const OpArg&) { quitFrames.push_back(d.frame); });
    // An inactive button is not on screen, so it cannot be pressed.
    SceneObject* hidden = d.s.MakeImage(d.canvas, "Hidden", {900, 100}, {100, 40});
    hidden->AddComponent<Button>()->onClick.AddListener([&](const OpArg&) { ADD_FAILURE() << "hidden"; });
    hidden->SetActive(false);

    d.synthetic.At(3).Press("Play");
    d.synthetic.At(5).Press("Quit").Press("Play");
    d.synthetic.At(6).Press("Hidden").Press("Nobody");
    d.Frames(8);
    EXPECT_EQ(playFrames, (std::vector<int>{3, 5}));
    EXPECT_EQ(quitFrames, (std::vector<int>{5}));
    EXPECT_EQ(d.synthetic.Unresolved(), (std::vector<std::string>{"Hidden", "Nobody"}));
    EXPECT_FALSE(d.synthetic.Pending());

    // A step for a frame that has passed lands on the next one.
    d.synthetic.At(2).Press("Quit");
    d.Frames(1);
    EXPECT_EQ(quitFrames, (std::vector<int>{5, 8}));
}

TEST(SyntheticInputTest, PointerStepsDragAndReleaseLikeAFinger) {
    DrivenScene d;
    int clicks = 0;
    d.MakeButton("Play", {100, 100})->onClick.AddListener([&](const OpArg&) { ++clicks; });
    // Down on the button, up away from it: no click. Down and up on it: one.
    d.synthetic.At(0).PointerDown({150, 120});
    d.synthetic.At(1).PointerMove({700, 500});
    d.synthetic.At(2).PointerUp({700, 500});
    d.synthetic.At(3).PointerDown({150, 120}, 1);
    d.synthetic.At(4).PointerUp({160, 130}, 1);
    d.Frames(3);
    EXPECT_EQ(clicks, 0);
    d.Frames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(d.s.input.Pointers().empty());
}

TEST(SyntheticInputTest, SticksAndFireReachThePollingControlsAsGiven) {
    DrivenScene d;
    SceneObject* stick = d.s.MakeElement(d.canvas, "Stick", {100, 100}, {100, 100});
    auto* probe = stick->AddComponent<ControlsProbe>();

    d.synthetic.Next()
        .Stick(ControlStick::MOVE, {0.3f, -0.4f})  // inside a controller's dead zone
        .Stick(ControlStick::AIM, {3.0f, 4.0f})    // longer than full deflection
        .Fire(true);
    d.Frames(1);
    ASSERT_GT(probe->polls, 0);
    EXPECT_EQ(probe->last.move, glm::vec2(0.3f, -0.4f));
    EXPECT_FLOAT_EQ(probe->last.aim.x, 0.6f);
    EXPECT_FLOAT_EQ(probe->last.aim.y, 0.8f);
    EXPECT_TRUE(probe->last.fire);

    d.Frames(5);  // values stay until set again
    EXPECT_EQ(probe->last.move, glm::vec2(0.3f, -0.4f));
    EXPECT_TRUE(probe->last.fire);

    // Zero hands the stick back to the devices.
    d.synthetic.Next().Stick(ControlStick::MOVE, {0.0f, 0.0f}).Fire(false).KeyDown(Key::W);
    d.Frames(1);
    EXPECT_EQ(probe->last.move, glm::vec2(0.0f, 1.0f));
    EXPECT_FALSE(probe->last.fire);
    d.synthetic.Next().KeyUp(Key::W);
    d.Frames(1);
    EXPECT_EQ(probe->last.move, glm::vec2(0.0f));
}

// One run: a button that reads the gameplay stream when pressed at a frame.
std::vector<std::pair<int, uint64_t>> PressRun(uint64_t pressFrame) {
    DrivenScene d;
    auto* draws = d.s.GetScene().CreateObject("Horde")->AddComponent<GameplayDraws>();
    std::vector<std::pair<int, uint64_t>> result;
    d.MakeButton("Roll", {100, 100})->onClick.AddListener([&](const OpArg&) {
        result.emplace_back(d.frame, d.s.e->Rng().NextU64() ^ draws->last);
    });
    d.synthetic.At(pressFrame).Press("Roll");
    d.Frames(40);
    result.emplace_back(d.frame, d.s.e->Rng().NextU64());
    return result;
}

TEST(SyntheticInputTest, TwoRunsOfOneSeedPressingAtTheSameFrameAgree) {
    const auto first = PressRun(20);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].first, 20);
    EXPECT_EQ(PressRun(20), first);
    // The press is part of the result: another frame gives another game.
    EXPECT_NE(PressRun(21), first);
}

TEST(SyntheticInputTest, TheFallbackMeasurerCountsATruncatedSequenceOnce) {
    // The renderer draws a truncated sequence as one replacement glyph; the
    // measurer the headless UI lays out with gives it one advance too.
    FixedAdvanceTextMeasurer m;
    EXPECT_FLOAT_EQ(m.Measure("\xE5\xBC", 10.0f).x, 5.0f);
    EXPECT_FLOAT_EQ(m.Measure("\xE5\xBC" "a", 10.0f).x, 10.0f);
    EXPECT_FLOAT_EQ(m.Measure("开a", 10.0f).x, 15.0f);
}

}  // namespace
}  // namespace bt
