#pragma once
// Fits the sun's orthographic shadow volume to what the camera sees: the
// part of the view frustum that lies between the ground (y = 0) and the
// tallest receiver (y = height), cut at a distance. The volume is stretched
// towards the sun so taller casters outside the view still throw their
// shadows in, and its sides snap to whole shadow texels so moving the camera
// does not make the shadow edges crawl.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace bt::render {

struct ShadowFrame {
    glm::mat4 viewProj{1.0f};
    float texelWorld = 0.1f;  // metres one shadow texel covers
};

ShadowFrame FitShadow(const glm::mat4& cameraViewProj, const glm::vec3& lightDirection, float distance,
                      float height, int mapSize);

}  // namespace bt::render
