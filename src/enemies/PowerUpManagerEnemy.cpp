#include "enemies/PowerUpManagerEnemy.h"

#include "core/ObjectPooler.h"
#include "core/Statics.h"
#include "enemies/EnemyHealth.h"
#include "enemies/ITakeDamage.h"
#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void PowerUpManagerEnemy::OnCreate() {
    Instance = this;  // the last one created wins
    // The player's health, as the enemies know it: what takes damage on the
    // object tagged "Player". Kept for the drop rules that will read it.
    m_playerHealth.Reset();
    if (SceneObject* player = GetScene().FindWithTag(Tags::PLAYER)) {
        m_playerHealth = dynamic_cast<Component*>(player->GetComponent<ITakeDamage>());
    }
    m_polledObjList.clear();
    for (const PowerUp& p : m_powerUpList) m_polledObjList.push_back(PoolObject{p.powerUp, p.poolCount});
}

void PowerUpManagerEnemy::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) bus->AddListener(EVENT_TYPE::ENEMY_DEAD, BindOnEvent(this));
}

void PowerUpManagerEnemy::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& /*Param*/) {
    if (Event_Type == EVENT_TYPE::ENEMY_DEAD) MakePoweUp(dynamic_cast<EnemyHealth*>(Sender));
}

const Template* PowerUpManagerEnemy::ChoosePowerUp() {
    // An empty table drops nothing.
    if (m_powerUpList.empty()) return nullptr;
    Random& rng = GetScene().GetEngine().Rng();
    const PowerUp& entry = m_powerUpList[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(m_powerUpList.size())))];
    // 0 to 100 inclusive: 101 values.
    const int32_t r = rng.Range(0, 101);
    return r < entry.probability ? entry.powerUp : nullptr;
}

void PowerUpManagerEnemy::MakePoweUp(EnemyHealth* _enemyHealth) {
    const Template* chosen = ChoosePowerUp();
    if (chosen == nullptr || _enemyHealth == nullptr || !ObjectPooler::Instance) return;
    SceneObject* drop = ObjectPooler::Instance->GetPooledObject(chosen);
    if (drop == nullptr) return;
    drop->GetTransform().SetPosition(_enemyHealth->GetTransform().Position() + glm::vec3(0.0f, 1.0f, 0.0f));
    drop->SetActive(true);
}

}  // namespace bt
