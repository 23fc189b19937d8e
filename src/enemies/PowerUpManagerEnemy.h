#pragma once
// Decides what a killed enemy leaves behind: owns the level's drop table,
// declares its templates to the object pool and rolls once per enemy death.

#include <vector>

#include "core/EventManager.h"
#include "core/PoolObject.h"
#include "enemies/PowerUp.h"
#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class EnemyHealth;

class PowerUpManagerEnemy : public Component, public IDropPoolSource {
public:
    static void Reflect(Fields<PowerUpManagerEnemy>& f) { f.Field("m_powerUpList", &PowerUpManagerEnemy::m_powerUpList); }
    static inline Handle<PowerUpManagerEnemy> Instance;

    std::vector<PowerUp> m_powerUpList;
    std::vector<PoolObject> m_polledObjList;
    Handle<Component> m_playerHealth;
    float m_AmmoOnGround = 0.0f;
    float m_HealthOnGround = 0.0f;

    void MakePoweUp(EnemyHealth* _enemyHealth);
    // The roll: the chosen entry's template, or null for no drop.
    const Template* ChoosePowerUp();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

    const std::vector<PoolObject>& DropPoolObjects() const override { return m_polledObjList; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};

}  // namespace bt
