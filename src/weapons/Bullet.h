#pragma once
// A hit-scan bullet: flies from the muzzle towards the point that the firing
// ray chose and, on arrival, damages the enemy recorded there. Arrival is
// tested along each frame's step (the segment against a sphere round the
// target), so a bullet lands at any frame rate. A bullet with no target (a
// shot into empty space) ends at the firing ray's length or after its
// lifetime; either way it goes back to its pool. Where it lands it shows a
// spark on scenery or blood on an enemy, when its template names them.

#include <vector>

#include <glm/vec3.hpp>

#include "core/PoolObject.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyLinks.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Template.h"
#include "weapons/ShotCounted.h"

namespace bt {

class PlayerShooting;

class Bullet : public Component, public IAirRaidBullet, public IPoolUser, public ShotCounted {
public:
    static void Reflect(Fields<Bullet>& f);

    // Squared distance from the target that counts as arrival.
    static constexpr float ARRIVAL_DISTANCE_SQ = 3.0f;
    // The firing ray's length.
    static constexpr float RAY_LENGTH = 100.0f;

    Handle<EnemyHealth> m_enemy;
    float m_speed = 0.0f;  // units per second, configured
    glm::vec3 m_direction{0.0f};
    // The zero vector stands for no target.
    glm::vec3 m_target{0.0f};
    bool m_instantDeath = false;
    // Seconds of flight after which a bullet ends, configured.
    float m_lifeTime = 3.0f;
    // Shown where a bullet lands: on scenery, on an enemy. Configured, optional.
    const Template* m_hitEffect = nullptr;
    const Template* m_enemyHitEffect = nullptr;

    void Initialize(glm::vec3 _direction, glm::vec3 _target, Component* _enemy, bool _instantDeath) override;
    void SetSpeed(float _speed) override { m_speed = _speed; }

    float Travelled() const { return m_travelled; }

    // One of each landing effect per bullet.
    void PooledTemplates(std::vector<PoolObject>& out) const override {
        if (m_hitEffect != nullptr) out.push_back(PoolObject{m_hitEffect, 1});
        if (m_enemyHitEffect != nullptr) out.push_back(PoolObject{m_enemyHitEffect, 1});
    }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void Arrive();
    void ShowLanding(const Template* effect);

    float m_configuredSpeed = 0.0f;
    float m_travelled = 0.0f;
    float m_age = 0.0f;
};

}  // namespace bt
