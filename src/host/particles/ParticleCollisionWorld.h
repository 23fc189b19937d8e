#pragma once
// What particles collide with. The particle library does not know the
// physics engine: the game's set-up implements this over its collision world
// (a ray query against a layer mask that reports the scene object hit).

#include <cstdint>

#include <glm/vec3.hpp>

namespace bt {

class SceneObject;

struct ParticleRayHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    SceneObject* object = nullptr;  // the scene object of the collider hit
};

class ParticleCollisionWorld {
public:
    virtual ~ParticleCollisionWorld() = default;
    // Closest hit on the segment from -> to against colliders on the layers of
    // layerMask. Must not call back into game code.
    virtual bool Raycast(const glm::vec3& from, const glm::vec3& to, uint32_t layerMask,
                         ParticleRayHit& hit) const = 0;
};

}  // namespace bt
