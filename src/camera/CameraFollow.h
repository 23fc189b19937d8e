#pragma once
// Keeps the level's camera rig at its scene offset from the player, led
// towards where the aim stick points. It eases once per frame with a factor
// taken from the physics step, so slow motion slows the follow as well.

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

class CameraFollow : public Component {
public:
    static void Reflect(Fields<CameraFollow>& f);

    Handle<SceneObject> m_targetTransform;
    float m_followSpeed = 5.0f;
    float m_aimOffset = 0.0f;
    glm::vec3 m_camPositionOffset{0.0f};

    // Where the rig settles for the current target and aim.
    glm::vec3 DesiredPosition() const;

protected:
    void OnFirstFrame() override;
    void OnLateFrame() override;
};

}  // namespace bt
