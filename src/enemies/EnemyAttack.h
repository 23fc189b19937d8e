#pragma once
// The enemy's strike: aimed at the enemy's current target and landed only
// while the movement component reports the target within attack range. The
// strike moment comes from the attack animation's event "GiveDamage".

#include "enemies/Attack.h"

namespace bt {

class EnemyMovement;

class EnemyAttack : public Attack {
public:
    static void Reflect(Fields<EnemyAttack>& f) {
        ReflectAttack(f);
        f.Operation("GiveDamage", &EnemyAttack::GiveDamage);
    }

    EnemyMovement* m_enemyMovement = nullptr;

    void GiveDamage() override;

protected:
    void OnCreate() override;
};

}  // namespace bt
