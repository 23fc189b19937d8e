#pragma once
// The behaviour of one enemy: three timed routines (walk, chase, attack)
// that steer its navigation agent towards its target and switch its
// animation, idle growls, the freeze when the player dies and the walk
// again after a continue. The enemy's speed comes from its animation's root
// motion.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "core/EventManager.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/animation/Animator.h"
#include "host/audio/AudioClip.h"

namespace bt {

class Animator;
class AudioSource;
class EnemyAttack;
class EnemyHealth;
class NavMeshAgent;

enum class AI_STATE : int32_t { IDLE = 0, CHASE = 1, ATTACK = 2 };

class EnemyMovement : public Component, public AnimatorMovedPrefetch {
public:
    static void Reflect(Fields<EnemyMovement>& f);

    // What the per-frame steps read comes first, next to the component's own
    // flags: the turn towards the target (m_isAttacking, m_Target,
    // m_transform) reads 32 bytes in a row, and the root-motion step the
    // fields up to the idle-sound timers.
    bool m_isAttacking = false;
    bool m_InAttackingRange = false;
    AI_STATE m_AIstate = AI_STATE::IDLE;
    Handle<SceneObject> m_Target;
    Transform* m_transform = nullptr;
    Animator* m_anim = nullptr;
    NavMeshAgent* m_navMeshAgent = nullptr;
    float m_movementMultiplier = 0.0f;
    float m_currentIdleSoundTimer = 0.0f;
    float m_timeToIdleSound = 0.0f;
    std::vector<std::shared_ptr<const AudioClip>> m_IdleClips;
    Handle<SceneObject> m_playerTransform;
    EnemyAttack* m_enemyAttack = nullptr;
    EnemyHealth* m_enemyHealth = nullptr;
    AudioSource* m_audio = nullptr;
    float m_chaseSpeed = 0.0f;
    float m_walkSpeed = 0.0f;
    float m_chaseDistance = 0.0f;
    float m_attackDistance = 0.0f;
    float m_walkInterval = 0.0f;
    float m_chaseInterval = 0.0f;
    float m_attackInterval = 0.0f;
    glm::vec2 m_idleSoundTimeRange{0.0f};
    WaitSeconds m_chaseWFS;
    WaitSeconds m_walkWFS;
    WaitSeconds m_attackWFS;
    float m_playerToEnemyDistanceSqr = 0.0f;

    Routine Walk(Handle<SceneObject> target);
    Routine Chase(Handle<SceneObject> target);
    Routine Attack(Handle<SceneObject> target);
    Routine BornCo(Handle<SceneObject> target);
    void DistanceCheck(const Transform& _target);
    void ChangeChaseSpeedWhenOnFire(float modifier);
    void OnPlayerDead();
    void OnContinueGame();
    void HandleIdleSounds();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);
    // The root-motion step reads this component and sets the navigation
    // agent's speed: their memory is asked for ahead of it.
    void PrefetchForAnimatorMoved() const override;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnAnimatorMoved() override;
};

}  // namespace bt
