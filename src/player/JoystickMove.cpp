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

void JoystickMove::OnFirstFrame() {
    _r = R * (static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()));
    if (const RectTransform* knob = Knob()) centerPos = knob->ScreenPosition();
}

RectTransform* JoystickMove::Knob() const {
    return GetComponent<RectTransform>();
}

void JoystickMove::SetHAndF(glm::vec2 pos) {
    const glm::vec2 d = pos - centerPos;
    const float len = glm::length(d);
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
    SetHAndF(e.position - glm::vec2(DRAG_OFFSET));
}

void JoystickMove::OnEndDrag(const PointerEventData& e) {
    if (e.pointerId != m_dragPointer) return;
    m_dragPointer = NO_POINTER;
    if (!HasHadFirstFrame()) return;
    if (RectTransform* knob = Knob()) knob->SetScreenPosition(centerPos);
    SetHAndF(centerPos);
}

void JoystickMove::OnInputPolled(const DeviceControls& controls) {
    if (m_dragPointer != NO_POINTER || !HasHadFirstFrame()) return;
    glm::vec2 d = DeviceDeflection(controls);
    const float len = glm::length(d);
    if (len > 1.0f) d /= len;
    if (d != glm::vec2(0.0f)) {
        SetHAndF(centerPos + d * _r);
        m_deviceHeld = true;
    } else if (m_deviceHeld) {
        SetHAndF(centerPos);
        m_deviceHeld = false;
    }
}

}  // namespace bt
