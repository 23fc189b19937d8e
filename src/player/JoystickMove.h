#pragma once
// The movement stick: a knob on the level's on-screen controls that a finger
// drags inside a travel circle. It does nothing by itself; the player's
// movement polls H and V.
//
// The component sits on the knob element and moves its own rect transform.
// A keyboard or a controller moves the knob too (full deflection for keys,
// the stick's deflection for a controller) while no finger drags it.

#include <glm/vec2.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/IInputPollHandler.h"
#include "host/ui/IPointerHandler.h"

namespace bt {

class RectTransform;

class JoystickMove : public Component, public IPointerHandler, public IInputPollHandler {
public:
    static void Reflect(Fields<JoystickMove>& f) { f.Field("R", &JoystickMove::R); }

    // The scene's single movement stick.
    static inline Handle<JoystickMove> instance;

    // Output magnitude at full deflection.
    float R = 90.0f;
    // Knob travel radius in screen pixels, set on the first frame and again
    // whenever the screen's aspect ratio changes.
    float _r = 0.0f;
    // Rest position of the knob in screen pixels, set on the first frame; it
    // follows the layout when the window is resized or the safe area moves.
    glm::vec2 centerPos{0.0f};
    // Knob displacement from centerPos in screen pixels (x right, y up).
    float _h = 0.0f;
    float _v = 0.0f;

    float H() const { return _r > 0.0f ? _h * R / _r : 0.0f; }
    float V() const { return _r > 0.0f ? _v * R / _r : 0.0f; }

    // Moves the knob towards a screen position, stopping on the travel circle.
    void SetHAndF(glm::vec2 pos);

    // The knob goes this many pixels left of and below the dragging pointer.
    static constexpr float DRAG_OFFSET = 20.0f;

    uint32_t HandledPointerEvents() const override { return DRAG; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnInputPolled(const DeviceControls& controls) override;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    // The device deflection this stick follows (length <= 1).
    virtual glm::vec2 DeviceDeflection(const DeviceControls& controls) const { return controls.move; }
    // Publishes this stick, or removes a second one.
    virtual void Publish();

private:
    RectTransform* Knob() const;
    // Recomputes the travel radius and the rest position from the screen and
    // the knob's layout; a held knob keeps its deflection from the new rest.
    void FollowLayout();
    float TravelRadius() const;

    // The knob's layout position at rest (canvas units), from the first frame.
    glm::vec2 m_restAnchoredPosition{0.0f};

    static constexpr int32_t NO_POINTER = -1;
    int32_t m_dragPointer = NO_POINTER;
    bool m_deviceHeld = false;
};

}  // namespace bt
