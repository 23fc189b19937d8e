#pragma once
// The wave director: starts numbered waves, spawns normal and special
// enemies from the object pool at spawn points around the player, keeps
// count of what is alive, shows the wave and infestation timers, and decides
// when the level is won (enough waves) or lost (too many enemies for too
// long).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "core/LevelServices.h"
#include "core/PoolObject.h"
#include "enemies/EnemyInit.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Template.h"
#include "host/ui/Text.h"

namespace bt {

class EnemyHealth;

class EnemyManager : public Component, public IEnemyPoolSource, public IWaveDirector, public IPoolUser {
public:
    static void Reflect(Fields<EnemyManager>& f);
    static inline Handle<EnemyManager> Instance;

    Handle<SceneObject> m_spawnPointsParent;
    std::vector<Handle<SceneObject>> m_spawnPointsList;
    Handle<SceneObject> m_waveTimerObj;
    Handle<SceneObject> m_infestationTimerObj;
    Handle<Text> m_waveCounterText;
    Handle<Text> m_waveMaxText;
    Handle<Text> m_waveTimerText;
    Handle<Text> m_infestationTimerText;
    const Template* m_birthEffect = nullptr;
    const Template* m_deathEffect = nullptr;
    Handle<SceneObject> m_playerTransform;
    std::vector<EnemyInit> EnemiesSpecial;
    std::vector<EnemyInit> EnemiesNormal;
    std::vector<int32_t> m_enemySpecialCountArray;
    std::vector<int32_t> m_enemyNormalCountArray;
    bool m_spawnOnStart = false;
    int32_t m_maxEnemiesNumber = 0;
    float m_startingNormalDiff = 0.0f;
    float m_diffNormalAdd = 0.0f;
    float m_startingSpecialDiff = 0.0f;
    float m_diffSpecialAdd = 0.0f;
    float m_timeToGameOver = 0.0f;
    float m_timeToNextWave = 0.0f;
    float m_maxTimeToNextWave = 0.0f;
    float m_nextWaveTimeAdd = 0.0f;
    float m_saveDistance = 0.0f;
    float m_spawnNormalInterval = 0.0f;
    float m_spawnSpecialInterval = 0.0f;
    float m_spawnSpecialWaveInterval = 0.0f;
    float m_WavesToUnlock = 0.0f;
    float m_currentNormalDifficulty = 0.0f;
    float m_currentSpecialDifficulty = 0.0f;
    int32_t m_currentWave = 0;
    int32_t m_spawnPositionIndex = 0;
    bool m_enemiesNormalMax = false;
    bool m_enemiesSpecialMax = false;
    bool m_spawnSpecial = false;
    bool m_spawnWave = false;
    bool m_performSpawn = false;
    bool m_isMaxEnemies = false;
    float m_timeToNextWaveLeft = 0.0f;
    float m_timeToGameOverLeft = 0.0f;
    int32_t m_currentEnemyNumber = 0;
    float m_spawnNormalTimer = 0.0f;
    float m_spawnSpecialTimer = 0.0f;
    float EnemyNormalValueSum = 0.0f;
    float EnemySpecialvalueSum = 0.0f;
    // Value counted against the current wave's normal budget: the normal
    // enemies alive when the wave started plus every one it has spawned since.
    // Deaths do not lower it, so a player who kills as fast as enemies arrive
    // still sees the wave's spawning end.
    float m_waveNormalValue = 0.0f;

    int32_t GetCurrentWave() const { return m_currentWave; }
    bool CheckIfCanSpawnAirRaid();
    // A spawn point chosen uniformly; null when there is none.
    Transform* GetRandomTransform();
    void SwitchMaxWaveText(bool m_HasWon) override;

    void SpawnNextWave(bool _isFirst);
    void SpawnNormal();
    void SpawnSpecial();
    // Starts the spawn routine; true when the pool handed out an enemy.
    bool Spawn(Transform* spawnPoint, const Template* enemyType, SceneObject* target, bool Normal);
    Routine GetEnemyObj(Transform* spawnPoint, const Template* enemyType, Handle<SceneObject> target, bool Normal);
    void PlayEffect(const Template* effect, glm::vec3 spawnPoint, glm::quat rotation, EnemyHealth* _enemyHealth);
    void TakeCount(const std::string& _tag, bool _isNormal);
    void AddToSpawnIndex();
    bool CheckIfMaxedOut() const;
    void ClearEnemiesArrays();
    void SetEnemyCountArrays();
    void OnMaxEnemies();
    void OnExitMaxEnemies();
    void SetWaveText();
    void HandleTime();
    void HandleNOrmalEnemies();
    void HandleSpecialEnemies();
    void SetDificulty();
    void AddListenersToEvents();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

    // IEnemyPoolSource: normal kinds first, then special ones.
    void NormalEnemyPoolObjects(std::vector<PoolObject>& out) const override;
    void SpecialEnemyPoolObjects(std::vector<PoolObject>& out) const override;
    // IPoolUser: a birth and a death effect for every pooled enemy.
    void PooledTemplates(std::vector<PoolObject>& out) const override;
    // IWaveDirector, for the level controller.
    int32_t CurrentWave() const override { return m_currentWave; }
    float CurrentNormalDifficulty() const override { return m_currentNormalDifficulty; }
    void GetRandomTransform(glm::vec3& position, glm::quat& rotation) override;

    // Enemies placed and deaths heard since the level started (run summary).
    int32_t SpawnedCount() const { return m_spawnedCount; }
    int32_t KillCount() const { return m_killCount; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    float PlayerDistanceSqr(const Transform& point) const;
    std::vector<int32_t> m_candidates;  // scratch for the special spawner
    int32_t m_spawnedCount = 0;
    int32_t m_killCount = 0;
    bool m_lastSpawnTaken = false;
};

}  // namespace bt
