#pragma once
// The aim stick: the same mechanism as the movement stick, published in its
// own single instance. Player facing, the camera's look-ahead and the firing
// direction poll it. A controller's right stick or the mouse (its direction
// from the player on screen) moves it while no finger drags it.

#include "player/JoystickMove.h"

namespace bt {

class JoystickRotate : public JoystickMove {
public:
    static void Reflect(Fields<JoystickRotate>& f) { f.template Field<float>("R", &JoystickRotate::R); }

    // The scene's single aim stick (never JoystickMove::instance).
    static inline Handle<JoystickRotate> instance;

protected:
    glm::vec2 DeviceDeflection(const DeviceControls& controls) const override { return controls.aim; }
    void Publish() override;
};

}  // namespace bt
