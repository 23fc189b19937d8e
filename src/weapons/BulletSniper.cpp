#include "weapons/BulletSniper.h"

#include "core/Statics.h"
#include "enemies/EnemyHealth.h"
#include "host/SceneObject.h"

namespace bt {

void BulletSniper::OnTriggerEntered(SceneObject& other) {
    // Contacts of the same step can still arrive after the round stopped.
    if (!Owner()->ActiveInHierarchy()) return;
    if (IsEnemyTag(other.Tag())) {
        if (EnemyHealth* enemy = other.GetComponentInParent<EnemyHealth>()) enemy->OnDamage();
        return;
    }
    Owner()->SetActive(false);
}

}  // namespace bt
