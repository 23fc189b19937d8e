#pragma once
// The back-and-forth motions of PingPongMotion without the event and the
// start delay, with an on/off switch.

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class PingPongSimple : public Component {
public:
    static void Reflect(Fields<PingPongSimple>& f);

    glm::vec3 MoveDir{0.0f, 1.0f, 0.0f};
    float Speed = 1.0f;
    float TravelDistance = 0.5f;
    float rotationSpeed = 0.0f;
    Transform* ThisTransform = nullptr;
    bool IsSinWave = false;
    bool RunAtStart = true;
    bool m_isRunning = false;

    Routine PingPongCO();
    Routine TravelCO();
    Routine TravelSinCO();
    void SwitchOnOff(bool On);

protected:
    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace bt
