#pragma once
// The damage interface: enemies and the player take damage through it.

namespace bt {

class SceneObject;

class ITakeDamage {
public:
    virtual ~ITakeDamage() = default;
    // damager: the scene object that dealt the damage (may be null).
    virtual void TakeDamage(float damage, SceneObject* damager) = 0;
};

}  // namespace bt
