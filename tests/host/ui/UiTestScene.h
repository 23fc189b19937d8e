/*
 * Sets up an engine whose input and UI systems share one Input object, so that a touch injected
 * there reaches the widgets when a frame runs. Tests first build a canvas, then hang elements or
 * images below it, and then drive touches or run frames themselves. Screen is global state, so it
 * is reset when the scene is built and again when it goes away. The probe component keeps the
 * arguments its operations receive, in order of arrival, for a test to compare afterwards.
 */
#pragma once
// A headless engine with input and the UI system, and helpers to build
// widget trees in code and to drive pointers.

#include <string>
#include <vector>

#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/input/Input.h"
#include "host/input/InputSystem.h"
#include "host/input/Screen.h"
#include "host/ui/Canvas.h"
#include "host/ui/GraphicRaycaster.h"
#include "host/ui/Image.h"
#include "host/ui/RectTransform.h"
#include "host/ui/UiComponents.h"
#include "host/ui/UiSystem.h"

namespace bt::test {

// Records calls of its operations; registered as "UiProbe".
class UiProbe : public Component {
public:
    static void Reflect(Fields<UiProbe>& f) {
        f.Operation("Count", &UiProbe::Count);
        f.Operation("TakeFloat", &UiProbe::TakeFloat);
        f.Operation("TakeBool", &UiProbe::TakeBool);
        f.Operation("TakeInt", &UiProbe::TakeInt);
        f.Operation("TakeString", &UiProbe::TakeString);
    }
    int count = 0;
    // There is one list per argument type, so a test can tell both the value and the type that an
    // operation was called with.
    std::vector<float> floats;
    std::vector<bool> bools;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;

    void Count() { ++count; }
    void TakeFloat(float v) { floats.push_back(v); }
    void TakeBool(bool v) { bools.push_back(v); }
    void TakeInt(int32_t v) { ints.push_back(v); }
    void TakeString(std::string v) { strings.push_back(std::move(v)); }
};

struct UiTestScene {
    // Declaration order matters: input must exist before the two systems built on it, and the
    // engine, being first, is destroyed last.
    TestEngine e;
    Input input;
    InputSystem inputSystem{input};
    UiSystem ui{input};

    UiTestScene() {
        Screen::Reset();
        RegisterUiComponents();
        ComponentRegistry::Global().Register<UiProbe>("UiProbe");
        e->AddSystem(&inputSystem, SystemSlot::INPUT);
        e->AddSystem(&ui, SystemSlot::UI);
    }
    ~UiTestScene() {
        // The engine was given the addresses of these members, so they are taken out while both
        // sides are still alive, in the reverse of the order they were added.
        e->RemoveSystem(&ui);
        e->RemoveSystem(&inputSystem);
        Screen::Reset();
    }
    // A copy's engine could not share these systems, since they are registered by the address of
    // this object's members.
    UiTestScene(const UiTestScene&) = delete;
    UiTestScene& operator=(const UiTestScene&) = delete;

    Scene& GetScene() { return e.GetScene(); }
    void Frame(int n = 1) { e.Frames(n); }

    SceneObject* MakeCanvas(const std::string& name, int32_t sortOrder = 0, bool raycaster = true) {
        SceneObject* obj = GetScene().CreateObject(name);
        auto* canvas = obj->AddComponent<Canvas>();
        canvas->sortOrder = sortOrder;
        if (raycaster) obj->AddComponent<GraphicRaycaster>();
        return obj;
    }
    // A child element anchored at one point (bottom-left anchors by default
    // so that positions read as pixels at scale 1).
    SceneObject* MakeElement(SceneObject* parent, const std::string& name, glm::vec2 position, glm::vec2 size,
                             glm::vec2 anchor = glm::vec2(0.0f), glm::vec2 pivot = glm::vec2(0.0f)) {
        SceneObject* obj = GetScene().CreateObject(name, &parent->GetTransform());
        auto* rt = obj->AddComponent<RectTransform>();
        // Equal anchors span nothing, so sizeDelta is the element's whole size. A test that wants
        // stretching sets the anchors apart afterwards.
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return obj;
    }
    SceneObject* MakeImage(SceneObject* parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
        SceneObject* obj = MakeElement(parent, name, position, size);
        obj->AddComponent<Image>();
        return obj;
    }

    // One finger, applied over one frame per call.
    void TouchDown(int64_t finger, glm::vec2 p) {
        input.InjectTouch(finger, PointerPhase::BEGAN, p);
        Frame();
    }
    void TouchMove(int64_t finger, glm::vec2 p) {
        input.InjectTouch(finger, PointerPhase::MOVED, p);
        Frame();
    }
    void TouchUp(int64_t finger, glm::vec2 p) {
        input.InjectTouch(finger, PointerPhase::ENDED, p);
        Frame();
    }
    // Down and up in one frame.
    void Tap(glm::vec2 p, int64_t finger = 1) {
        // Both phases are queued before the single frame, unlike TouchDown followed by TouchUp,
        // which takes two.
        input.InjectTouch(finger, PointerPhase::BEGAN, p);
        input.InjectTouch(finger, PointerPhase::ENDED, p);
        Frame();
    }
};

}  // namespace bt::test
