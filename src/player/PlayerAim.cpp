/*
 * Blends a bone's rotation towards a target late in the frame while fire is held. Each pass
 * smooths the vector from bone to target, swaps it for a limited turn when it points far behind,
 * and slerps the bone to the resulting rotation. m_lookDirection and m_dampVelocity keep their
 * values while fire is released, so aiming resumes from the last direction. The death and continue
 * events switch the step off and on.
 */
#include "player/PlayerAim.h"

#include <glm/geometric.hpp>

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "player/AimMath.h"
#include "player/JoystickFire.h"

namespace bt {

void PlayerAim::Reflect(Fields<PlayerAim>& f) {
    f.Field("bone", &PlayerAim::bone)
        .Required()
        .Field("target", &PlayerAim::target)
        .Required()
        .Field("additionalRotation", &PlayerAim::additionalRotation)
        .Field("m_maxAngle", &PlayerAim::m_maxAngle)
        .Required()
        .Field("m_dampTime", &PlayerAim::m_dampTime)
        .Required()
        .Field("m_weight", &PlayerAim::m_weight)
        .Required();
}

void PlayerAim::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::PLAYER_DEAD, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::CONTINUE_GAME, BindOnEvent(this));
    }
}

void PlayerAim::OnEvent(EVENT_TYPE Event_Type, Component* /*Sender*/, const EventParam& /*Param*/) {
    switch (Event_Type) {
        case EVENT_TYPE::PLAYER_DEAD: m_stop = true; break;
        case EVENT_TYPE::CONTINUE_GAME: m_stop = false; break;
        default: break;
    }
}

void PlayerAim::OnLateFrame() {
    const JoystickFire* fire = JoystickFire::instance.Get();
    if (m_stop || fire == nullptr || !fire->Fire() || m_weight <= 0.0f) return;
    SceneObject* b = bone.Get();
    const SceneObject* t = target.Get();
    if (b == nullptr || t == nullptr) return;
    Transform& boneTransform = b->GetTransform();
    const float dt = GetScene().GetEngine().Time().DeltaTime();
    m_lookDirection = aim::SmoothDamp(m_lookDirection, t->GetTransform().Position() - boneTransform.Position(),
                                      m_dampVelocity, m_dampTime, dt);
    const glm::vec3 forward = GetTransform().Forward();
    glm::vec3 look = m_lookDirection;
    // With m_maxAngle 30, a direction 170 degrees off the facing gives an aim 30 degrees off it,
    // while one at 150 degrees is followed directly.
    if (aim::AngleDegrees(m_lookDirection, forward) > BEHIND_ANGLE) {
        look = aim::RotateTowards(forward, m_lookDirection, glm::radians(m_maxAngle), BEHIND_LENGTH_STEP);
    }
    // Nothing to aim along yet (the target on the bone): the facing.
    if (glm::length(look) < 1e-6f) look = forward;
    m_finalLookRotation = look;
    // Multiplied on the right, the extra rotation turns about the aimed rotation's own axes, not
    // the world's.
    m_rotation = aim::LookRotation(look) * EulerDegrees(additionalRotation);
    // A weight of 1 replaces the animated rotation fully; 0.5 stops halfway.
    boneTransform.SetRotation(glm::slerp(boneTransform.Rotation(), m_rotation, m_weight));
}

}  // namespace bt
