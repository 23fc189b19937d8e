#pragma once
// The UI's place in the frame.
//
// Input phase (PollInput, after the InputSystem applied the frame's events):
//   1. lays out every active canvas (rectangles, panel animation, scroll
//      clamping) into a list of graphics in drawing order;
//   2. routes each pointer event of the frame, in order, to the handlers
//      under the top-most hit graphic (see IPointerHandler.h); every pointer
//      keeps its own press, click and drag state, so one finger lifting never
//      releases what another finger holds;
//   3. scrolls the view under the mouse by the wheel;
//   4. maps keyboard, mouse and controllers onto the controls (InputMapper),
//      moves the controller focus between interactable widgets (d-pad) and
//      submits it (A);
//   5. lets IInputPollHandler components (the sticks) read the controls.
// Render phase: builds the draw list for the renderer (DrawList()). Add the
// UI system after the InputSystem and before the renderer.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/Engine.h"
#include "host/input/Input.h"
#include "host/input/InputMapper.h"
#include "host/ui/IPointerHandler.h"
#include "host/ui/TextMeasurer.h"
#include "host/ui/UiDrawList.h"

namespace bt {

class Canvas;
class Graphic;
class Selectable;
class IInputPollHandler;

class UiSystem : public EngineSystem {
public:
    // A pointer must move this many pixels after going down to start a drag.
    static constexpr float DEFAULT_DRAG_THRESHOLD = 5.0f;

    explicit UiSystem(Input& input);

    void PollInput() override;
    void Render() override { BuildDrawList(); }
    void BeforeSceneUnload() override;

    // Builds the draw list from the current state (Render does this; headless
    // runs and tests call it themselves).
    void BuildDrawList();
    const UiDrawList& DrawList() const { return m_drawList; }

    // The renderer's font measurer; null restores the fixed-advance fallback.
    void SetTextMeasurer(const TextMeasurer* measurer) {
        m_measurer = measurer ? measurer : &m_fallbackMeasurer;
    }
    const TextMeasurer& Measurer() const { return *m_measurer; }

    InputMapper& Mapper() { return m_mapper; }
    const DeviceControls& Controls() const { return m_mapper.Controls(); }
    Input& GetInput() { return m_input; }

    void SetDragThreshold(float pixels) { m_dragThreshold = pixels; }

    // The object of the top-most graphic that takes pointers at a screen
    // position, from the current layout; null over empty screen.
    SceneObject* Raycast(glm::vec2 position);
    // The centre of the rectangle of the first shown object of that name,
    // looking through the canvases from the top one down; none when no
    // active object under an active canvas has the name. The synthetic
    // input presses buttons by name through it.
    std::optional<glm::vec2> ScreenCenterOf(std::string_view name) const;
    // The pointer went down on something that handles pointer events.
    bool IsPointerCaptured(int32_t pointerId) const;

    Selectable* Focused() const;
    void SetFocus(Selectable* s);

private:
    enum class GraphicKind : int32_t { IMAGE, TEXT };
    struct Node {
        Graphic* graphic = nullptr;
        GraphicKind kind = GraphicKind::IMAGE;
        SceneObject* canvasRoot = nullptr;
        ScreenRect rect;
        ScreenRect clip;
        bool clipped = false;
        float alpha = 1.0f;
        float scale = 1.0f;
        bool interactive = true;  // raycaster on and no closed panel above
    };
    struct Tint {
        const Graphic* graphic = nullptr;
        const Selectable* selectable = nullptr;
    };
    struct Candidate {
        Selectable* selectable = nullptr;
        glm::vec2 center{0.0f};
        int32_t sortOrder = 0;
    };
    struct VisitState {
        SceneObject* canvasRoot = nullptr;
        int32_t sortOrder = 0;
        float scale = 1.0f;
        float alpha = 1.0f;
        bool interactive = true;
        bool clipped = false;
        ScreenRect clip;
    };
    struct PointerState {
        int32_t id = 0;
        Handle<Component> down;
        Handle<Component> click;
        Handle<Component> drag;
        bool dragging = false;
        glm::vec2 pressPosition{0.0f};
    };

    void CollectNodes();
    void Visit(SceneObject& obj, const ScreenRect& parentRect, VisitState st, bool isRoot);
    const Node* HitNode(glm::vec2 position);
    Component* FindHandler(SceneObject* from, uint32_t kind, SceneObject* root) const;
    void Dispatch(Component* c, void (IPointerHandler::*fn)(const PointerEventData&), const PointerEvent& e,
                  glm::vec2 pressPosition);
    void Route(const PointerEvent& e);
    PointerState* FindPointer(int32_t id);
    void Navigate(const DeviceControls& c);
    bool IsCandidate(const Selectable* s) const;

    Input& m_input;
    InputMapper m_mapper;
    FixedAdvanceTextMeasurer m_fallbackMeasurer;
    const TextMeasurer* m_measurer = &m_fallbackMeasurer;
    float m_dragThreshold = DEFAULT_DRAG_THRESHOLD;

    std::vector<Canvas*> m_canvases;
    std::vector<Node> m_nodes;
    std::vector<Tint> m_tints;
    std::vector<Candidate> m_candidates;
    struct PollEntry {
        Component* component = nullptr;
        IInputPollHandler* handler = nullptr;
    };
    std::vector<PollEntry> m_pollHandlers;
    bool m_nodesStale = true;

    std::vector<PointerState> m_pointers;
    Handle<Selectable> m_focus;
    UiDrawList m_drawList;
};

}  // namespace bt
