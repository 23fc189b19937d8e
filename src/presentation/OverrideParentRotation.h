#pragma once
// Makes its object look along the camera's view direction whatever its
// parent does (labels and health bars above characters).

#include <glm/gtc/quaternion.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/render/Camera.h"

namespace bt {

class OverrideParentRotation : public Component {
public:
    static void Reflect(Fields<OverrideParentRotation>& f) { f.Field("m_billboard", &OverrideParentRotation::m_billboard); }
    Transform* m_transform = nullptr;
    Transform* m_patentTransform = nullptr;
    glm::quat m_startingRotation{1, 0, 0, 0};
    bool m_billboard = false;
    Handle<Camera> m_mainCamera;

protected:
    void OnCreate() override;
    void OnLateFrame() override;

private:
    void FaceCamera();
};

}  // namespace bt
