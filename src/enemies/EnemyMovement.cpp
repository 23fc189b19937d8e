#include "enemies/EnemyMovement.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "enemies/EnemyAttack.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyManager.h"
#include "host/Engine.h"
#include "host/Scene.h"
#include "host/animation/Animator.h"
#include "host/audio/AudioSource.h"
#include "host/world/NavigationSystem.h"

namespace bt {

void EnemyMovement::Reflect(Fields<EnemyMovement>& f) {
    f.Field("m_IdleClips", &EnemyMovement::m_IdleClips)
        .Field("m_movementMultiplier", &EnemyMovement::m_movementMultiplier)
        .Field("m_chaseSpeed", &EnemyMovement::m_chaseSpeed)
        .Field("m_walkSpeed", &EnemyMovement::m_walkSpeed)
        .Field("m_chaseDistance", &EnemyMovement::m_chaseDistance)
        .Field("m_attackDistance", &EnemyMovement::m_attackDistance)
        .Field("m_walkInterval", &EnemyMovement::m_walkInterval)
        .Field("m_chaseInterval", &EnemyMovement::m_chaseInterval)
        .Field("m_attackInterval", &EnemyMovement::m_attackInterval)
        .Field("m_idleSoundTimeRange", &EnemyMovement::m_idleSoundTimeRange)
        .Operation("OnContinueGame", &EnemyMovement::OnContinueGame);
}

void EnemyMovement::OnCreate() {
    // The director already knows the player; a scene without one searches.
    if (EnemyManager::Instance && EnemyManager::Instance->m_playerTransform) {
        m_playerTransform = EnemyManager::Instance->m_playerTransform;
    } else {
        m_playerTransform = GetScene().FindWithTag("Player");
    }
    m_navMeshAgent = GetComponent<NavMeshAgent>();
    m_anim = GetComponent<Animator>();
    m_enemyAttack = GetComponent<EnemyAttack>();
    m_transform = &GetTransform();
    m_enemyHealth = GetComponent<EnemyHealth>();
    m_audio = GetComponent<AudioSource>();
}

void EnemyMovement::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::PLAYER_DEAD, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::CONTINUE_GAME, BindOnEvent(this));
    }
    m_chaseWFS = WaitSeconds{m_chaseInterval};
    m_walkWFS = WaitSeconds{m_walkInterval};
    m_attackWFS = WaitSeconds{m_attackInterval};
    if (m_Target) StartRoutine(BornCo(m_Target));
}

void EnemyMovement::OnEnable() {
    if (m_Target) StartRoutine(BornCo(m_Target));
}

Routine EnemyMovement::BornCo(Handle<SceneObject> target) {
    Engine& engine = GetScene().GetEngine();
    m_currentIdleSoundTimer = 0.0f;
    // The growl's timing is sound only; the birth delay is play.
    Random& sound = engine.CosmeticRng(CosmeticStream::SOUND);
    m_timeToIdleSound = sound.Range(m_idleSoundTimeRange.x, m_idleSoundTimeRange.y);
    co_await WaitSeconds{engine.Rng().Range(0.0f, 1.0f)};
    if (m_navMeshAgent != nullptr) m_navMeshAgent->Warp(m_transform->Position());
    StartRoutine(Walk(target));
}

Routine EnemyMovement::Walk(Handle<SceneObject> target) {
    m_AIstate = AI_STATE::IDLE;
    if (m_anim != nullptr) {
        m_anim->SetInteger("Idle_int", 0);
        m_anim->SetBool("Idle_b", false);
        m_anim->SetBool("Chase_b", false);
        m_anim->SetFloat("Speed_f", m_walkSpeed);
        m_anim->SetBool("Attack_b", false);
    }
    const float chaseSqr = m_chaseDistance * m_chaseDistance;
    while (target) {
        const glm::vec3 to = target->GetTransform().Position();
        if (m_navMeshAgent != nullptr) m_navMeshAgent->SetDestination(to);
        const glm::vec3 d = to - m_transform->Position();
        m_playerToEnemyDistanceSqr = glm::dot(d, d);
        // Walking turns into chasing at the chase distance itself (<=), and
        // chasing turns back only beyond it (>), so exactly one of the two
        // holds at every distance.
        if (m_playerToEnemyDistanceSqr <= chaseSqr) {
            StopAllRoutines();
            StartRoutine(Chase(target));
            co_return;
        }
        co_await m_walkWFS;
    }
}

Routine EnemyMovement::Chase(Handle<SceneObject> target) {
    m_AIstate = AI_STATE::CHASE;
    if (m_anim != nullptr) {
        m_anim->SetFloat("Speed_f", m_chaseSpeed);
        m_anim->SetBool("Chase_b", true);
        m_anim->SetBool("Attack_b", false);
    }
    const float chaseSqr = m_chaseDistance * m_chaseDistance;
    while (target) {
        if (m_navMeshAgent != nullptr) m_navMeshAgent->SetDestination(target->GetTransform().Position());
        DistanceCheck(target->GetTransform());
        if (m_InAttackingRange) {
            m_isAttacking = true;
            StopAllRoutines();
            StartRoutine(Attack(target));
            co_return;
        }
        if (m_playerToEnemyDistanceSqr > chaseSqr) {  // strictly beyond: see Walk
            StopAllRoutines();
            StartRoutine(Walk(target));
            co_return;
        }
        co_await m_chaseWFS;
    }
}

Routine EnemyMovement::Attack(Handle<SceneObject> target) {
    m_AIstate = AI_STATE::ATTACK;
    while (target) {
        DistanceCheck(target->GetTransform());
        if (m_anim != nullptr) m_anim->SetBool("Attack_b", m_isAttacking);
        if (!m_InAttackingRange) {
            StopAllRoutines();
            StartRoutine(Chase(target));
            co_return;
        }
        co_await m_attackWFS;
    }
}

void EnemyMovement::DistanceCheck(const Transform& _target) {
    const glm::vec3 d = _target.Position() - m_transform->Position();
    m_playerToEnemyDistanceSqr = glm::dot(d, d);
    const float stopping = m_navMeshAgent != nullptr ? m_navMeshAgent->stoppingDistance : 0.0f;
    const float reach = stopping + m_attackDistance;
    m_InAttackingRange = m_playerToEnemyDistanceSqr <= reach * reach;
}

void EnemyMovement::ChangeChaseSpeedWhenOnFire(float modifier) {
    if (m_anim != nullptr) m_anim->SetFloat("Speed_f", m_chaseSpeed * modifier);
}

void EnemyMovement::OnFrame() {
    if (!m_isAttacking || !m_Target) return;
    const glm::vec3 d = m_Target->GetTransform().Position() - m_transform->Position();
    if (glm::dot(d, d) < 1e-12f) return;
    const glm::quat have = m_transform->Rotation();
    const glm::quat want = glm::quatLookAtLH(glm::normalize(d), glm::vec3(0, 1, 0));
    // Normalised linear interpolation along the shorter way.
    const glm::quat w = glm::dot(have, want) < 0.0f ? -want : want;
    m_transform->SetRotation(glm::normalize(have * 0.9f + w * 0.1f));
}

void EnemyMovement::OnAnimatorMoved() {
    if (m_anim == nullptr) return;
    // The animator's update may cover more than this frame (held while culled).
    const float dt = m_anim->StepSeconds();
    const glm::vec3 delta = m_anim->DeltaPosition();
    if (m_navMeshAgent != nullptr && dt > 0.0f) m_navMeshAgent->SetSpeed(glm::length(delta) / dt * m_movementMultiplier);
    const glm::quat turn = m_anim->DeltaRotation();
    if (turn != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) m_transform->SetRotation(m_transform->Rotation() * turn);
    HandleIdleSounds();
}

void EnemyMovement::PrefetchForAnimatorMoved() const {
    // The step reads the rest of this component (the animator asked for its
    // leading lines) and sets the agent's speed.
    const auto lines = [](const void* object, size_t bytes) {
        const char* p = static_cast<const char*>(object);
        for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
    };
    lines(this, sizeof(EnemyMovement));
    if (m_navMeshAgent != nullptr) lines(m_navMeshAgent, sizeof(NavMeshAgent));
}

void EnemyMovement::HandleIdleSounds() {
    if (m_AIstate == AI_STATE::ATTACK) return;
    // Called with each animator update (m_anim is set), which may cover
    // several frames.
    m_currentIdleSoundTimer += m_anim->StepSeconds();
    if (m_currentIdleSoundTimer <= m_timeToIdleSound) return;
    // Only a growl that is due asks whether the enemy is dead (its health
    // lies elsewhere in memory): a dead enemy is put away at once, and its
    // timer starts over when it is born again, so the time it ran while
    // dead is never heard.
    if (m_enemyHealth != nullptr && m_enemyHealth->m_IsDead) return;
    // Which growl and when the next one comes change nothing in play.
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::SOUND);
    if (!m_IdleClips.empty() && m_audio != nullptr) {
        m_audio->clip = m_IdleClips[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(m_IdleClips.size())))];
        m_audio->Play();
    }
    m_currentIdleSoundTimer = 0.0f;
    m_timeToIdleSound = rng.Range(m_idleSoundTimeRange.x, m_idleSoundTimeRange.y);
}

void EnemyMovement::OnPlayerDead() {
    StopAllRoutines();
    if (m_anim == nullptr) return;
    m_anim->SetBool("Attack_b", false);
    m_anim->SetBool("Chase_b", false);
    m_anim->SetInteger("Idle_int", GetScene().GetEngine().Rng().Range(1, 4));
    m_anim->SetBool("Idle_b", true);
}

void EnemyMovement::OnContinueGame() { StartRoutine(Walk(m_Target)); }

void EnemyMovement::OnEvent(EVENT_TYPE Event_Type, Component* /*Sender*/, const EventParam& /*Param*/) {
    switch (Event_Type) {
        case EVENT_TYPE::PLAYER_DEAD: OnPlayerDead(); break;
        case EVENT_TYPE::CONTINUE_GAME:
            if (Owner()->ActiveInHierarchy()) Invoke("OnContinueGame", GetScene().GetEngine().Rng().Range(1.0f, 2.5f));
            break;
        default: break;
    }
}

}  // namespace bt
