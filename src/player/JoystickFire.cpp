/*
 * Merges a pointer and the polled device into the one _fire flag that Fire returns.
 */
#include "player/JoystickFire.h"

#include "host/Scene.h"

namespace bt {

void JoystickFire::OnCreate() {
    if (instance) {
        GetScene().Destroy(Owner());
        return;
    }
    instance = this;
    // The enemies hear the player fire through this.
    IFireControl::Publish(this);
}

void JoystickFire::OnPointerDown(const PointerEventData& /*e*/) {
    m_pointerHeld = true;
    _fire = true;
}

void JoystickFire::OnPointerUp(const PointerEventData& /*e*/) {
    m_pointerHeld = false;
    // A device still held turns this on again at its next poll.
    _fire = false;
}

void JoystickFire::OnInputPolled(const DeviceControls& controls) {
    if (controls.fire) {
        _fire = true;
        m_deviceHeld = true;
    } else if (m_deviceHeld) {
        m_deviceHeld = false;
        // Letting go of the device falls back to the pointer, so a finger still down keeps firing.
        _fire = m_pointerHeld;
    }
}

}  // namespace bt
