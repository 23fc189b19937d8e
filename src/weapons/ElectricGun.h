#pragma once
// The electric gun's discharge: a sphere swept from the muzzle strikes up to
// one enemy per lightning bolt, each once, and the bolts are drawn to them
// until the discharge ends, a little before or after the weapon's interval.

#include <array>
#include <cstdint>
#include <vector>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/particles/LineEffect.h"
#include "host/world/PhysicsSystem.h"
#include "weapons/InventoryWeapon.h"

namespace bt {

class ElectricGun : public Component {
public:
    static void Reflect(Fields<ElectricGun>& f);

    static constexpr float SWEEP_RADIUS = 5.0f;
    static constexpr float SWEEP_LENGTH = 15.0f;
    // Colliders one sweep looks at, nearest first.
    static constexpr size_t MAX_SWEEP_HITS = 64;

    std::vector<Handle<LineEffect>> m_lightBolts;
    Handle<SceneObject> m_barrelEnd;
    Handle<InventoryWeapon> m_weapon;
    int32_t m_enemiesHit = 0;
    bool IsShooting = false;
    uint32_t m_shootableMask = 0;

    void Shoot(float damage);
    bool HasTarget() const { return m_enemiesHit > 0; }
    void StopShooting();
    void DisableBolts();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    std::array<Hit, MAX_SWEEP_HITS> m_hits{};
};

}  // namespace bt
