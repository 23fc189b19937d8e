/*
 * Turns a rocket's first trigger contact into an explosion. The tag of the touched object picks
 * the effect, and a hit on an enemy is credited to the player's firing if one is set. PlayEffect
 * then shows the explosion and switches the rocket off, and the blast is announced on the event
 * bus last.
 */
#include "weapons/RocketDamage.h"

#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "core/ICameraShake.h"
#include "core/ObjectPooler.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Layers.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "weapons/PlayerShooting.h"

namespace bt {

void RocketDamage::Reflect(Fields<RocketDamage>& f) {
    f.Field("explosionRadius", &RocketDamage::explosionRadius)
        .Field("MaxDamage", &RocketDamage::MaxDamage)
        .Field("Explosion", &RocketDamage::Explosion).Required()
        .Field("RubbleExplosion", &RocketDamage::RubbleExplosion).Required();
}

void RocketDamage::OnCreate() { shootableMask = Layers::GetMask({"Shootable", "Enemy", "Obstruction"}); }

void RocketDamage::OnTriggerEntered(SceneObject& other) {
    // One rocket explodes once, even when it touches two colliders in a step.
    if (!Owner()->ActiveInHierarchy()) return;
    const bool onEnemy = IsEnemyTag(other.Tag());
    explosionToPlay = onEnemy ? Explosion : RubbleExplosion;
    // The hit must be counted before PlayEffect, which deactivates the rocket: OnDisable clears
    // m_shooter.
    if (PlayerShooting* shooter = m_shooter.Get(); shooter != nullptr && onEnemy) shooter->m_hits += 1;
    const glm::vec3 at = GetTransform().Position();
    PlayEffect(explosionToPlay);
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::ENEMY_IN_BLAST_RADIUS, this, at);
}

// Only the explosion depends on a template, a pool and a free object. The camera shake is
// requested and the rocket deactivated even when there is nothing to show, so each accepted
// contact ends the flight.
void RocketDamage::PlayEffect(const Template* effect) {
    if (effect != nullptr && ObjectPooler::Instance) {
        if (SceneObject* fx = ObjectPooler::Instance->GetPooledObject(effect)) {
            fx->GetTransform().SetPositionAndRotation(GetTransform().Position(), GetTransform().Rotation());
            Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::PARTICLES);
            fx->GetTransform().RotateLocal(glm::vec3(0, 1, 0), rng.Range(-20.0f, 20.0f));
            fx->SetActive(true);
        }
    }
    if (auto* shake = Published<ICameraShake>::Get()) shake->Shake(5.0f, 1.0f, 3.0f);
    Owner()->SetActive(false);
}

}  // namespace bt
