/*
 * Connects the enemy components to the host: one function registers them by name, the other writes
 * the enemy figures of a run into a JSON summary. The summary only reads state, gathered from the
 * game manager, the wave director, the score manager and a search of the scene. Either of the
 * first two is enough for a summary, and figures whose source is absent are written as 0.
 */
#include "enemies/EnemyComponents.h"

#include "core/GameManager.h"
#include "core/ScoreManager.h"
#include "enemies/Attack.h"
#include "enemies/EnemyAttack.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyManager.h"
#include "enemies/EnemyMovement.h"
#include "enemies/EnemyScore.h"
#include "enemies/HitFlash.h"
#include "enemies/PowerUpManagerEnemy.h"
#include "enemies/StatePatternEnemy.h"
#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/Scene.h"

namespace bt {

void RegisterEnemyComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<EnemyManager>("EnemyManager");
    r.Register<EnemyMovement>("EnemyMovement");
    r.Register<EnemyHealth>("EnemyHealth");
    r.Register<Attack>("Attack");
    r.Register<EnemyAttack>("EnemyAttack");
    r.Register<EnemyScore>("EnemyScore");
    r.Register<PowerUpManagerEnemy>("PowerUpManagerEnemy");
    r.Register<StatePatternEnemy>("StatePatternEnemy");
    r.Register<HitFlash>("HitFlash");
}

void WriteEnemySummary(Engine& engine, nlohmann::json& summary) {
    GameManager* gm = GameManager::Instance.Get();
    EnemyManager* waves = EnemyManager::Instance.Get();
    // Only a level has these figures.
    if (gm == nullptr && waves == nullptr) return;
    // A loss is tested first and so outranks a win. A win counts only once its sequence has
    // started; until then the outcome stays "playing" although "levelWon" is already true.
    const char* outcome = "playing";
    if (gm != nullptr && gm->m_IsGameOver) {
        outcome = "lost";
    } else if (gm != nullptr && gm->m_HasWon && gm->WinSequenceStarted()) {
        outcome = "won";
    }
    summary["outcome"] = outcome;
    summary["levelWon"] = gm != nullptr && gm->m_HasWon;
    summary["wave"] = waves != nullptr ? waves->m_currentWave : 0;
    summary["enemiesSpawned"] = waves != nullptr ? waves->SpawnedCount() : 0;
    // Living enemies: the copies of the enemy pools that are out in play.
    int32_t alive = 0;
    // Counted from the scene rather than as spawned minus killed, so it does not depend on those
    // two counters agreeing.
    if (waves != nullptr) {
        std::vector<EnemyHealth*> enemies;
        engine.GetScene().FindObjectsOfType<EnemyHealth>(enemies, false);
        for (const EnemyHealth* e : enemies) {
            if (!e->m_IsDead) ++alive;
        }
    }
    summary["enemiesAlive"] = alive;
    summary["kills"] = waves != nullptr ? waves->KillCount() : 0;
    summary["score"] = ScoreManager::Instance ? ScoreManager::Instance->GetScore() : 0;
}

}  // namespace bt
