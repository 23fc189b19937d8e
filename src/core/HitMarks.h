#pragma once
// Where the hits that enemies survive are told, for what shows them (the
// blood marks on the ground). The provider publishes itself through
// Published<IHitMarks>; a level without one goes without.

#include <glm/vec3.hpp>

namespace bt {

class IHitMarks {
public:
    virtual ~IHitMarks() = default;
    // A hit of `damage` on an enemy of `fullHealth` standing at `ground`.
    virtual void EnemyHit(const glm::vec3& ground, float damage, float fullHealth) = 0;
};

}  // namespace bt
