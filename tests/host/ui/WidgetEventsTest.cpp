// Pointer routing, buttons, toggles, sliders, scroll views, panels, the
// controller focus, and the checks on widget actions in data.

#include <gtest/gtest.h>

#include "host/Log.h"
#include "host/ui/Button.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/ScrollContent.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"
#include "host/ui/Toggle.h"
#include "host/ui/UiTestScene.h"

namespace bt {
namespace {

using test::UiProbe;

// Records every pointer event it hears, by kind and pointer.
class EventRecorder : public Component, public IPointerHandler {
public:
    static void Reflect(Fields<EventRecorder>&) {}
    // The default takes all four kinds. A test narrows the mask after adding the component, so
    // that the kinds left out go to another handler.
    uint32_t mask = DOWN | UP | CLICK | DRAG;
    std::vector<std::string> log;
    uint32_t HandledPointerEvents() const override { return mask; }
    void OnPointerDown(const PointerEventData& e) override { Rec("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Rec("up", e); }
    void OnPointerClick(const PointerEventData& e) override { Rec("click", e); }
    void OnBeginDrag(const PointerEventData& e) override { Rec("begin", e); }
    void OnDrag(const PointerEventData& e) override { Rec("drag", e); }
    void OnEndDrag(const PointerEventData& e) override { Rec("end", e); }

private:
    // Stores the kind alone and drops the position and pointer, so a log can be compared with a
    // plain list of names in order of arrival.
    void Rec(const char* what, const PointerEventData&) { log.emplace_back(what); }
};

// Builds an action with a single call, which names its target by object, component type and
// operation, as scene data does. An operation without a parameter, such as Count, leaves the
// argument empty. Further calls can be pushed onto the result's list.
UiAction CallOn(UiProbe* probe, const char* operation, OpArg argument = {}) {
    UiAction a;
    a.calls.push_back(OperationCall{probe->Owner(), "UiProbe", operation, std::move(argument)});
    return a;
}

// Shared scene for the tests: one canvas, and one probe whose object stands outside the canvas and
// records what widget actions call. Positions give a rect's lower left corner and y grows upwards,
// so a 100 by 40 button at (100, 100) covers x 100..200 and y 100..140.
class WidgetEventsTest : public ::testing::Test {
protected:
    WidgetEventsTest() {
        canvas = s.MakeCanvas("Canvas");
        probe = s.GetScene().CreateObject("Probe")->AddComponent<UiProbe>();
    }
    Button* MakeButton(SceneObject* parent, const char* name, glm::vec2 pos, glm::vec2 size = {100, 40}) {
        SceneObject* obj = s.MakeImage(parent, name, pos, size);
        auto* b = obj->AddComponent<Button>();
        // Buttons made here count on the same shared probe. A test that must tell two of them
        // apart gives one a new onClick afterwards.
        b->onClick = CallOn(probe, "Count");
        return b;
    }
    test::UiTestScene s;
    SceneObject* canvas = nullptr;
    UiProbe* probe = nullptr;
};

TEST_F(WidgetEventsTest, DisabledRaycasterLetsNoPointerEventThrough) {
    SceneObject* obj = s.MakeImage(canvas, "Target", {100, 100}, {100, 100});
    auto* rec = obj->AddComponent<EventRecorder>();
    MakeButton(canvas, "Button", {300, 100});
    canvas->GetComponent<GraphicRaycaster>()->SetEnabled(false);

    // Press, move and release stay inside the target's x and y 100..200, so nothing but the
    // disabled raycaster can keep the recorder's log empty.
    s.TouchDown(1, {150, 150});
    s.TouchMove(1, {190, 190});
    s.TouchUp(1, {150, 150});
    s.Tap({320, 120});
    s.input.InjectMouseButton(MouseButton::LEFT, true, {150, 150});
    s.input.InjectMouseButton(MouseButton::LEFT, false, {150, 150});
    s.Frame();
    EXPECT_TRUE(rec->log.empty());
    EXPECT_EQ(probe->count, 0);
    // The mouse was pressed over the target, yet the UI must not hold it: a press that was never
    // routed captures nothing.
    EXPECT_FALSE(s.ui.IsPointerCaptured(Input::MOUSE_POINTER_ID));

    // Switched back on, the same gestures arrive.
    canvas->GetComponent<GraphicRaycaster>()->SetEnabled(true);
    s.Tap({150, 150}, 2);
    s.Tap({320, 120});
    // A press and release without movement gives exactly these three, in this order. A begin here
    // would mean a still finger was taken for a drag.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_EQ(probe->count, 1);
}

TEST_F(WidgetEventsTest, CanvasWithoutRaycasterPassesPointersToTheCanvasBelow) {
    Button* below = MakeButton(canvas, "Below", {100, 100});
    SceneObject* top = s.MakeCanvas("Overlay", 10, false);
    // The cover spans the whole 1280 by 720 area and listens for all four kinds, so a pointer that
    // reached the overlay would show in its log.
    auto* blocker = s.MakeImage(top, "Cover", {0, 0}, {1280, 720})->AddComponent<EventRecorder>();
    s.Tap({120, 110});
    EXPECT_EQ(probe->count, 1);
    EXPECT_TRUE(blocker->log.empty());
    // With a raycaster the overlay covers the button.
    top->AddComponent<GraphicRaycaster>();
    s.Tap({120, 110});
    EXPECT_EQ(probe->count, 1);
    EXPECT_EQ(blocker->log.size(), 3u);
    (void)below;
}

TEST_F(WidgetEventsTest, TopMostGraphicWinsAndPlainImagesBlock) {
    // Back covers x 100..200 and Front x 150..250 at the same height, so x 170 lies in both and x
    // 120 in Back alone.
    auto* back = MakeButton(canvas, "Back", {100, 100});
    auto* front = MakeButton(canvas, "Front", {150, 100});  // later sibling: drawn on top
    UiProbe* frontProbe = s.GetScene().CreateObject("FrontProbe")->AddComponent<UiProbe>();
    front->onClick = CallOn(frontProbe, "Count");
    s.Tap({170, 120});  // where both overlap
    EXPECT_EQ(probe->count, 0);
    EXPECT_EQ(frontProbe->count, 1);
    s.Tap({120, 120});  // only the back one
    EXPECT_EQ(probe->count, 1);

    // A panel image over both, with no handler, takes the pointer itself.
    s.MakeImage(canvas, "Panel", {0, 0}, {400, 400});
    // The panel is a sibling of the buttons and not their parent. Events that find no handler on
    // it go up to the canvas, never sideways to what lies underneath, so both counts stay as they
    // were.
    s.Tap({120, 120});
    s.Tap({170, 120});
    EXPECT_EQ(probe->count, 1);
    EXPECT_EQ(frontProbe->count, 1);
    // Unless it is not a raycast target.
    canvas->GetTransform().Find("Panel")->Owner()->GetComponent<Image>()->raycastTarget = false;
    s.Tap({120, 120});
    EXPECT_EQ(probe->count, 2);
    (void)back;
}

TEST_F(WidgetEventsTest, EventsBubbleToTheNearestParentThatTakesThem) {
    SceneObject* parent = s.MakeImage(canvas, "Parent", {100, 100}, {200, 200});
    auto* downOnly = parent->AddComponent<EventRecorder>();
    downOnly->mask = IPointerHandler::DOWN | IPointerHandler::UP;
    // The child covers x and y 110..160 on screen, so the tap at (120, 120) hits it first. Down
    // and up pass on to the parent because the child's mask lacks them, while the click stays with
    // the child: the handler is looked up separately for each kind.
    SceneObject* child = s.MakeImage(parent, "Child", {10, 10}, {50, 50});
    auto* clickOnly = child->AddComponent<EventRecorder>();
    clickOnly->mask = IPointerHandler::CLICK;
    s.Tap({120, 120}, 4);
    EXPECT_EQ(downOnly->log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(clickOnly->log, (std::vector<std::string>{"click"}));
}

TEST_F(WidgetEventsTest, ButtonClickCallsItsNamedOperationOnce) {
    MakeButton(canvas, "Button", {100, 100});
    s.Tap({120, 120});
    EXPECT_EQ(probe->count, 1);
    // Press, hold over several frames, release: still one click.
    s.TouchDown(1, {120, 120});
    // The count is checked before the release too, which shows that the click comes with the
    // release and that holding does not repeat it.
    s.Frame(3);
    EXPECT_EQ(probe->count, 1);
    s.TouchUp(1, {121, 121});
    EXPECT_EQ(probe->count, 2);
    // Released outside the button: no click.
    s.TouchDown(1, {120, 120});
    s.TouchMove(1, {500, 500});
    s.TouchUp(1, {500, 500});
    EXPECT_EQ(probe->count, 2);
    // The mouse clicks like a finger.
    s.input.InjectMouseButton(MouseButton::LEFT, true, {130, 110});
    // The touch helpers take effect before they return, as the checks right after them show.
    // Injected mouse input needs a frame to be processed before its result can be checked.
    s.Frame();
    s.input.InjectMouseButton(MouseButton::LEFT, false, {130, 110});
    s.Frame();
    EXPECT_EQ(probe->count, 3);
}

TEST_F(WidgetEventsTest, NonInteractableButtonDoesNothing) {
    Button* b = MakeButton(canvas, "Button", {100, 100});
    b->interactable = false;
    // The action is tried in three ways: by pointer, by calling Press directly and by controller.
    // The interactable flag has to stop each of them.
    s.Tap({120, 120});
    b->Press();
    s.input.InjectGamepadAdded(7);
    s.input.InjectGamepadButton(7, GamepadButton::DPAD_DOWN, true);
    s.Frame();
    s.input.InjectGamepadButton(7, GamepadButton::A, true);
    s.Frame();
    EXPECT_EQ(probe->count, 0);
    EXPECT_EQ(s.ui.Focused(), nullptr);  // nothing to focus
    // A disabled button does nothing either.
    b->interactable = true;
    // Interactable is turned back on first, so that the disabled component alone accounts for the
    // missing click.
    b->SetEnabled(false);
    s.Tap({120, 120});
    EXPECT_EQ(probe->count, 0);
}

TEST_F(WidgetEventsTest, ButtonActionsPassTheirWrittenArgument) {
    Button* b = MakeButton(canvas, "Button", {100, 100});
    b->onClick = CallOn(probe, "TakeInt", OpArg{int32_t{3}});
    // A second call on the same action: one tap must run both, each with its own argument. The
    // non-ASCII text also checks that a string arrives unchanged.
    b->onClick.calls.push_back(
        OperationCall{probe->Owner(), "UiProbe", "TakeString", OpArg{std::string("选择")}});
    s.Tap({120, 120});
    EXPECT_EQ(probe->ints, (std::vector<int32_t>{3}));
    EXPECT_EQ(probe->strings, (std::vector<std::string>{"选择"}));
}

TEST_F(WidgetEventsTest, ToggleNotifiesOnlyWhenItsValueChanges) {
    auto* t = s.MakeImage(canvas, "Toggle", {100, 100}, {40, 40})->AddComponent<Toggle>();
    auto* check = s.MakeImage(t->Owner(), "Check", {0, 0}, {40, 40})->GetComponent<Image>();
    // With the check mark out of raycasts, a tap lands on the toggle's own image, whether the mark
    // is showing or not.
    check->raycastTarget = false;
    t->graphic = check;
    t->onValueChanged = CallOn(probe, "TakeBool");
    // Puts the toggle in a known off state without a call, so the next SetIsOn(false) is certain
    // to be no change.
    t->SetIsOnWithoutNotify(false);
    EXPECT_TRUE(probe->bools.empty());

    t->SetIsOn(false);  // already off
    EXPECT_TRUE(probe->bools.empty());
    t->SetIsOn(true);
    t->SetIsOn(true);  // already on
    EXPECT_EQ(probe->bools, (std::vector<bool>{true}));
    EXPECT_TRUE(check->Enabled());
    s.Tap({110, 110});  // a click flips it
    // Three SetIsOn calls and one tap leave two entries: turning on once, and the tap turning it
    // off. Setting the value it already has adds nothing.
    EXPECT_EQ(probe->bools, (std::vector<bool>{true, false}));
    EXPECT_FALSE(t->IsOn());
    EXPECT_FALSE(check->Enabled());
    t->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(t->IsOn());
    EXPECT_EQ(probe->bools.size(), 2u);
}

TEST_F(WidgetEventsTest, ToggleGroupKeepsOneOn) {
    auto* group = s.GetScene().CreateObject("Group")->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<UiProbe*> probes;
    for (int i = 0; i < 3; ++i) {
        // The toggles start at x 100, 200 and 300 and are 40 wide, so taps at x 110 and 310 hit
        // the first and the last.
        SceneObject* obj = s.MakeImage(canvas, "T" + std::to_string(i), {100.0f + 100.0f * i, 100}, {40, 40});
        auto* t = obj->AddComponent<Toggle>();
        probes.push_back(s.GetScene().CreateObject("P")->AddComponent<UiProbe>());
        t->onValueChanged = CallOn(probes.back(), "TakeBool");
        // The link is made in both directions, from toggle to group and from group to toggle,
        // before any toggle is switched on.
        t->group = group;
        group->Add(t);
        toggles.push_back(t);
    }
    s.Tap({110, 110});
    s.Tap({310, 110});
    // The first toggle hears false although nobody tapped it again: turning on the last one
    // switches it off through its normal notification. The middle one was never on and hears
    // nothing.
    EXPECT_EQ(probes[0]->bools, (std::vector<bool>{true, false}));
    EXPECT_TRUE(probes[1]->bools.empty());
    EXPECT_EQ(probes[2]->bools, (std::vector<bool>{true}));
    // The one that is on cannot be clicked off without allowSwitchOff.
    s.Tap({310, 110});
    EXPECT_TRUE(toggles[2]->IsOn());
    // A refused click must not notify either, so the list keeps its single entry.
    EXPECT_EQ(probes[2]->bools.size(), 1u);
    group->allowSwitchOff = true;
    s.Tap({310, 110});
    EXPECT_FALSE(toggles[2]->IsOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetEventsTest, SliderClampsDragsAndNotifiesChangesOnly) {
    SceneObject* obj = s.MakeImage(canvas, "Slider", {100, 100}, {200, 20});
    auto* sl = obj->AddComponent<Slider>();
    sl->minValue = 0.0f;
    sl->maxValue = 10.0f;
    sl->onValueChanged = CallOn(probe, "TakeFloat");
    auto* fill = s.MakeImage(obj, "Fill", {0, 0}, {0, 0})->GetComponent<RectTransform>();
    // The right anchor starts at 0, an empty bar. The slider moves anchorMax.x to the share of the
    // range reached, so 0.25 means a quarter full.
    fill->anchorMax = {0, 1};
    sl->fillRect = fill;

    sl->SetValue(15.0f);
    EXPECT_EQ(sl->Value(), 10.0f);
    sl->SetValue(12.0f);  // clamps to the value it already has
    sl->SetValue(-3.0f);
    EXPECT_EQ(sl->Value(), 0.0f);
    // 15 clamps to 10 and notifies, 12 clamps to 10 again and stays silent, and -3 clamps to 0 and
    // notifies: three calls, two entries.
    EXPECT_EQ(probe->floats, (std::vector<float>{10.0f, 0.0f}));

    // Pressing a quarter along sets 2.5; dragging follows; past the end clamps.
    s.TouchDown(1, {150, 110});
    EXPECT_FLOAT_EQ(sl->Value(), 2.5f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    s.TouchMove(1, {250, 115});
    // The slider spans x 100..300, so x 250 is (250 - 100) / 200 = 0.75 of the way, or 7.5 in a
    // range of 0 to 10.
    EXPECT_FLOAT_EQ(sl->Value(), 7.5f);
    s.TouchMove(1, {900, 115});
    EXPECT_FLOAT_EQ(sl->Value(), 10.0f);
    // The finger is now left of the slider, but a drag that began on it keeps driving it, so the
    // value goes to the minimum.
    s.TouchMove(1, {20, 115});
    EXPECT_FLOAT_EQ(sl->Value(), 0.0f);
    s.TouchUp(1, {20, 115});
    // The release adds no entry, because it leaves the value at 0.
    EXPECT_EQ(probe->floats, (std::vector<float>{10.0f, 0.0f, 2.5f, 7.5f, 10.0f, 0.0f}));

    sl->wholeNumbers = true;
    sl->SetValue(3.4f);
    EXPECT_EQ(sl->Value(), 3.0f);
    // A range written backwards still clamps inside it.
    sl->minValue = 5.0f;
    // With the minimum at 5 and the maximum at 1 the usable range is 1 to 5, so 9 becomes 5.
    sl->maxValue = 1.0f;
    sl->SetValue(9.0f);
    EXPECT_EQ(sl->Value(), 5.0f);
    sl->interactable = false;
    s.TouchDown(2, {290, 110});
    EXPECT_EQ(sl->Value(), 5.0f);
}

// Adds a 200 by 200 viewport at (100, 100) with content 500 high, so the scroll offset can run
// from 0 to 500 - 200 = 300.
class ScrollContentTest : public WidgetEventsTest {
protected:
    ScrollContentTest() {
        SceneObject* view = s.MakeImage(canvas, "View", {100, 100}, {200, 200});
        scroll = view->AddComponent<ScrollContent>();
        // Content 500 high, hanging from the viewport's top edge.
        SceneObject* c = s.MakeElement(view, "Content", {0, 0}, {0, 500}, {0, 1}, {0, 1});
        content = c->GetComponent<RectTransform>();
        // Anchoring the right edge to the viewport's makes the content as wide as the view, since
        // its own width is given as 0.
        content->anchorMax = {1, 1};
        scroll->content = content;
        item = MakeButton(c, "Item", {10, -60}, {100, 40});
        // Both anchors go to the content's top left corner, so the item's (10, -60) is measured
        // from there. With the top edge at y 300 the item covers y 240..280 and moves along with
        // the content.
        item->GetComponent<RectTransform>()->anchorMin =
            item->GetComponent<RectTransform>()->anchorMax = {0, 1};
    }
    ScrollContent* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
};

TEST_F(ScrollContentTest, DragsWithTheFingerAndClampsAtBothEnds) {
    s.TouchDown(1, {150, 150});
    s.TouchMove(1, {150, 250});  // finger up 100: content up 100
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 100.0f);
    s.TouchMove(1, {150, 900});  // far: stops with the bottom showing
    // The finger has moved 750 from where it started, but the offset stops at 300, the 500 of
    // content less the 200 of viewport.
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 300.0f);
    s.TouchMove(1, {150, -900});
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 0.0f);
    s.TouchUp(1, {150, -900});
    EXPECT_EQ(scroll->ScrollOffset().x, 0.0f);  // not horizontal

    // A shorter content rests at the top, whatever was done to it.
    content->sizeDelta.y = 120.0f;
    // Pushes the content out of place directly, bypassing the scroll code. The next frame puts it
    // back, because 120 of content in a 200 high view leaves nothing to scroll.
    content->anchoredPosition.y = -50.0f;
    s.Frame();
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 0.0f);
}

TEST_F(ScrollContentTest, ADragThatStartsOnAButtonScrollsInsteadOfClicking) {
    const glm::vec2 onItem(130, 260);  // the item: x 110..210, y 240..280
    ASSERT_EQ(s.ui.Raycast(onItem), item->Owner());
    s.TouchDown(1, onItem);
    s.TouchMove(1, onItem + glm::vec2(0, 30));
    // The finger comes up exactly where it went down, over the item. Position alone would make
    // this a click; that a drag took place in between is what prevents it.
    s.TouchUp(1, onItem);
    EXPECT_EQ(probe->count, 0);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 0.0f);  // dragged up 30 and back down
    s.Tap(onItem);
    EXPECT_EQ(probe->count, 1);
}

TEST_F(ScrollContentTest, WheelScrollsTheViewUnderTheMouseAndClipsWhatIsOutside) {
    // The mouse is moved first because the wheel acts on the view under it, and (150, 150) lies
    // inside this one.
    s.input.InjectMouseMove({150, 150});
    s.input.InjectMouseWheel(-2.0f);  // towards the user: further down the list
    s.Frame();
    // Two wheel steps of 40 each. They carry the item from y 240..280 to y 320..360, beyond the
    // viewport's top edge at 300.
    EXPECT_FLOAT_EQ(scroll->ScrollOffset().y, 80.0f);
    // The item is now above the viewport: clipped, it cannot be hit.
    EXPECT_EQ(s.ui.Raycast({130, 340}), nullptr);
    s.Tap({130, 340});
    EXPECT_EQ(probe->count, 0);
}

TEST_F(WidgetEventsTest, PanelPlaysOnRealTimeAndTakesPointersOnlyWhileOpen) {
    SceneObject* panelObj = s.MakeImage(canvas, "Panel", {0, 0}, {400, 400});
    auto* panel = panelObj->AddComponent<PanelAnimator>();
    panel->duration = 0.5f;
    panel->onClosed = CallOn(probe, "TakeString", OpArg{std::string("closed")});
    MakeButton(panelObj, "Button", {100, 100});
    // Game time stands still from here on, so every step of the animation below has to come from
    // real time.
    s.e->Time().SetTimeScale(GameTime::PAUSED_SCALE);  // menus work while paused

    s.Frame();
    EXPECT_FALSE(panel->Visible());
    s.Tap({120, 120});
    EXPECT_EQ(probe->count, 0);

    panel->SetBool("Open_b", true);
    s.Frame(15);  // a quarter second
    EXPECT_TRUE(panel->IsPlaying());
    EXPECT_GT(panel->Alpha(), 0.0f);
    EXPECT_LT(panel->Alpha(), 1.0f);
    // Fifteen frames make a quarter second, so 31 in all are just past the half second duration,
    // with one frame to spare.
    s.Frame(16);
    EXPECT_FALSE(panel->IsPlaying());
    EXPECT_FLOAT_EQ(panel->Alpha(), 1.0f);
    EXPECT_EQ(panel->Offset(), glm::vec2(0.0f));
    s.Tap({120, 120});
    EXPECT_EQ(probe->count, 1);

    panel->SetTrigger("Close_t");
    s.Frame();
    s.Tap({120, 120});  // playing out: no more clicks
    EXPECT_EQ(probe->count, 1);
    // Forty frames outlast the half second of closing. The action must have run once by then and
    // not again on the frames after it.
    s.Frame(40);
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(probe->strings, (std::vector<std::string>{"closed"}));

    LogCapture log;
    // An unknown name is reported with one log line and leaves the panel's state alone.
    panel->SetTrigger("NoSuchTrigger");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(panel->IsPlaying());

    // Opened and played out before it moved at all: it still reports closed.
    panel->SetBool("Open_b", true);
    panel->SetTrigger("Close_t");
    // Both requests arrive before a frame has run, so there is no movement to play back and one
    // frame is enough. Without the report, whatever waits for onClosed would never continue.
    s.Frame();
    EXPECT_EQ(probe->strings, (std::vector<std::string>{"closed", "closed"}));
}

TEST_F(WidgetEventsTest, ControllerMovesTheFocusAndSubmits) {
    Button* left = MakeButton(canvas, "Left", {100, 300});
    Button* right = MakeButton(canvas, "Right", {400, 300});
    Button* below = MakeButton(canvas, "Below", {400, 100});
    UiProbe* rightProbe = s.GetScene().CreateObject("RP")->AddComponent<UiProbe>();
    right->onClick = CallOn(rightProbe, "Count");
    s.input.InjectGamepadAdded(3);
    // A full press takes two frames, one held and one released. Without the release, a second
    // press of the same button would not be a new press.
    auto press = [&](GamepadButton b) {
        s.input.InjectGamepadButton(3, b, true);
        s.Frame();
        s.input.InjectGamepadButton(3, b, false);
        s.Frame();
    };
    press(GamepadButton::DPAD_RIGHT);  // the first press shows the focus top-left
    EXPECT_EQ(s.ui.Focused(), left);
    EXPECT_TRUE(left->IsFocused());
    press(GamepadButton::DPAD_RIGHT);
    EXPECT_EQ(s.ui.Focused(), right);
    EXPECT_FALSE(left->IsFocused());
    press(GamepadButton::DPAD_RIGHT);  // nothing further right
    EXPECT_EQ(s.ui.Focused(), right);
    press(GamepadButton::A);
    EXPECT_EQ(rightProbe->count, 1);
    // Left and Below count on the shared probe, so a zero here shows that A reached the focused
    // button and no other.
    EXPECT_EQ(probe->count, 0);
    press(GamepadButton::DPAD_DOWN);
    EXPECT_EQ(s.ui.Focused(), below);
    press(GamepadButton::A);
    EXPECT_EQ(probe->count, 1);
    // A touch takes over: the focus and its highlight go away.
    s.Tap({1000, 600});
    EXPECT_EQ(s.ui.Focused(), nullptr);
    EXPECT_FALSE(below->IsFocused());
}

TEST(UiActionDataTest, LoadingRejectsActionsThatCannotBeCalled) {
    test::UiTestScene s;
    // Pastes the action's text in as the value of onClick. Menu carries the probe and Canvas does
    // not, which the wrong-target case relies on. The text must be valid JSON, or parse throws
    // before the loader sees it.
    auto scene = [](const std::string& action) {
        return nlohmann::json::parse(R"([{"name": "Menu", "components": [{"type": "UiProbe"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
             "children": [{"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image"},
                {"type": "Button", "fields": {"onClick": )" +
                                     action + "}}]}]}]");
    };
    struct Case {
        const char* action;
        const char* mentions;  // empty: loads
    };
    // The first two cases load and show that an action may be written as a single object or as a
    // list of calls. The others each break one thing and expect an error that mentions it.
    const Case cases[] = {
        {R"({"target": {"ref": "Menu"}, "component": "UiProbe", "operation": "Count"})", ""},
        {R"([{"target": {"ref": "Menu"}, "component": "UiProbe", "operation": "TakeInt", "argument": 2}])",
         ""},
        {R"({"target": {"ref": "Menu"}, "component": "NoSuchType", "operation": "Count"})",
         "unknown component type"},
        {R"({"target": {"ref": "Menu"}, "component": "UiProbe", "operation": "Fly"})", "no operation 'Fly'"},
        {R"({"target": {"ref": "Canvas"}, "component": "UiProbe", "operation": "Count"})",
         "has no 'UiProbe'"},
        {R"({"target": {"ref": "Nowhere"}, "component": "UiProbe", "operation": "Count"})",
         "no object at path"},
        {R"({"target": {"ref": "Menu"}, "component": "UiProbe"})", "needs"},
        {R"({"target": {"ref": "Menu"}, "component": "UiProbe", "operation": "Count", "extra": 1})",
         "unknown key"},
        {R"({"target": {"ref": "Menu"}, "component": "UiProbe", "operation": "TakeInt", "argument": [1]})",
         "argument"},
    };
    for (const Case& c : cases) {
        // Returns the error text, empty on success. The cases share one scene, so what loads stays
        // there for the checks after the loop.
        const std::string err = s.GetScene().BuildFromJson(scene(c.action), "menu.json");
        if (c.mentions[0] == '\0') {
            EXPECT_EQ(err, "") << c.action;
        } else {
            EXPECT_NE(err.find(c.mentions), std::string::npos) << c.action << " -> " << err;
            // Naming the field as well lets whoever wrote the data find the faulty entry.
            EXPECT_NE(err.find("field 'onClick'"), std::string::npos) << err;
        }
    }
    // The two good scenes are live: one tap calls both buttons' actions.
    s.Frame();
    std::vector<UiProbe*> probes;
    s.GetScene().FindObjectsOfType(probes);
    // Every case's data holds a probe, so exactly two means the seven rejected ones left none
    // behind.
    ASSERT_EQ(probes.size(), 2u);
    s.Tap({640, 360});  // both buttons sit centred, the later one on top
    // Count and TakeInt record in different places, so the sum covers both. The first scene's
    // button lies under the second's and hears nothing.
    EXPECT_EQ(probes[0]->count + static_cast<int>(probes[0]->ints.size()), 0);
    // Both scenes have an object named Menu. The second button's call reaches the second probe, so
    // its reference was resolved within its own data.
    EXPECT_EQ(probes[1]->ints, (std::vector<int32_t>{2}));
}

}  // namespace
}  // namespace bt
