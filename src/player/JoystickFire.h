#pragma once
// The fire control: pressed while a pointer is down on it. Firing, the
// player's movement mode, the upper-body aim and the enemies' hearing poll
// Fire. The left mouse button (outside the UI) and a controller's right
// trigger hold it too.

#include "enemies/EnemyLinks.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/IInputPollHandler.h"
#include "host/ui/IPointerHandler.h"

namespace bt {

class JoystickFire : public Component, public IFireControl, public IPointerHandler, public IInputPollHandler {
public:
    static void Reflect(Fields<JoystickFire>&) {}

    // The scene's single fire control.
    static inline Handle<JoystickFire> instance;

    bool _fire = false;
    bool Fire() const override { return _fire; }

    uint32_t HandledPointerEvents() const override { return DOWN | UP; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnInputPolled(const DeviceControls& controls) override;

protected:
    void OnCreate() override;

private:
    bool m_pointerHeld = false;
    bool m_deviceHeld = false;
};

}  // namespace bt
