#pragma once
// Back-and-forth travel with a spin (pickups bob and turn). Stops where it is
// when its own object is collected as a weapon.

#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class PingPongMotion : public Component {
public:
    static void Reflect(Fields<PingPongMotion>& f);

    glm::vec3 MoveDir{0.0f, 1.0f, 0.0f};
    float Speed = 1.0f;
    float TravelDistance = 0.5f;
    float rotationSpeed = 90.0f;
    Transform* ThisTransform = nullptr;
    bool IsSinWave = false;

    Routine StartCO();
    Routine TravelCO();
    Routine TravelSinCO();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnFirstFrame() override;
};

// The shared legs of both back-and-forth motions.
namespace pingpong {
Routine Travel(Component& self, glm::vec3 moveDir, float speed, float travelDistance, float rotationSpeed);
Routine TravelSin(Component& self, glm::vec3 moveDir, float travelDistance, float rotationSpeed);
}  // namespace pingpong

}  // namespace bt
