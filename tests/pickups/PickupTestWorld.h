#pragma once
// A small level for the pickup tests: the enemy test world (engine, physics,
// the game's templates, the bus, a player with health) with the level
// controller, the score, the drop manager whose table names the coin, health
// and ammunition pickups (never dropping by themselves), and the pool built
// from it as a level builds it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enemies/EnemyTestWorld.h"
#include "host/ui/UiComponents.h"
#include "pickups/CoinPowerup.h"
#include "pickups/PickupComponents.h"
#include "pickups/PowerUpItem.h"
#include "weapons/WeaponComponents.h"

namespace bt::test {

class PickupWorld {
public:
    PickupWorld() {
        RegisterPickupComponents();
        RegisterUiComponents();
        RegisterWeaponComponents();
        EXPECT_EQ(w.error, "");
        w.AddPlayer();
        w.AddLevelServices();
        SceneObject* d = Scene().CreateObject("Drops");
        d->SetActive(false);
        drops = d->AddComponent<PowerUpManagerEnemy>();
        for (const char* name : {"Coin Pickup", "Health Pickup", "Ammo Pickup"}) {
            drops->m_powerUpList.push_back(PowerUp{w.T(name), 0, 4});
        }
        d->SetActive(true);
        SceneObject* po = Scene().CreateObject("Pool");
        po->SetActive(false);
        pool = po->AddComponent<ObjectPooler>();
        pool->m_willGrow = true;
        po->SetActive(true);
        w.CountEvents({EVENT_TYPE::HEALTH_PICKEDUP, EVENT_TYPE::AMMO_PICKEDUP, EVENT_TYPE::ON_RADIO_COLLECTED,
                       EVENT_TYPE::ENVIRONMENT_ON_FIRE});
        Frames(1);  // first frames: the pools are built, listeners subscribe
    }

    bt::Scene& Scene() { return w.Scene(); }
    Engine& E() { return w.E(); }
    // Frames of 1/64 s: the lifetimes' quarter seconds are whole frames.
    static constexpr float FRAME = 1.0f / 64.0f;
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w.engine->RunFrame(FRAME);
    }

    // A pickup as a drop brings it: from the pool, placed, activated.
    template <typename T = PowerUpItem>
    T* Drop(const std::string& name, glm::vec3 at = glm::vec3(3.0f, 1.0f, 0.0f)) {
        SceneObject* o = pool->GetPooledObject(w.T(name));
        if (o == nullptr) return nullptr;
        o->GetTransform().SetPosition(at);
        o->SetActive(true);
        return o->GetComponent<T>();
    }
    int Posted(EVENT_TYPE e) { return w.posted[e]; }
    int32_t Score() { return ScoreManager::Instance ? ScoreManager::Instance->GetScore() : -1; }

    EnemyWorld w;
    PowerUpManagerEnemy* drops = nullptr;
    ObjectPooler* pool = nullptr;
};

}  // namespace bt::test
