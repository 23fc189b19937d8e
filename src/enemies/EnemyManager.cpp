/*
 * Paces a level's waves and places enemies from the object pool, keeping a running value of what
 * it has spawned. Each frame the clocks run first and may start a wave, which fixes the value
 * budgets; the two spawners then place enemies at intervals until those budgets are used up.
 * Normal and special enemies have separate sums, timers and rules, and only normal ones count
 * towards the infestation cap. Reaching that cap swaps the wave clock for a game-over clock. Death
 * events come back through the event bus, lower the counts and can bring the next wave forward.
 * OnCreate must have sized the count arrays and collected the spawn points before the first spawn.
 */
#include "enemies/EnemyManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/AudioManager.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "core/Statics.h"
#include "enemies/Attack.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyMovement.h"
#include "enemies/NumberText.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/particles/ParticleSystem.h"

namespace bt {

// EnemiesSpecial is the one list not marked Required: with no special kinds OnCreate leaves the
// burst flag off and SpawnSpecial returns early.
void EnemyManager::Reflect(Fields<EnemyManager>& f) {
    f.Field("m_spawnPointsParent", &EnemyManager::m_spawnPointsParent)
        .Required()
        .Field("m_waveTimerObj", &EnemyManager::m_waveTimerObj)
        .Required()
        .Field("m_infestationTimerObj", &EnemyManager::m_infestationTimerObj)
        .Required()
        .Field("m_waveCounterText", &EnemyManager::m_waveCounterText)
        .Required()
        .Field("m_waveMaxText", &EnemyManager::m_waveMaxText)
        .Required()
        .Field("m_waveTimerText", &EnemyManager::m_waveTimerText)
        .Required()
        .Field("m_infestationTimerText", &EnemyManager::m_infestationTimerText)
        .Required()
        .Field("m_birthEffect", &EnemyManager::m_birthEffect)
        .Required()
        .Field("m_deathEffect", &EnemyManager::m_deathEffect)
        .Required()
        .Field("EnemiesSpecial", &EnemyManager::EnemiesSpecial)
        .Field("EnemiesNormal", &EnemyManager::EnemiesNormal)
        .Required()
        .Field("m_spawnOnStart", &EnemyManager::m_spawnOnStart)
        .Field("m_maxEnemiesNumber", &EnemyManager::m_maxEnemiesNumber)
        .Field("m_startingNormalDiff", &EnemyManager::m_startingNormalDiff)
        .Field("m_diffNormalAdd", &EnemyManager::m_diffNormalAdd)
        .Field("m_startingSpecialDiff", &EnemyManager::m_startingSpecialDiff)
        .Field("m_diffSpecialAdd", &EnemyManager::m_diffSpecialAdd)
        .Field("m_timeToGameOver", &EnemyManager::m_timeToGameOver)
        .Field("m_timeToNextWave", &EnemyManager::m_timeToNextWave)
        .Field("m_maxTimeToNextWave", &EnemyManager::m_maxTimeToNextWave)
        .Field("m_nextWaveTimeAdd", &EnemyManager::m_nextWaveTimeAdd)
        .Field("m_saveDistance", &EnemyManager::m_saveDistance)
        .Field("m_spawnNormalInterval", &EnemyManager::m_spawnNormalInterval)
        .Field("m_spawnSpecialInterval", &EnemyManager::m_spawnSpecialInterval)
        .Field("m_spawnSpecialWaveInterval", &EnemyManager::m_spawnSpecialWaveInterval)
        .Field("m_WavesToUnlock", &EnemyManager::m_WavesToUnlock);
}

void EnemyManager::OnCreate() {
    // A second director does not publish itself.
    if (!Instance) {
        Instance = this;
        Published<IWaveDirector>::Set(this);  // for the level controller
    }
    m_playerTransform = GetScene().FindWithTag("Player");
    // The count arrays run parallel to the kind lists and share their indices, so a kind added
    // later would need them sized again.
    SetEnemyCountArrays();
    // Starting true lets the first burst skip m_spawnSpecialWaveInterval. The special budget is
    // still 0 here, so nothing special spawns until a wave sets it.
    m_spawnSpecial = !EnemiesSpecial.empty();
    if (m_spawnPointsParent) {
        for (Transform* child : m_spawnPointsParent->GetTransform().Children()) m_spawnPointsList.emplace_back(child->Owner());
    }
    // The candidates can never outnumber the spawn points, so SpawnSpecial fills this list without
    // allocating during play.
    m_candidates.reserve(m_spawnPointsList.size());
}

void EnemyManager::OnFirstFrame() {
    // Listening starts before the first wave, so no death from that wave can be missed.
    AddListenersToEvents();
    if (m_spawnOnStart) {
        m_performSpawn = true;
        SpawnNextWave(true);
    }
}

void EnemyManager::AddListenersToEvents() {
    EventManager* bus = EventManager::Instance.Get();
    if (bus == nullptr) return;
    for (EVENT_TYPE e : {EVENT_TYPE::ENEMY_DEAD, EVENT_TYPE::WIN, EVENT_TYPE::PLAYER_DEAD, EVENT_TYPE::CONTINUE_GAME}) {
        bus->AddListener(e, BindOnEvent(this));
    }
}

// The clocks go first so that a wave started by HandleTime can already spawn in the same frame.
// While m_performSpawn is false the timers stand still too.
void EnemyManager::OnFrame() {
    if (!m_performSpawn) return;
    HandleTime();
    HandleSpecialEnemies();
    HandleNOrmalEnemies();
}

// Squared distance, which spares a root; callers compare it with squared radii. Without a player
// it is the largest float, so each live point passes the normal spawner's safe radius but fails
// the special spawner's upper limit.
float EnemyManager::PlayerDistanceSqr(const Transform& point) const {
    if (!m_playerTransform) return std::numeric_limits<float>::max();
    const glm::vec3 d = point.Position() - m_playerTransform->GetTransform().Position();
    return glm::dot(d, d);
}

void EnemyManager::SetEnemyCountArrays() {
    m_enemyNormalCountArray.assign(EnemiesNormal.size(), 0);
    m_enemySpecialCountArray.assign(EnemiesSpecial.size(), 0);
}

// With true the "/N" goal beside the wave counter is cleared, since there is no goal left to
// reach; with false it is written from m_WavesToUnlock.
void EnemyManager::SwitchMaxWaveText(bool m_HasWon) {
    if (!m_waveMaxText) return;
    if (m_HasWon) {
        m_waveMaxText->text.clear();
        return;
    }
    std::string number;
    WriteFloatText(number, m_WavesToUnlock);
    m_waveMaxText->text = "/" + number;
}

void EnemyManager::SetDificulty() {
    const auto w = static_cast<float>(m_currentWave);
    m_currentNormalDifficulty = EnemyNormalValueSum + m_startingNormalDiff + m_diffNormalAdd * w;
    m_currentSpecialDifficulty = m_startingSpecialDiff + m_diffSpecialAdd * w;
}

void EnemyManager::SpawnNextWave(bool _isFirst) {
    // A wave that is still spawning cannot be restarted. HandleTime calls again each frame while
    // the clock is at or below zero, so an overdue wave starts once the current one has finished
    // spawning.
    if (m_spawnWave) return;
    if (AudioManager::Instance) AudioManager::Instance->PlayAmbient(std::string(Statics::ENEMY_BIRTH_FX), false);
    m_spawnWave = true;
    GameManager* gm = GameManager::Instance.Get();
    // m_currentWave still holds the number of waves already started. With m_WavesToUnlock at 10,
    // the unlock comes when the eleventh wave is about to start, not when the tenth does.
    if (!_isFirst && gm != nullptr && !gm->m_HasWon && m_WavesToUnlock <= static_cast<float>(m_currentWave)) {
        gm->UnlockNextLevel();
        SwitchMaxWaveText(true);
    }
    const auto w = static_cast<float>(m_currentWave);
    // The value already alive is added to the budget and is also where m_waveNormalValue starts,
    // so survivors do not shrink the wave. With 5 alive, a start of 10, 2 added per wave and w =
    // 3, the budget is 21 and the count starts at 5, leaving 16 to spawn.
    m_currentNormalDifficulty = EnemyNormalValueSum + m_startingNormalDiff + m_diffNormalAdd * w;
    m_currentSpecialDifficulty = m_startingSpecialDiff + m_diffSpecialAdd * w;
    // Later waves get more time, up to m_maxTimeToNextWave. With 20 plus 5 per wave and a maximum
    // of 40, the waves get 20, 25, 30, 35, 40 and then stay at 40.
    m_timeToNextWaveLeft = std::clamp(m_timeToNextWave + m_nextWaveTimeAdd * w, 0.0f, m_maxTimeToNextWave);
    m_waveNormalValue = EnemyNormalValueSum;
    if (m_playerTransform) {
        // Nearest first; equal distances keep their order.
        std::stable_sort(m_spawnPointsList.begin(), m_spawnPointsList.end(),
                         [this](const Handle<SceneObject>& a, const Handle<SceneObject>& b) {
                             // Points whose object is gone sort to the end.
                             const float da = a ? PlayerDistanceSqr(a->GetTransform()) : std::numeric_limits<float>::max();
                             const float db = b ? PlayerDistanceSqr(b->GetTransform()) : std::numeric_limits<float>::max();
                             return da < db;
                         });
    }
    m_currentWave += 1;
    // Index 0 is now the point nearest the player, so the wave fills outwards from there. The
    // order is not refreshed until the next wave, even if the player moves.
    m_spawnPositionIndex = 0;
    SetWaveText();
}

void EnemyManager::SetWaveText() {
    if (m_waveCounterText) WriteIntText(m_waveCounterText->text, m_currentWave);
}

void EnemyManager::HandleTime() {
    const float dt = GetScene().GetEngine().Time().DeltaTime();
    // The two clocks exclude each other: during an infestation the time to the next wave is frozen
    // and only the game-over time runs.
    if (m_isMaxEnemies) {
        m_timeToGameOverLeft -= dt;
        if (m_infestationTimerText) WriteWholeText(m_infestationTimerText->text, m_timeToGameOverLeft);
        GameManager* gm = GameManager::Instance.Get();
        const bool over = gm != nullptr && gm->m_IsGameOver;
        // The game-over test keeps PLAYER_DEAD from being posted again on later frames while the
        // clock stays below zero.
        if (m_timeToGameOverLeft <= 0.0f && !over) {
            if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::PLAYER_DEAD, this);
        }
    } else {
        m_timeToNextWaveLeft -= dt;
        if (m_waveTimerText) WriteWholeText(m_waveTimerText->text, m_timeToNextWaveLeft);
    }
    if (m_timeToNextWaveLeft <= 0.0f) SpawnNextWave(false);
}

void EnemyManager::HandleNOrmalEnemies() {
    if (!m_spawnWave) return;
    m_spawnNormalTimer += GetScene().GetEngine().Time().DeltaTime();
    if (m_spawnNormalTimer > m_spawnNormalInterval && m_waveNormalValue < m_currentNormalDifficulty) {
        // Reset before the attempt, so a spawn that SpawnNormal skips also costs a full interval
        // instead of being retried every frame.
        m_spawnNormalTimer = 0.0f;
        SpawnNormal();
        // Reaching the cap cuts the wave short; whatever is left of its budget is dropped, not
        // carried over.
        if (m_currentEnemyNumber >= m_maxEnemiesNumber) {
            OnMaxEnemies();
            m_spawnWave = false;
        }
        // The wave has spawned its budget.
        if (m_waveNormalValue >= m_currentNormalDifficulty) m_spawnWave = false;
    }
}

// Alternates between a burst and a pause. A burst places one special enemy per interval until the
// special sum reaches the budget. The pause is timed only while that sum is below 1, so the
// special enemies must be gone before m_spawnSpecialWaveInterval starts to count.
void EnemyManager::HandleSpecialEnemies() {
    const float dt = GetScene().GetEngine().Time().DeltaTime();
    if (m_spawnSpecial) {
        m_spawnSpecialTimer += dt;
        if (m_spawnSpecialTimer > m_spawnSpecialInterval && EnemySpecialvalueSum < m_currentSpecialDifficulty) {
            SpawnSpecial();
            m_spawnSpecialTimer = 0.0f;
            if (EnemySpecialvalueSum >= m_currentSpecialDifficulty) m_spawnSpecial = false;
        }
    } else if (EnemySpecialvalueSum < 1.0f) {
        m_spawnSpecialTimer += dt;
        if (m_spawnSpecialTimer >= m_spawnSpecialWaveInterval) {
            m_spawnSpecial = true;
            m_spawnSpecialTimer = 0.0f;
        }
    }
}

void EnemyManager::AddToSpawnIndex() {
    m_spawnPositionIndex += 1;
    if (m_spawnPositionIndex >= static_cast<int32_t>(m_spawnPointsList.size())) m_spawnPositionIndex = 0;
}

void EnemyManager::SpawnNormal() {
    if (EnemiesNormal.empty() || m_spawnPointsList.empty()) return;
    Random& rng = GetScene().GetEngine().Rng();
    // The kind is drawn before the point is known and is not redrawn when it turns out to be full;
    // the next interval draws again.
    const int32_t k = rng.Range(0, static_cast<int32_t>(EnemiesNormal.size()));
    SceneObject* target = m_playerTransform.Get();
    const int32_t count = static_cast<int32_t>(m_spawnPointsList.size());
    if (m_spawnPositionIndex < 0 || m_spawnPositionIndex >= count) m_spawnPositionIndex = 0;
    const float safeSqr = m_saveDistance * m_saveDistance;
    // Skip the points inside the safe radius, but look at every point at most
    // once: when all of them are too close to the player, this spawn is
    // skipped and the next interval tries again.
    int32_t checked = 0;
    while (true) {
        const Handle<SceneObject>& p = m_spawnPointsList[static_cast<size_t>(m_spawnPositionIndex)];
        // Strictly greater, so a point exactly on the safe radius is rejected, as is one whose
        // object is gone. With m_saveDistance at 10 the squared distance must exceed 100.
        if (p && PlayerDistanceSqr(p->GetTransform()) > safeSqr) break;
        // With 4 points the fourth rejection returns, after three advances, so the loop cannot run
        // forever.
        if (++checked >= count) return;
        AddToSpawnIndex();
    }
    if (m_enemyNormalCountArray[static_cast<size_t>(k)] >= EnemiesNormal[static_cast<size_t>(k)].MaxCount) return;
    Transform* point = &m_spawnPointsList[static_cast<size_t>(m_spawnPositionIndex)]->GetTransform();
    // Count the enemy only when the pool actually handed one out; an
    // exhausted pool leaves the counters, the quota and the spawn index as
    // they were.
    if (Spawn(point, EnemiesNormal[static_cast<size_t>(k)].m_EnemyPolledObj.Object, target, true)) {
        m_currentEnemyNumber += 1;
        m_enemyNormalCountArray[static_cast<size_t>(k)] += 1;
        // Moving on after each placement spreads the wave over the points, from near to far,
        // instead of stacking enemies on one.
        AddToSpawnIndex();
    }
    // Once every kind has reached its MaxCount all counts restart at zero, so the quotas shape the
    // mix of kinds in rounds and do not end the spawning; the budget and the cap do that.
    m_enemiesNormalMax = CheckIfMaxedOut();
    if (m_enemiesNormalMax) ClearEnemiesArrays();
}

bool EnemyManager::CheckIfMaxedOut() const {
    for (size_t i = 0; i < EnemiesNormal.size(); ++i) {
        if (m_enemyNormalCountArray[i] < EnemiesNormal[i].MaxCount) return false;
    }
    return true;
}

void EnemyManager::ClearEnemiesArrays() { std::fill(m_enemyNormalCountArray.begin(), m_enemyNormalCountArray.end(), 0); }

void EnemyManager::SpawnSpecial() {
    if (EnemiesSpecial.empty() || m_spawnPointsList.empty()) return;
    Random& rng = GetScene().GetEngine().Rng();
    const float safeSqr = m_saveDistance * m_saveDistance;
    // The points between the safe radius and 50 units from the player; a
    // uniform pick among them is what picking at random until one fits
    // gives, and it ends. With no such point this burst slot is skipped.
    m_candidates.clear();
    for (size_t i = 0; i < m_spawnPointsList.size(); ++i) {
        const Handle<SceneObject>& p = m_spawnPointsList[i];
        if (!p) continue;
        const float d = PlayerDistanceSqr(p->GetTransform());
        // Both ends are inclusive; 2500 is 50 squared. The list keeps indices into
        // m_spawnPointsList, which hold only until the next wave sorts it, so it is rebuilt on
        // every call.
        if (d <= 2500.0f && d >= safeSqr) m_candidates.push_back(static_cast<int32_t>(i));
    }
    if (m_candidates.empty()) return;
    const int32_t pick = m_candidates[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(m_candidates.size())))];
    Transform* point = &m_spawnPointsList[static_cast<size_t>(pick)]->GetTransform();
    const int32_t k = rng.Range(0, static_cast<int32_t>(EnemiesSpecial.size()));
    const Template* kind = EnemiesSpecial[static_cast<size_t>(k)].m_EnemyPolledObj.Object;
    Log::Debug((kind != nullptr ? kind->Name() : std::string("?")) + std::to_string(k));
    // The result is not needed: special enemies do not enter the live count, and GetEnemyObj adds
    // their value itself.
    Spawn(point, kind, m_playerTransform.Get(), false);
    m_spawnSpecialTimer = 0.0f;
}

// A routine cannot return a value to its starter, so the outcome travels through m_lastSpawnTaken.
// This relies on StartRoutine running the body up to its first wait before it returns; a pool
// lookup moved behind a co_await would make every spawn look failed.
bool EnemyManager::Spawn(Transform* spawnPoint, const Template* enemyType, SceneObject* target, bool Normal) {
    if (spawnPoint == nullptr) return false;
    m_lastSpawnTaken = false;
    StartRoutine(GetEnemyObj(spawnPoint, enemyType, target, Normal));
    return m_lastSpawnTaken;
}

// The raw pointers are read only before the first wait, since they may not outlive it. Target,
// health and position are set while the enemy is still inactive, and it is switched on only after
// that.
Routine EnemyManager::GetEnemyObj(Transform* spawnPoint, const Template* enemyType, Handle<SceneObject> target,
                                  bool Normal) {
    SceneObject* obj = ObjectPooler::Instance ? ObjectPooler::Instance->GetPooledObject(enemyType) : nullptr;
    if (obj == nullptr) co_return;
    m_lastSpawnTaken = true;
    m_spawnedCount += 1;
    EnemyHealth* health = obj->GetComponent<EnemyHealth>();
    if (auto* movement = obj->GetComponent<EnemyMovement>()) movement->m_Target = target;
    if (auto* attack = obj->GetComponent<Attack>(); attack != nullptr && target) attack->PrepareTarget(*target);
    if (health != nullptr) {
        // Must be right for each reuse of a pooled enemy: when it dies, OnEvent reads this flag to
        // choose which counts to lower.
        health->m_IsNormal = Normal;
        if (Normal) {
            // Both sums grow by the same value here, but m_waveNormalValue only measures the
            // wave's spending and is set anew when a wave starts.
            EnemyNormalValueSum += health->m_EnemyValue;
            m_waveNormalValue += health->m_EnemyValue;
        } else {
            EnemySpecialvalueSum += health->m_EnemyValue;
        }
        health->ResetEnemy();
    }
    Transform& t = obj->GetTransform();
    t.SetPosition(spawnPoint->Position());
    if (m_playerTransform) t.LookAt(m_playerTransform->GetTransform().Position());
    PlayEffect(m_birthEffect, t.Position(), t.Rotation(), health);
    obj->SetActive(true);
    // From here the routine spans several frames in which the object may be destroyed, so it is
    // reached through a handle that is tested after each wait.
    Handle<SceneObject> self(obj);
    // The full size is read before the scale is zeroed. Each axis then grows by one unit per
    // second, so an enemy of size 1.5 takes about a second and a half.
    const glm::vec3 full = t.LocalScale();
    t.SetLocalScale(glm::vec3(0.0f));
    while (self && self->GetTransform().LocalScale().x < full.x) {
        // An enemy that dies while growing gets its full size back, so that
        // its next spawn grows to the right size.
        if (!self->ActiveInHierarchy()) break;
        Transform& st = self->GetTransform();
        st.SetLocalScale(st.LocalScale() + glm::vec3(1.0f) * GetScene().GetEngine().Time().DeltaTime());
        co_await WaitFrame{};
    }
    // Sets the exact size, because the last step can overshoot and the loop watches only x while
    // the other axes may differ.
    if (self) self->GetTransform().SetLocalScale(full);
}

void EnemyManager::PlayEffect(const Template* effect, glm::vec3 spawnPoint, glm::quat /*rotation*/,
                              EnemyHealth* _enemyHealth) {
    if (effect == nullptr || !ObjectPooler::Instance) return;
    SceneObject* fx = ObjectPooler::Instance->GetPooledObject(effect);
    if (fx == nullptr) return;
    fx->GetTransform().SetPosition(spawnPoint);
    // The first two particle systems take the enemy's birth materials.
    ParticleSystem* first = nullptr;
    ParticleSystem* second = nullptr;
    // Walks the effect depth first, an object's own components before its children, and stops at
    // the second particle system. The lambda receives itself as an argument because it cannot name
    // itself in order to recurse.
    auto visit = [&](auto&& self, SceneObject* o) -> void {
        if (second != nullptr) return;
        for (const auto& c : o->Components()) {
            if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) {
                if (first == nullptr) {
                    first = ps;
                } else if (second == nullptr) {
                    second = ps;
                    return;
                }
            }
        }
        for (Transform* child : o->GetTransform().Children()) self(self, child->Owner());
    };
    visit(visit, fx);
    // Both systems must be found, or neither material is changed. Pooled effects are reused, so
    // the materials are written again for each enemy.
    if (first != nullptr && second != nullptr && _enemyHealth != nullptr) {
        first->material = _enemyHealth->m_BirthMaterial1;
        second->material = _enemyHealth->m_BirthMaterial2;
    }
    fx->SetActive(true);
}

void EnemyManager::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param) {
    switch (Event_Type) {
        case EVENT_TYPE::ENEMY_DEAD: {
            // Counts each death heard, even when the sender is not an EnemyHealth and the rest of
            // the case is skipped.
            m_killCount += 1;
            auto* enemy = dynamic_cast<EnemyHealth*>(Sender);
            if (enemy == nullptr) break;
            // Only normal spawns raise the live count, so only normal deaths
            // lower it; special enemies stay outside the infestation cap.
            if (enemy->m_IsNormal) m_currentEnemyNumber -= 1;
            const Transform& t = enemy->GetTransform();
            PlayEffect(m_deathEffect, t.Position() + glm::vec3(0.0f, 1.5f, 0.0f), t.Rotation(), enemy);
            TakeCount(enemy->Owner()->Tag(), enemy->m_IsNormal);
            break;
        }
        case EVENT_TYPE::PLAYER_DEAD:
        case EVENT_TYPE::WIN: m_performSpawn = false; break;
        case EVENT_TYPE::CONTINUE_GAME: {
            // A missing payload or one of another type counts as false, and in that case the
            // infestation clock is refilled.
            const bool* byDeath = std::get_if<bool>(&Param);
            const bool dead = byDeath != nullptr && *byDeath;
            Log::Debug(dead ? "True" : "False");
            m_performSpawn = true;
            if (!dead) m_timeToGameOverLeft = m_timeToGameOver;
            break;
        }
        default: break;
    }
}

void EnemyManager::TakeCount(const std::string& _tag, bool _isNormal) {
    std::vector<EnemyInit>& kinds = _isNormal ? EnemiesNormal : EnemiesSpecial;
    std::vector<int32_t>& counts = _isNormal ? m_enemyNormalCountArray : m_enemySpecialCountArray;
    for (size_t i = 0; i < kinds.size() && i < counts.size(); ++i) {
        const Template* t = kinds[i].m_EnemyPolledObj.Object;
        // Kinds are matched by tag alone, so kinds in one list need distinct tags; otherwise one
        // death lowers the count of each that shares it.
        if (t != nullptr && t->Tag() == _tag) counts[i] -= 1;
    }
    // An almost empty field brings the next wave at once instead of waiting for the clock. An
    // infestation also ends here, not when the live count drops below the cap. The dying enemy's
    // value must be taken off the sum before ENEMY_DEAD is handled, or this test still sees it as
    // alive.
    if (EnemyNormalValueSum < 3.0f) {
        if (m_isMaxEnemies) OnExitMaxEnemies();
        SpawnNextWave(false);
    }
}

void EnemyManager::OnMaxEnemies() {
    // Each infestation starts with the full time; nothing carries over from an earlier one.
    m_timeToGameOverLeft = m_timeToGameOver;
    if (m_infestationTimerObj) m_infestationTimerObj->SetActive(true);
    if (m_waveTimerObj) m_waveTimerObj->SetActive(false);
    m_isMaxEnemies = true;
}

void EnemyManager::OnExitMaxEnemies() {
    m_timeToGameOverLeft = m_timeToGameOver;
    if (m_infestationTimerObj) m_infestationTimerObj->SetActive(false);
    if (m_waveTimerObj) m_waveTimerObj->SetActive(true);
    m_isMaxEnemies = false;
}

bool EnemyManager::CheckIfCanSpawnAirRaid() {
    // The chance is one in n and falls as the waves get harder. The difficulty is cut to a whole
    // number first: 12.7 gives n = 96.
    const int32_t n = 8 * static_cast<int32_t>(m_currentNormalDifficulty);
    return GetScene().GetEngine().Rng().Range(0, n) == 0;
}

Transform* EnemyManager::GetRandomTransform() {
    if (m_spawnPointsList.empty()) return nullptr;
    const int32_t i = GetScene().GetEngine().Rng().Range(0, static_cast<int32_t>(m_spawnPointsList.size()));
    const Handle<SceneObject>& p = m_spawnPointsList[static_cast<size_t>(i)];
    // The chosen point may be gone, which also gives null; no second point is tried, so callers
    // must handle null even when the list is not empty.
    return p ? &p->GetTransform() : nullptr;
}

// When no point is found both outputs keep their values, so the caller should set them beforehand.
void EnemyManager::GetRandomTransform(glm::vec3& position, glm::quat& rotation) {
    if (Transform* t = GetRandomTransform()) {
        position = t->Position();
        rotation = t->Rotation();
    }
}

void EnemyManager::NormalEnemyPoolObjects(std::vector<PoolObject>& out) const {
    for (const EnemyInit& e : EnemiesNormal) out.push_back(e.m_EnemyPolledObj);
}

void EnemyManager::PooledTemplates(std::vector<PoolObject>& out) const {
    // Summed in 64 bits and capped afterwards, so large counts cannot overflow. Negative counts
    // add nothing: 10, 5 and -1 give 15 of each effect.
    int64_t enemies = 0;
    for (const EnemyInit& e : EnemiesNormal) enemies += std::max(0, e.m_EnemyPolledObj.Count);
    for (const EnemyInit& e : EnemiesSpecial) enemies += std::max(0, e.m_EnemyPolledObj.Count);
    const auto n = static_cast<int32_t>(std::min<int64_t>(enemies, std::numeric_limits<int32_t>::max()));
    if (n < 1) return;
    if (m_birthEffect != nullptr) out.push_back(PoolObject{m_birthEffect, n});
    if (m_deathEffect != nullptr) out.push_back(PoolObject{m_deathEffect, n});
}

void EnemyManager::SpecialEnemyPoolObjects(std::vector<PoolObject>& out) const {
    for (const EnemyInit& e : EnemiesSpecial) out.push_back(e.m_EnemyPolledObj);
}

}  // namespace bt
