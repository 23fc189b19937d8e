#include "presentation/FixRotation.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "host/Transform.h"

namespace bt {

void FixRotation::OnLateFrame() {
    const glm::vec3 f = m_transform->Forward();
    // The heading from the forward axis stays right even when it is tilted.
    const float heading = (std::abs(f.x) < 1e-6f && std::abs(f.z) < 1e-6f)
                              ? m_transform->EulerAngles().y
                              : glm::degrees(std::atan2(f.x, f.z));
    m_transform->SetEulerAngles(glm::vec3(0.0f, heading, 0.0f));
}

}  // namespace bt
