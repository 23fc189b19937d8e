/*
 * Eases the camera towards its target while keeping the offset they had on the first frame,
 * shifted towards where the aim stick points. DesiredPosition works out the goal, and OnLateFrame
 * covers a fraction of the remaining gap.
 */
#include "camera/CameraFollow.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/Transform.h"
#include "player/JoystickRotate.h"

namespace bt {

void CameraFollow::Reflect(Fields<CameraFollow>& f) {
    f.Field("m_targetTransform", &CameraFollow::m_targetTransform).Required()
        .Field("m_followSpeed", &CameraFollow::m_followSpeed)
        .Field("m_aimOffset", &CameraFollow::m_aimOffset);
}

void CameraFollow::OnFirstFrame() {
    if (SceneObject* target = m_targetTransform.Get()) {
        m_camPositionOffset = GetTransform().Position() - target->GetTransform().Position();
    }
}

glm::vec3 CameraFollow::DesiredPosition() const {
    SceneObject* target = m_targetTransform.Get();
    if (target == nullptr) return GetTransform().Position();
    glm::vec3 lead(0.0f);
    if (JoystickRotate* aim = JoystickRotate::instance.Get()) {
        const glm::vec3 dir(aim->H(), 0.0f, aim->V());
        // Any deflection leads by the full offset: only the direction counts.
        if (glm::dot(dir, dir) > 0.0f) lead = glm::normalize(dir);
    }
    // With m_aimOffset 2, a stick at (0.3, 0.4) normalizes to (0.6, 0.8) and shifts the goal by
    // 1.2 in x and 1.6 in z.
    return target->GetTransform().Position() + m_camPositionOffset + lead * m_aimOffset;
}

void CameraFollow::OnLateFrame() {
    if (!m_targetTransform) return;
    Transform& t = GetTransform();
    // A speed of 5 with a 0.02 step gives 0.1, a tenth of the gap per call; the clamp at 1
    // prevents overshooting.
    const float k = std::clamp(m_followSpeed * GetScene().GetEngine().Time().FixedDeltaTime(), 0.0f, 1.0f);
    t.SetPosition(t.Position() + (DesiredPosition() - t.Position()) * k);
}

}  // namespace bt
