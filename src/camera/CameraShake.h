#pragma once
// Jolts the main camera: a short shake for every enemy death, and whatever
// shake gameplay asks for through ICameraShake (a rocket's blast). Shakes
// run side by side; each moves the camera's local position towards random
// points whose spread falls by one unit per second, and never moves it back:
// the rig's next move takes the camera on from wherever the shake left it.

#include "core/EventManager.h"
#include "core/ICameraShake.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Routine.h"

namespace bt {

class CameraShake : public Component, public ICameraShake {
public:
    static void Reflect(Fields<CameraShake>&) {}

    static constexpr float DEATH_SHAKE_AMOUNT = 1.5f;
    static constexpr float DEATH_SHAKE_TIME = 0.5f;
    static constexpr float DEATH_SHAKE_SPEED = 3.0f;

    void Shake(float _amount, float _time, float _speed) override;
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    Routine StartShake(float _amount, float _time, float _speed);
};

}  // namespace bt
