// The three on-screen controls: stick mathematics, dragging through the UI,
// multi-touch, single instances, and the keyboard, mouse and controller.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "enemies/StatePatternEnemy.h"
#include "host/Scene.h"
#include "host/ui/Button.h"
#include "host/ui/UiTestScene.h"
#include "player/JoystickFire.h"
#include "player/JoystickMove.h"
#include "player/JoystickRotate.h"

namespace bt {
namespace {

// The level's on-screen controls: a movement stick on the left, an aim stick
// on the right, a fire control above the aim stick. Each stick is a base
// image with a knob image child that carries the stick component.
class JoystickTest : public ::testing::Test {
protected:
    explicit JoystickTest(int width = 1920, int height = 1080) {
        Screen::SetSize(width, height);
        canvas = s.MakeCanvas("Controls");
        move = MakeStick<JoystickMove>("Move", {200, 200});
        rotate = MakeStick<JoystickRotate>("Rotate", {1000, 200});
        SceneObject* fireObj = s.MakeImage(canvas, "Fire", {1000, 450}, {120, 120});
        fire = fireObj->AddComponent<JoystickFire>();
        s.Frame();  // first frames: travel radius and rest positions
    }
    template <typename T>
    T* MakeStick(const char* name, glm::vec2 at) {
        SceneObject* base = s.MakeImage(canvas, std::string(name) + "Base", at, {200, 200});
        SceneObject* knob =
            s.MakeElement(base, std::string(name) + "Knob", {0, 0}, {80, 80}, {0.5f, 0.5f}, {0.5f, 0.5f});
        knob->AddComponent<Image>();
        return knob->AddComponent<T>();
    }
    static glm::vec2 Output(const JoystickMove* j) { return {j->H(), j->V()}; }

    test::UiTestScene s;
    SceneObject* canvas = nullptr;
    JoystickMove* move = nullptr;
    JoystickRotate* rotate = nullptr;
    JoystickFire* fire = nullptr;
};

TEST_F(JoystickTest, FirstFrameSetsTheTravelRadiusAndRestPosition) {
    EXPECT_FLOAT_EQ(move->_r, 160.0f);  // 90 x 1920 / 1080
    EXPECT_FLOAT_EQ(rotate->_r, 160.0f);
    // The knob's centre: base at 200 canvas units (300 px), 100 units in.
    EXPECT_EQ(move->centerPos, glm::vec2(450, 450));
    EXPECT_EQ(rotate->centerPos, glm::vec2(1650, 450));
    EXPECT_EQ(Output(move), glm::vec2(0, 0));
    EXPECT_FALSE(fire->Fire());
}

TEST_F(JoystickTest, SetHAndFClampsToTheTravelCircle) {
    struct Case {
        glm::vec2 offset;  // of pos from centerPos
        glm::vec2 hv;      // _h, _v
        glm::vec2 out;     // H, V
    };
    const float k = 90.0f / 160.0f;
    const Case cases[] = {
        {{80, 0}, {80, 0}, {45, 0}},
        {{0, -160}, {0, -160}, {0, -90}},  // exactly on the circle: kept
        {{300, 0}, {160, 0}, {90, 0}},
        {{-300, 400}, {-96, 128}, {-54, 72}},  // 3-4-5 direction, clamped to 160
        {{30, 40}, {30, 40}, {30 * k, 40 * k}},
        {{0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        move->SetHAndF(move->centerPos + c.offset);
        EXPECT_NEAR(move->_h, c.hv.x, 1e-3f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(move->_v, c.hv.y, 1e-3f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(move->H(), c.out.x, 1e-3f);
        EXPECT_NEAR(move->V(), c.out.y, 1e-3f);
        // The knob itself stands where the outputs say.
        const glm::vec2 knob = move->GetComponent<RectTransform>()->ScreenPosition();
        EXPECT_NEAR(knob.x, move->centerPos.x + c.hv.x, 1e-2f);
        EXPECT_NEAR(knob.y, move->centerPos.y + c.hv.y, 1e-2f);
    }
}

TEST_F(JoystickTest, DraggingTheKnobFollowsThePointerLessTwentyPixels) {
    const glm::vec2 c = move->centerPos;
    const float k = 90.0f / 160.0f;
    struct Case {
        glm::vec2 pointer;  // relative to centerPos
        glm::vec2 out;
    };
    const Case cases[] = {
        {{100, 20}, {45, 0}},          // the worked example
        {{320, 20}, {90, 0}},          // clamped
        {{20, 20}, {0, 0}},            // the offset cancels
        {{0, 0}, {-20 * k, -20 * k}},  // on the rest position: down-left
        {{-500, -500}, {-90 / std::sqrt(2.0f), -90 / std::sqrt(2.0f)}},
    };
    s.TouchDown(1, c);
    EXPECT_EQ(Output(move), glm::vec2(0, 0));  // a touch that does not move does nothing
    for (const Case& cs : cases) {
        s.TouchMove(1, c + cs.pointer + glm::vec2(0.5f, 0));  // start each drag step off the target
        s.TouchMove(1, c + cs.pointer);
        EXPECT_NEAR(move->H(), cs.out.x, 1e-3f) << cs.pointer.x << "," << cs.pointer.y;
        EXPECT_NEAR(move->V(), cs.out.y, 1e-3f) << cs.pointer.x << "," << cs.pointer.y;
    }
    s.TouchMove(1, c + glm::vec2(900, -700));
    EXPECT_NEAR(glm::length(Output(move)), 90.0f, 1e-3f);  // exactly R, in the drag's direction
    EXPECT_NEAR(move->H() / move->V(), (900.0f - 20.0f) / (-700.0f - 20.0f), 1e-4f);
    s.TouchUp(1, c + glm::vec2(900, -700));
    EXPECT_EQ(move->_h, 0.0f);
    EXPECT_EQ(move->_v, 0.0f);
    EXPECT_EQ(Output(move), glm::vec2(0, 0));
    const glm::vec2 knob = move->GetComponent<RectTransform>()->ScreenPosition();
    EXPECT_NEAR(knob.x, c.x, 1e-3f);
    EXPECT_NEAR(knob.y, c.y, 1e-3f);
    EXPECT_EQ(Output(rotate), glm::vec2(0, 0));  // the other stick never moved
}

// A change of the screen after the first frame: the window resized, F11, or
// a new safe area (a notch after a rotation).
struct LayoutChange {
    const char* what;
    int width, height;
    ScreenRect safeArea;  // empty: the whole screen
};

void PrintTo(const LayoutChange& c, std::ostream* os) { *os << c.what; }

class JoystickLayoutTest : public JoystickTest, public ::testing::WithParamInterface<LayoutChange> {};

TEST_P(JoystickLayoutTest, TheRestPointAndTravelRadiusFollowTheLayout) {
    const LayoutChange& c = GetParam();
    auto knobCentre = [](const JoystickMove* j) {
        const ScreenRect r = j->GetComponent<RectTransform>()->WorldRect();
        return (r.min + r.max) * 0.5f;
    };
    // The knob rests in the middle of its base, wherever the layout puts it.
    auto baseCentre = [](const JoystickMove* j) {
        const ScreenRect r = RectTransform::RectOf(*j->GetTransform().Parent()->Owner());
        return (r.min + r.max) * 0.5f;
    };
    const glm::vec2 before = move->centerPos;
    Screen::SetSize(c.width, c.height);
    if (c.safeArea.Width() > 0.0f) Screen::SetSafeArea(c.safeArea);
    s.Frame();
    const float radius = 90.0f * static_cast<float>(c.width) / static_cast<float>(c.height);
    for (const JoystickMove* j : {static_cast<const JoystickMove*>(move), static_cast<const JoystickMove*>(rotate)}) {
        EXPECT_FLOAT_EQ(j->_r, radius);
        EXPECT_NEAR(glm::distance(j->centerPos, baseCentre(j)), 0.0f, 1e-2f);
        EXPECT_NEAR(glm::distance(knobCentre(j), baseCentre(j)), 0.0f, 1e-2f);
    }
    ASSERT_GT(glm::distance(move->centerPos, before), 1.0f) << "the layout moved the stick";
    // A drag measures from the new rest point, and a release returns there.
    const glm::vec2 c0 = move->centerPos;
    s.TouchDown(1, c0);
    s.TouchMove(1, c0 + glm::vec2(60, 20));
    EXPECT_NEAR(move->H(), 40.0f * 90.0f / radius, 1e-3f);
    EXPECT_NEAR(move->V(), 0.0f, 1e-3f);
    s.TouchUp(1, c0 + glm::vec2(60, 20));
    EXPECT_EQ(Output(move), glm::vec2(0, 0));
    EXPECT_NEAR(glm::distance(knobCentre(move), baseCentre(move)), 0.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, JoystickLayoutTest,
    ::testing::Values(LayoutChange{"smaller window", 1280, 720, {}}, LayoutChange{"F11 to a wide screen", 2560, 1080, {}},
                      LayoutChange{"safe area", 1920, 1080, ScreenRect{{132, 0}, {1788, 1040}}}),
    [](const ::testing::TestParamInfo<LayoutChange>& i) { return std::to_string(i.index); });

class JoystickAspectTest : public ::testing::TestWithParam<std::tuple<int, int, float>> {};

TEST_P(JoystickAspectTest, TravelRadiusDependsOnlyOnTheAspectRatio) {
    const auto [w, h, radius] = GetParam();
    test::UiTestScene s;
    Screen::SetSize(w, h);
    SceneObject* canvas = s.MakeCanvas("Controls");
    auto* stick = s.MakeElement(canvas, "Knob", {100, 100}, {50, 50})->AddComponent<JoystickMove>();
    s.Frame();
    EXPECT_FLOAT_EQ(stick->_r, radius);
    // Full deflection always gives R, whatever the radius.
    stick->SetHAndF(stick->centerPos + glm::vec2(0, 10000));
    EXPECT_FLOAT_EQ(stick->V(), 90.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, JoystickAspectTest,
                         ::testing::Values(std::make_tuple(1920, 1080, 160.0f),
                                           std::make_tuple(3840, 2160, 160.0f),
                                           std::make_tuple(2000, 1000, 180.0f),
                                           std::make_tuple(1024, 768, 120.0f),
                                           std::make_tuple(800, 600, 120.0f)));

TEST_F(JoystickTest, TwoFingersOnTwoControlsAreIndependent) {
    const glm::vec2 firePos(1590, 765);  // inside the fire control: 1500..1680, 675..855
    // Finger 1 drags the movement stick, finger 2 holds fire.
    s.TouchDown(1, move->centerPos);
    s.TouchMove(1, move->centerPos + glm::vec2(120, 20));
    s.TouchDown(2, firePos);
    EXPECT_TRUE(fire->Fire());
    EXPECT_NEAR(move->H(), 100.0f * 90.0f / 160.0f, 1e-3f);

    s.TouchUp(2, firePos);  // lifting the fire finger leaves the stick held
    EXPECT_FALSE(fire->Fire());
    EXPECT_NEAR(move->H(), 100.0f * 90.0f / 160.0f, 1e-3f);
    s.TouchMove(1, move->centerPos + glm::vec2(20, 100));  // and it still follows
    EXPECT_NEAR(move->V(), 80.0f * 90.0f / 160.0f, 1e-3f);

    // The other way round: the stick's finger lifts, fire stays held.
    s.TouchDown(3, firePos);
    s.TouchUp(1, move->centerPos);
    EXPECT_TRUE(fire->Fire());
    EXPECT_EQ(Output(move), glm::vec2(0, 0));

    // Movement and aim sticks dragged at once, each by its own finger.
    s.TouchDown(4, move->centerPos);
    s.TouchDown(5, rotate->centerPos);
    s.input.InjectTouch(4, PointerPhase::MOVED, move->centerPos + glm::vec2(-80, 20));
    s.input.InjectTouch(5, PointerPhase::MOVED, rotate->centerPos + glm::vec2(20, 80));
    s.Frame();
    EXPECT_LT(move->H(), 0.0f);
    EXPECT_GT(rotate->V(), 0.0f);
    s.TouchUp(5, rotate->centerPos);
    EXPECT_EQ(Output(rotate), glm::vec2(0, 0));
    EXPECT_LT(move->H(), 0.0f);
    EXPECT_TRUE(fire->Fire());
}

TEST_F(JoystickTest, ASecondFingerOnADraggedKnobDoesNotTakeItOver) {
    s.TouchDown(1, move->centerPos);
    s.TouchMove(1, move->centerPos + glm::vec2(60, 20));
    const glm::vec2 held = Output(move);
    // The knob has moved under finger 2's touch point.
    const glm::vec2 onKnob = move->GetComponent<RectTransform>()->ScreenPosition();
    s.TouchDown(2, onKnob);
    s.TouchMove(2, onKnob + glm::vec2(-200, -200));
    EXPECT_EQ(Output(move), held);
    s.TouchUp(2, onKnob);
    EXPECT_EQ(Output(move), held);
    s.TouchUp(1, move->centerPos);
    EXPECT_EQ(Output(move), glm::vec2(0, 0));
}

TEST_F(JoystickTest, FireIsHeldOnlyBetweenDownAndUpOnTheControl) {
    s.TouchDown(1, rotate->centerPos);  // dragging the aim stick alone
    s.TouchMove(1, rotate->centerPos + glm::vec2(100, 100));
    EXPECT_FALSE(fire->Fire());
    s.TouchUp(1, rotate->centerPos);
    s.TouchDown(2, {1510, 685});
    EXPECT_TRUE(fire->Fire());
    s.TouchMove(2, {100, 100});  // sliding off the control keeps it held
    EXPECT_TRUE(fire->Fire());
    s.TouchUp(2, {100, 100});
    EXPECT_FALSE(fire->Fire());
}

TEST_F(JoystickTest, APatrolGuardInHearingRangeHearsTheFireControlHeld) {
    SceneObject* player = s.GetScene().CreateObject("Player");
    player->SetTag("Player");
    auto guardAt = [&](float z) {
        SceneObject* g = s.GetScene().CreateObject("Guard");
        g->GetTransform().SetPosition(glm::vec3(0, 0, z));
        auto* guard = g->AddComponent<StatePatternEnemy>();
        guard->hearingDistance = 8.0f;
        guard->serchingDuration = 10.0f;
        return guard;
    };
    StatePatternEnemy* near = guardAt(5.0f);
    StatePatternEnemy* far = guardAt(9.0f);
    s.Frame();
    s.Frame();
    ASSERT_EQ(near->currentState, near->patrolState.get());
    s.TouchDown(1, {1510, 685});  // runs a frame with the control held
    ASSERT_TRUE(fire->Fire());
    EXPECT_EQ(near->currentState, near->alertState.get());
    EXPECT_EQ(far->currentState, far->patrolState.get());
    s.TouchUp(1, {1510, 685});
}

TEST_F(JoystickTest, OnlyTheFirstOfEachKindIsTheInstance) {
    EXPECT_EQ(JoystickMove::instance.Get(), move);
    EXPECT_EQ(JoystickRotate::instance.Get(), rotate);
    EXPECT_EQ(JoystickFire::instance.Get(), fire);
    auto* move2 = MakeStick<JoystickMove>("Move2", {0, 0});
    auto* rotate2 = MakeStick<JoystickRotate>("Rotate2", {0, 0});
    auto* fire2 = s.MakeImage(canvas, "Fire2", {0, 0}, {10, 10})->AddComponent<JoystickFire>();
    Handle<JoystickMove> m2 = move2;
    Handle<JoystickRotate> r2 = rotate2;
    Handle<JoystickFire> f2 = fire2;
    s.Frame();
    EXPECT_FALSE(m2);
    EXPECT_FALSE(r2);
    EXPECT_FALSE(f2);
    EXPECT_EQ(JoystickMove::instance.Get(), move);
    EXPECT_EQ(JoystickRotate::instance.Get(), rotate);
    EXPECT_EQ(JoystickFire::instance.Get(), fire);
}

TEST(JoystickInstanceTest, TheAimStickNeverTakesTheMovementSticksPlace) {
    test::UiTestScene s;
    SceneObject* canvas = s.MakeCanvas("Controls");
    auto* rotate = s.MakeElement(canvas, "Aim", {0, 0}, {10, 10})->AddComponent<JoystickRotate>();
    EXPECT_EQ(JoystickRotate::instance.Get(), rotate);
    EXPECT_FALSE(JoystickMove::instance);
    auto* move = s.MakeElement(canvas, "Move", {0, 0}, {10, 10})->AddComponent<JoystickMove>();
    s.Frame();
    EXPECT_EQ(JoystickMove::instance.Get(), move);
    EXPECT_TRUE(rotate->IsAlive());
}

TEST_F(JoystickTest, KeyboardMovesTheStickAtFullDeflection) {
    s.input.InjectKey(Key::W, true);
    s.input.InjectKey(Key::D, true);
    s.Frame();
    EXPECT_NEAR(move->H(), 90.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(move->V(), 90.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(Output(rotate), glm::vec2(0, 0));
    s.input.InjectKey(Key::W, false);
    s.Frame();
    EXPECT_NEAR(move->H(), 90.0f, 1e-3f);
    EXPECT_NEAR(move->V(), 0.0f, 1e-3f);
    s.input.InjectKey(Key::D, false);
    s.Frame();
    EXPECT_EQ(Output(move), glm::vec2(0, 0));
}

TEST_F(JoystickTest, MouseAimsFromThePlayerAndItsButtonFiresOutsideTheUi) {
    int pauses = 0;
    s.ui.Mapper().SetPauseCallback([&] { ++pauses; });
    s.ui.Mapper().SetPlayerScreenPositionProvider(
        [] { return std::optional<glm::vec2>(glm::vec2(960, 540)); });
    s.input.InjectMouseMove({1500, 300});  // where the pointer rested when the window opened
    s.Frame();
    EXPECT_NEAR(rotate->H(), 0.0f, 1e-3f);  // a resting mouse does not aim
    EXPECT_NEAR(rotate->V(), 0.0f, 1e-3f);
    s.input.InjectMouseMove({960, 940});  // straight above the player
    s.Frame();
    EXPECT_NEAR(rotate->H(), 0.0f, 1e-3f);
    EXPECT_NEAR(rotate->V(), 90.0f, 1e-3f);
    EXPECT_FALSE(fire->Fire());

    s.input.InjectMouseButton(MouseButton::LEFT, true, {960, 940});
    s.Frame();
    EXPECT_TRUE(fire->Fire());
    s.input.InjectMouseButton(MouseButton::LEFT, false, {960, 940});
    s.Frame();
    EXPECT_FALSE(fire->Fire());

    // A press on a HUD button clicks it and does not fire.
    auto* button = s.MakeImage(canvas, "Weapon", {0, 600}, {100, 100})->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&](const OpArg&) { ++clicks; });
    s.input.InjectMouseMove({60, 960});
    s.input.InjectMouseButton(MouseButton::LEFT, true, {60, 960});
    s.Frame();
    EXPECT_FALSE(fire->Fire());
    s.input.InjectMouseButton(MouseButton::LEFT, false, {60, 960});
    s.Frame();
    EXPECT_EQ(clicks, 1);

    s.input.InjectKey(Key::ESCAPE, true);
    s.Frame();
    EXPECT_EQ(pauses, 1);
}

TEST_F(JoystickTest, ControllerSticksAndTriggerDriveTheControls) {
    s.input.InjectGamepadAdded(0);
    s.input.InjectGamepadAxis(0, GamepadAxis::LEFT_X, -1.0f);
    s.input.InjectGamepadAxis(0, GamepadAxis::RIGHT_Y, 0.6f);  // half way past the dead zone
    s.input.InjectGamepadAxis(0, GamepadAxis::TRIGGER_RIGHT, 1.0f);
    s.Frame();
    EXPECT_NEAR(move->H(), -90.0f, 1e-3f);
    EXPECT_NEAR(rotate->V(), 45.0f, 1e-3f);
    EXPECT_TRUE(fire->Fire());
    // A finger on the knob (pushed aside by the controller) takes over.
    s.TouchDown(1, move->GetComponent<RectTransform>()->ScreenPosition());
    s.TouchMove(1, move->centerPos + glm::vec2(100, 20));
    EXPECT_NEAR(move->H(), 45.0f, 1e-3f);
    s.TouchUp(1, move->centerPos);
    EXPECT_NEAR(move->H(), -90.0f, 1e-3f);  // the controller's stick is still pushed
    s.input.InjectGamepadAxis(0, GamepadAxis::LEFT_X, 0.0f);
    s.input.InjectGamepadAxis(0, GamepadAxis::RIGHT_Y, 0.0f);
    s.input.InjectGamepadAxis(0, GamepadAxis::TRIGGER_RIGHT, 0.0f);
    s.Frame();
    EXPECT_EQ(Output(move), glm::vec2(0, 0));
    EXPECT_EQ(Output(rotate), glm::vec2(0, 0));
    EXPECT_FALSE(fire->Fire());
}

}  // namespace
}  // namespace bt
