/*
 * Registers the player's component classes by name and copies the player's health and death state
 * into the run summary.
 */
#include "player/PlayerComponents.h"

#include "core/GameManager.h"
#include "enemies/EnemyManager.h"
#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/Scene.h"
#include "player/JoystickFire.h"
#include "player/JoystickMove.h"
#include "player/JoystickRotate.h"
#include "player/PlayerAim.h"
#include "player/PlayerController.h"
#include "player/PlayerHealth.h"
#include "player/PlayerModelChanger.h"
#include "player/PositionAdjust.h"

namespace bt {

void RegisterPlayerComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<JoystickMove>("JoystickMove");
    r.Register<JoystickRotate>("JoystickRotate");
    r.Register<JoystickFire>("JoystickFire");
    r.Register<PlayerHealth>("PlayerHealth");
    r.Register<PlayerController>("PlayerController");
    r.Register<PlayerAim>("PlayerAim");
    r.Register<PositionAdjust>("PositionAdjust");
    r.Register<PlayerModelChanger>("PlayerModelChanger");
}

// With neither manager present it adds no keys. With one present but no player found, it writes
// health 0 and dead false, so zero health alone does not mean a death.
void WritePlayerSummary(Engine& engine, nlohmann::json& summary) {
    // Only a level has these figures.
    if (!GameManager::Instance && !EnemyManager::Instance) return;
    // Inactive objects are searched too, so a player that has been switched off still reports its
    // figures.
    PlayerHealth* player = engine.GetScene().FindObjectOfType<PlayerHealth>(true);
    summary["playerHealth"] = player != nullptr ? player->m_health : 0.0f;
    summary["playerDead"] = player != nullptr && player->m_isDead;
}

}  // namespace bt
