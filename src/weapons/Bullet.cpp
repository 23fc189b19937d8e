/*
 * Moves a pooled bullet frame by frame and settles its hit on arrival. Initialize supplies the
 * direction, target and enemy; OnFrame advances, tests arrival and then the flight limits; Arrive
 * deals the damage, shows the landing and switches the object off. Direction, target and the
 * instant-death flag outlast that switch-off, so a reused copy needs Initialize again.
 */
#include "weapons/Bullet.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/ObjectPooler.h"
#include "host/Engine.h"
#include "host/Scene.h"
#include "weapons/PlayerShooting.h"

namespace bt {

void Bullet::Reflect(Fields<Bullet>& f) {
    f.Field("m_speed", &Bullet::m_speed)
        .Field("m_lifeTime", &Bullet::m_lifeTime)
        .Field("m_hitEffect", &Bullet::m_hitEffect).Optional()
        .Field("m_enemyHitEffect", &Bullet::m_enemyHitEffect).Optional();
}

void Bullet::OnCreate() { m_configuredSpeed = m_speed; }

void Bullet::OnEnable() {
    m_travelled = 0.0f;
    m_age = 0.0f;
}

void Bullet::OnDisable() {
    // The air raid's faster shot must not carry over to the copy's next use.
    m_speed = m_configuredSpeed;
    m_enemy.Reset();
    // Cleared here and not in OnEnable, because PlayerShooting sets the shooter before it
    // activates the copy.
    m_shooter.Reset();
}

void Bullet::Initialize(glm::vec3 _direction, glm::vec3 _target, Component* _enemy, bool _instantDeath) {
    m_direction = _direction;
    m_target = _target;
    // Null, or a component that is not an EnemyHealth, leaves no enemy, and the landing then
    // counts as scenery.
    m_enemy = dynamic_cast<EnemyHealth*>(_enemy);
    m_instantDeath = _instantDeath;
    m_travelled = 0.0f;
    m_age = 0.0f;
}

void Bullet::OnFrame() {
    const float dt = GetScene().GetEngine().Time().DeltaTime();
    Transform& t = GetTransform();
    const glm::vec3 from = t.Position();
    const float len = glm::length(m_direction);
    const glm::vec3 step = len > 0.0f ? m_direction / len * (m_speed * dt) : glm::vec3(0.0f);
    const glm::vec3 to = from + step;
    t.SetPosition(to);
    const float stepLength = glm::length(step);
    m_travelled += stepLength;
    m_age += dt;

    if (m_target != glm::vec3(0.0f)) {
        // The point of this step nearest to the target.
        glm::vec3 nearest = to;
        if (stepLength > 0.0f) {
            // Fraction of the step at which the target is passed. With a step of 10 and a target 4
            // ahead, 40 / 100 = 0.4 gives the point at 4; a target 25 ahead gives 2.5, clamped to
            // the end of the step.
            const float along = glm::clamp(glm::dot(m_target - from, step) / (stepLength * stepLength), 0.0f, 1.0f);
            nearest = from + step * along;
        }
        const glm::vec3 d = nearest - m_target;
        if (glm::dot(d, d) <= ARRIVAL_DISTANCE_SQ) {
            Arrive();
            return;
        }
    }
    if (m_travelled >= RAY_LENGTH || m_age >= m_lifeTime) Owner()->SetActive(false);
}

void Bullet::Arrive() {
    EnemyHealth* enemy = m_enemy.Get();
    if (enemy != nullptr) {
        // Read before the damage below, which may kill the enemy, so that the killing shot still
        // counts as a hit.
        const bool living = !enemy->m_IsDead && enemy->Owner()->ActiveInHierarchy();
        if (PlayerShooting* shooter = m_shooter.Get(); shooter != nullptr && living) shooter->m_hits += 1;
        if (m_instantDeath) {
            enemy->TakeDamage(1000.0f, nullptr);
        } else {
            enemy->OnDamage();
        }
    }
    ShowLanding(enemy != nullptr ? m_enemyHitEffect : m_hitEffect);
    Owner()->SetActive(false);
}

void Bullet::ShowLanding(const Template* effect) {
    if (effect == nullptr || !ObjectPooler::Instance) return;
    SceneObject* fx = ObjectPooler::Instance->GetPooledObject(effect);
    if (fx == nullptr) return;
    // Facing back along the shot, out of the surface it struck.
    const float len = glm::length(m_direction);
    const glm::vec3 back = len > 0.0f ? -m_direction / len : glm::vec3(0.0f, 0.0f, -1.0f);
    // Placed on the target itself, since the bullet's own position may lie short of it or past it.
    fx->GetTransform().SetPositionAndRotation(m_target, glm::quatLookAtLH(back, glm::vec3(0, 1, 0)));
    fx->SetActive(true);
}

}  // namespace bt
