#pragma once
// A weapon lying in the level: it bobs in place until the player walks into
// its trigger, then goes into the player's hand like a weapon chosen on a HUD
// button (its shots draw on the highlighted button's ammunition). A copy that
// its pool hands out again, after it was taken and put away, lies in the
// level again as it first did.

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/PoolObject.h"
#include "host/world/PhysicsSystem.h"
#include "presentation/PingPongMotion.h"
#include "weapons/Weapon.h"

namespace bt {

class GameplayWeapon : public Weapon, public IPoolUser {
public:
    static void Reflect(Fields<GameplayWeapon>& f) { ReflectWeaponFields(f); }

    // Copies of the projectile made for each copy of a pooled weapon.
    static constexpr int32_t PROJECTILES_PER_PICKUP = 20;

    // The pickup trigger (the box collider on the weapon's object).
    Handle<Collider> m_boxCollider;
    // The idle bobbing.
    Handle<PingPongMotion> m_pingPong;

    void ActivateWeapon() override;
    // In the player's hand since its last activation.
    bool Taken() const { return m_taken; }

    // Its projectile is pooled with it, so taking it up mid-level makes none.
    void PooledTemplates(std::vector<PoolObject>& out) const override {
        if (projectile != nullptr) out.push_back(PoolObject{projectile, PROJECTILES_PER_PICKUP});
    }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnTriggerEntered(SceneObject& other) override;

private:
    glm::vec3 m_groundScale{1.0f};
    glm::quat m_groundRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool m_taken = false;
};

}  // namespace bt
