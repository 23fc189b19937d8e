/*
 * Resolves the round's trigger contacts: an enemy is damaged and flown through, anything else ends
 * the flight with an optional effect.
 */
#include "weapons/BulletSniper.h"

#include "core/ObjectPooler.h"
#include "core/Statics.h"
#include "enemies/EnemyHealth.h"
#include "host/SceneObject.h"
#include "weapons/PlayerShooting.h"

namespace bt {

void BulletSniper::OnTriggerEntered(SceneObject& other) {
    // Contacts of the same step can still arrive after the round stopped.
    if (!Owner()->ActiveInHierarchy()) return;
    if (IsEnemyTag(other.Tag())) {
        if (EnemyHealth* enemy = other.GetComponentInParent<EnemyHealth>()) {
            if (PlayerShooting* shooter = m_shooter.Get(); shooter != nullptr && !enemy->m_IsDead) shooter->m_hits += 1;
            enemy->OnDamage();
        }
        // Returns even when no EnemyHealth was found, so an enemy-tagged collider does not stop
        // the round.
        return;
    }
    if (m_hitEffect != nullptr && ObjectPooler::Instance) {
        if (SceneObject* fx = ObjectPooler::Instance->GetPooledObject(m_hitEffect)) {
            const Transform& t = GetTransform();
            // The quaternion (w 0, y 1) is a half turn about the round's own y axis, so the effect
            // faces back the way the round came.
            fx->GetTransform().SetPositionAndRotation(t.Position(), t.Rotation() * glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
            fx->SetActive(true);
        }
    }
    Owner()->SetActive(false);
}

}  // namespace bt
