/*
 * Fires one discharge at a time: Shoot sweeps for enemies, damages them and lights bolts towards
 * them, then schedules StopShooting by name. IsShooting stays set from Shoot until StopShooting,
 * and PlayerShooting will not fire the gun in between. m_enemiesHit is both the bolt index during
 * the sweep and the result that PlayerShooting reads afterwards.
 */
#include "weapons/ElectricGun.h"

#include "core/Statics.h"
#include "enemies/EnemyHealth.h"
#include "host/Engine.h"
#include "host/Layers.h"
#include "host/Scene.h"

namespace bt {

void ElectricGun::Reflect(Fields<ElectricGun>& f) {
    f.Field("m_lightBolts", &ElectricGun::m_lightBolts).Required()
        .Field("m_barrelEnd", &ElectricGun::m_barrelEnd).Required()
        .Operation("StopShooting", &ElectricGun::StopShooting);
}

void ElectricGun::OnCreate() {
    m_shootableMask = Layers::GetMask({"Enemy"});
    m_weapon = GetComponent<InventoryWeapon>();
}

void ElectricGun::OnFirstFrame() { DisableBolts(); }

void ElectricGun::Shoot(float /*damage*/) {
    IsShooting = true;
    m_enemiesHit = 0;
    const SceneObject* barrel = m_barrelEnd.Get();
    const PhysicsSystem* physics = PhysicsSystem::Current();
    if (barrel != nullptr && physics != nullptr && !m_lightBolts.empty()) {
        const Transform& t = barrel->GetTransform();
        const size_t n = physics->SphereCastAll(t.Position(), SWEEP_RADIUS, t.Forward(), SWEEP_LENGTH, m_shootableMask, m_hits);
        for (size_t i = 0; i < n; ++i) {
            SceneObject* hit = m_hits[i].object;
            if (hit == nullptr || !IsEnemyTag(hit->Tag())) continue;
            EnemyHealth* enemy = hit->GetComponentInParent<EnemyHealth>();
            if (enemy == nullptr) continue;
            enemy->OnDamage();
            // The count so far is the index of the next free bolt. With 3 bolts it takes 0, 1 and
            // 2, and the break at 3 keeps the index inside the list; the empty test above covers
            // the first.
            if (LineEffect* bolt = m_lightBolts[static_cast<size_t>(m_enemiesHit)].Get()) {
                bolt->SetEnd(enemy->Owner());
                bolt->Owner()->SetActive(true);
            }
            m_enemiesHit += 1;
            if (static_cast<size_t>(m_enemiesHit) == m_lightBolts.size()) break;
        }
    }
    const float interval = m_weapon ? m_weapon->interval : 0.0f;
    // An interval of 1.0 gives a discharge of 0.8 to 1.2 seconds. This runs after a miss too, or
    // IsShooting would stay set and block the gun.
    Invoke("StopShooting", GetScene().GetEngine().Rng().Range(interval - 0.2f, interval + 0.2f));
}

void ElectricGun::StopShooting() {
    DisableBolts();
    IsShooting = false;
}

// Leaves IsShooting alone: when StopElectricGun calls this, the discharge still ends with the
// scheduled StopShooting.
void ElectricGun::DisableBolts() {
    for (const auto& h : m_lightBolts) {
        if (LineEffect* bolt = h.Get()) bolt->Owner()->SetActive(false);
    }
}

}  // namespace bt
