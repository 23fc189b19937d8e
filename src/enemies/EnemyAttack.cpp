#include "enemies/EnemyAttack.h"

#include "enemies/EnemyMovement.h"

namespace bt {

void EnemyAttack::OnCreate() {
    m_enemyMovement = GetComponent<EnemyMovement>();
    Attack::OnCreate();
}

void EnemyAttack::GiveDamage() {
    if (m_enemyMovement == nullptr) return;
    m_target = m_enemyMovement->m_Target;
    // A strike whose moment comes after the target left range misses.
    if (m_enemyMovement->m_InAttackingRange) Attack::GiveDamage();
}

}  // namespace bt
