#pragma once
// What the player can see: a point counts as seen when the camera puts it
// inside the screen.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "host/render/Camera.h"

namespace bt {

inline bool OnScreen(const Camera& camera, const glm::vec3& world, glm::vec2 screenSize) {
    const auto p = camera.WorldToScreenPoint(world, screenSize);
    return p && p->x >= 0.0f && p->y >= 0.0f && p->x <= screenSize.x && p->y <= screenSize.y;
}

}  // namespace bt
