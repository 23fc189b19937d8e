/*
 * Turns a finger drag or a device deflection into a knob displacement, kept in _h and _v as pixels
 * from centerPos. Both inputs call FollowLayout first, so the offset is measured in the current
 * layout, and end in SetHAndF, which limits it to the travel circle. While m_dragPointer names a
 * finger, device input is skipped. Neither input moves the knob until the first frame has stored
 * its rest position.
 */
#include "player/JoystickMove.h"

#include <glm/geometric.hpp>

#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/input/Screen.h"
#include "host/ui/RectTransform.h"

namespace bt {

void JoystickMove::OnCreate() {
    Publish();
}

void JoystickMove::Publish() {
    if (instance) {
        GetScene().Destroy(Owner());
        return;
    }
    instance = this;
}

float JoystickMove::TravelRadius() const {
    // The casts keep the fraction: R = 90 at 1920 x 1080 gives 160 pixels, where integer division
    // would give 90.
    return R * (static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()));
}

void JoystickMove::OnFirstFrame() {
    _r = TravelRadius();
    if (const RectTransform* knob = Knob()) {
        centerPos = knob->ScreenPosition();
        m_restAnchoredPosition = knob->anchoredPosition;
    }
}

void JoystickMove::OnFrame() { FollowLayout(); }

void JoystickMove::FollowLayout() {
    if (!HasHadFirstFrame()) return;
    const float r = TravelRadius();
    glm::vec2 center = centerPos;
    // For example, a knob at screen x 300, anchored at 50 with rest 20 and canvas scale 2, rests
    // at 300 + (20 - 50) * 2 = 240.
    if (const RectTransform* knob = Knob()) {
        // Where the knob stands at rest in the current layout: its screen
        // position moves linearly with its anchored position.
        center = knob->ScreenPosition() + (m_restAnchoredPosition - knob->anchoredPosition) * knob->CanvasScale();
    }
    // The small tolerance absorbs rounding in the recomputed centre, which could otherwise
    // re-place the knob on frames without a layout change.
    if (r == _r && glm::distance(center, centerPos) < 0.01f) return;
    const glm::vec2 held(_h, _v);
    _r = r;
    centerPos = center;
    if (held == glm::vec2(0.0f)) {
        // At rest: back on the exact layout position.
        if (RectTransform* knob = Knob()) knob->anchoredPosition = m_restAnchoredPosition;
        return;
    }
    // The pixel offset is reapplied around the new centre and shortened if the new circle is
    // smaller.
    SetHAndF(centerPos + held);
}

RectTransform* JoystickMove::Knob() const {
    return GetComponent<RectTransform>();
}

void JoystickMove::SetHAndF(glm::vec2 pos) {
    const glm::vec2 d = pos - centerPos;
    const float len = glm::length(d);
    // With a radius of 160, an offset of (300, 400) has length 500 and is cut to (96, 128),
    // keeping its direction.
    if (len > _r) pos = centerPos + (d / len) * _r;
    if (RectTransform* knob = Knob()) knob->SetScreenPosition(pos);
    _h = pos.x - centerPos.x;
    _v = pos.y - centerPos.y;
}

void JoystickMove::OnBeginDrag(const PointerEventData& e) {
    // One finger at a time owns the knob; others dragging it are ignored.
    if (m_dragPointer == NO_POINTER) m_dragPointer = e.pointerId;
}

void JoystickMove::OnDrag(const PointerEventData& e) {
    if (e.pointerId != m_dragPointer || !HasHadFirstFrame()) return;
    FollowLayout();
    SetHAndF(e.position - glm::vec2(DRAG_OFFSET));
}

void JoystickMove::OnEndDrag(const PointerEventData& e) {
    if (e.pointerId != m_dragPointer) return;
    // Released before the first-frame check, so an early drag cannot leave the knob owned and
    // block later fingers and devices.
    m_dragPointer = NO_POINTER;
    if (!HasHadFirstFrame()) return;
    FollowLayout();
    if (RectTransform* knob = Knob()) knob->SetScreenPosition(centerPos);
    SetHAndF(centerPos);
}

void JoystickMove::OnInputPolled(const DeviceControls& controls) {
    if (m_dragPointer != NO_POINTER || !HasHadFirstFrame()) return;
    FollowLayout();
    glm::vec2 d = DeviceDeflection(controls);
    const float len = glm::length(d);
    // A deflection of (1, 1) has length 1.41 and is scaled to 1; shorter ones stay partial.
    if (len > 1.0f) d /= len;
    if (d != glm::vec2(0.0f)) {
        SetHAndF(centerPos + d * _r);
        m_deviceHeld = true;
    } else if (m_deviceHeld) {
        // Recentres once, on the poll where the deflection drops to zero.
        SetHAndF(centerPos);
        m_deviceHeld = false;
    }
}

}  // namespace bt
