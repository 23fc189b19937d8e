#pragma once
// Turns one bone of the character (the upper body) towards an aim target
// while the fire control is held, on top of the animation: after all frame
// updates, so the animator's pose of this frame is what it blends over.
// The aim direction is smoothed; one that lies far behind the character
// (more than 160 degrees from its facing) is not followed at once: the bone
// then aims along the facing turned a bounded step towards it, so the upper
// body never twists round backwards.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"

namespace bt {

class SceneObject;

class PlayerAim : public Component {
public:
    static void Reflect(Fields<PlayerAim>& f);

    // Beyond this angle from the facing (degrees) the aim turns by steps.
    static constexpr float BEHIND_ANGLE = 160.0f;
    // Length change allowed in that step.
    static constexpr float BEHIND_LENGTH_STEP = 0.5f;

    // Configured.
    Handle<SceneObject> bone;
    Handle<SceneObject> target;
    // Extra rotation after aiming (Euler degrees); its y is set per weapon.
    glm::vec3 additionalRotation{0.0f};
    // Turning step (degrees) when the aim lies far behind the character.
    float m_maxAngle = 0.0f;
    // Smoothing time of the aim direction, seconds.
    float m_dampTime = 0.0f;
    // Blend of the aimed rotation over the animated one, 0..1.
    float m_weight = 0.0f;

    glm::vec3 m_finalLookRotation{0.0f};
    glm::vec3 m_lookDirection{0.0f};
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_dampVelocity{0.0f};
    bool m_stop = false;

    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnFirstFrame() override;
    void OnLateFrame() override;
};

}  // namespace bt
