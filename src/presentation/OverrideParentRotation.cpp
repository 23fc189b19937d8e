/*
 * Turns its object to the camera's forward direction once at creation and again in every late
 * frame. The camera is looked up again whenever the handle is empty.
 */
#include "presentation/OverrideParentRotation.h"

#include <glm/gtx/quaternion.hpp>

#include "host/SceneObject.h"

namespace bt {

void OverrideParentRotation::OnCreate() {
    m_transform = &GetTransform();
    m_patentTransform = m_transform->Parent();
    m_startingRotation = m_transform->Rotation();
    m_mainCamera = Camera::Main();
    FaceCamera();
}

void OverrideParentRotation::FaceCamera() {
    if (!m_mainCamera) m_mainCamera = Camera::Main();
    if (!m_mainCamera) return;
    const glm::vec3 forward = m_mainCamera->GetTransform().Forward();
    // Forward axis along the camera's, world up as up.
    m_transform->SetRotation(glm::quatLookAtLH(glm::normalize(forward), glm::vec3(0, 1, 0)));
}

void OverrideParentRotation::OnLateFrame() {
    // The fallback when there is no camera: the object then keeps its starting world rotation
    // instead of following its parent.
    m_transform->SetRotation(m_startingRotation);
    FaceCamera();
}

}  // namespace bt
