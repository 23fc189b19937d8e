#pragma once
// One enemy's health: the single place where enemies take damage (plain
// damage, weapon hits, blasts, burning) and die. On death it settles the
// enemy's value with the wave director, posts ENEMY_DEAD and returns the
// enemy to the pool by deactivating it. It also fires the air-raid shot at
// its own enemy when the player collects a radio.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "core/PoolObject.h"
#include "enemies/ITakeDamage.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Template.h"
#include "host/audio/AudioClip.h"

namespace bt {

class Animator;
class AudioSource;
class EnemyManager;
class EnemyMovement;
class HitFlash;
class IBlastSource;
class IPlayerShooting;

class EnemyHealth : public Component, public ITakeDamage, public IPoolUser {
public:
    static void Reflect(Fields<EnemyHealth>& f);

    const Template* m_SplattEffectObj = nullptr;
    Handle<Component> m_airRaidBullet;  // not read by the behaviour
    Handle<SceneObject> m_FireEffectObj;
    std::string m_BirthMaterial1;
    std::string m_BirthMaterial2;
    std::shared_ptr<const AudioClip> m_HurtClip;  // not read by the behaviour
    std::shared_ptr<const AudioClip> m_OnFireClip;
    Animator* m_animator = nullptr;
    EnemyMovement* m_enemyMovement = nullptr;
    Transform* m_transform = nullptr;
    Handle<EnemyManager> m_enemyManager;
    AudioSource* m_audio = nullptr;
    Handle<Component> m_playerShooting;  // the player's IPlayerShooting
    float m_OnFireInterval = 0.0f;
    float m_OnFireSpeedModificator = 0.0f;
    int32_t m_MaxHealth = 0;
    float m_MaxTimeOnFire = 0.0f;
    float m_EnemyValue = 0.0f;
    bool m_IsDead = false;
    bool m_IsOnFire = false;
    bool m_IsNormal = false;
    WaitSeconds m_fireInterval;
    bool m_isPlayingSplatt = false;
    float m_health = 0.0f;
    float m_timeOnFire = 0.0f;

    // The Health property: writing a value <= 0 kills a living enemy.
    float Health() const { return m_health; }
    void SetHealth(float value);

    void TakeDamage(float damage, SceneObject* damager) override;
    // One splatter per enemy: a new one shows only after the last one's pause.
    void PooledTemplates(std::vector<PoolObject>& out) const override {
        if (m_SplattEffectObj != nullptr) out.push_back(PoolObject{m_SplattEffectObj, 1});
    }
    void OnDamage();
    void OnExplosion(glm::vec3 _position, const IBlastSource* _rocketDamage);
    void ResetEnemy();
    void ResetSplatt();
    void GenerateAirRaidBullet();
    void OnDead();
    Routine OnFireCO();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnParticleHit(SceneObject& other) override;

private:
    IPlayerShooting* Shooting() const;
    // Shows a hit the enemy survived: its body flashes (when it has a
    // HitFlash) and the hit marks, if the level has them, hear of it.
    void ShowHit(float damage);

    Handle<HitFlash> m_hitFlash;  // own, cosmetic
};

}  // namespace bt
