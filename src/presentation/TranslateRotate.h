#pragma once
// Drifts its object forward along its own axes with a small random sideways
// and upward offset.

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class TranslateRotate : public Component {
public:
    static void Reflect(Fields<TranslateRotate>& f);
    float rotateSpeed = 0.0f;
    float translateSpeed = 1.0f;
    float minDirectionOffset = 0.0f;
    float maxDirectionOffset = 0.0f;
    Transform* m_transform = nullptr;
    glm::vec3 m_offset{0.0f};

protected:
    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace bt
