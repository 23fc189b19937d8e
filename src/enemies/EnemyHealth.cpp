/*
 * Holds an enemy's health and turns each kind of hit into damage: direct strikes, the player's
 * shots, blasts, and burning over time. These paths lower m_health themselves and meet in OnDead,
 * which runs its work once per life, reports the death and deactivates the object so that the pool
 * can hand it out again. ResetEnemy readies the copy for its next life. Blasts and the air raid
 * arrive as events through OnEvent, while the burn runs as a routine that calls TakeDamage at
 * every tick.
 */
#include "enemies/EnemyHealth.h"

#include <glm/gtc/quaternion.hpp>

#include "core/HitMarks.h"
#include "core/ObjectPooler.h"
#include "enemies/EnemyLinks.h"
#include "enemies/EnemyManager.h"
#include "enemies/EnemyMovement.h"
#include "enemies/HitFlash.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/animation/Animator.h"
#include "host/audio/AudioSource.h"
#include "host/particles/ParticleSystem.h"

namespace bt {

// The two operations carry the names that Invoke is given below; rename them in both places
// together.
void EnemyHealth::Reflect(Fields<EnemyHealth>& f) {
    f.Field("m_SplattEffectObj", &EnemyHealth::m_SplattEffectObj)
        .Field("m_airRaidBullet", &EnemyHealth::m_airRaidBullet)
        .Field("m_BirthMaterial1", &EnemyHealth::m_BirthMaterial1)
        .Field("m_BirthMaterial2", &EnemyHealth::m_BirthMaterial2)
        .Field("m_HurtClip", &EnemyHealth::m_HurtClip)
        .Field("m_OnFireClip", &EnemyHealth::m_OnFireClip)
        .Field("m_OnFireInterval", &EnemyHealth::m_OnFireInterval)
        .Field("m_OnFireSpeedModificator", &EnemyHealth::m_OnFireSpeedModificator)
        .Field("m_MaxHealth", &EnemyHealth::m_MaxHealth)
        .Field("m_MaxTimeOnFire", &EnemyHealth::m_MaxTimeOnFire)
        .Field("m_EnemyValue", &EnemyHealth::m_EnemyValue)
        .Operation("ResetSplatt", &EnemyHealth::ResetSplatt)
        .Operation("GenerateAirRaidBullet", &EnemyHealth::GenerateAirRaidBullet);
}

void EnemyHealth::OnCreate() {
    if (auto* ps = GetComponentInChildren<ParticleSystem>(true)) m_FireEffectObj = ps->Owner();
    SceneObject* player = nullptr;
    // The director's player is preferred; the tag search serves scenes without a director or where
    // it has no player set.
    if (EnemyManager::Instance && EnemyManager::Instance->m_playerTransform) {
        player = EnemyManager::Instance->m_playerTransform.Get();
    } else {
        player = GetScene().FindWithTag("Player");
    }
    if (player != nullptr) {
        // The interface is kept as a Component handle, and Shooting() casts it back at each use.
        // Without a player, or without that interface on it, Shooting() gives null, and callers
        // must expect that.
        m_playerShooting = dynamic_cast<Component*>(player->GetComponentInChildren<IPlayerShooting>(true));
    }
    m_transform = &GetTransform();
    m_animator = GetComponent<Animator>();
    m_enemyMovement = GetComponent<EnemyMovement>();
    m_audio = GetComponent<AudioSource>();
    m_hitFlash = GetComponent<HitFlash>();
    m_enemyManager = EnemyManager::Instance.Get();
}

void EnemyHealth::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::ENEMY_IN_BLAST_RADIUS, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::ON_RADIO_COLLECTED, BindOnEvent(this));
    }
    if (m_FireEffectObj) m_FireEffectObj->SetActive(false);
    m_timeOnFire = 0.0f;
    m_fireInterval = WaitSeconds{m_OnFireInterval};
}

IPlayerShooting* EnemyHealth::Shooting() const { return dynamic_cast<IPlayerShooting*>(m_playerShooting.Get()); }

void EnemyHealth::SetHealth(float value) {
    m_health = value;
    if (m_health <= 0.0f && !m_IsDead) OnDead();
}

// Death is handled before the hit is shown, and ShowHit returns for a dead enemy, so a killing
// strike leaves no flash or hit mark. Damage of zero or less shows nothing either.
void EnemyHealth::TakeDamage(float damage, SceneObject* /*damager*/) {
    m_health -= damage;
    if (m_health <= 0.0f && !m_IsDead) OnDead();
    if (damage > 0.0f) ShowHit(damage);
}

void EnemyHealth::ShowHit(float damage) {
    if (m_IsDead) return;
    if (HitFlash* flash = m_hitFlash.Get()) flash->Flash();
    if (IHitMarks* marks = Published<IHitMarks>::Get())
        marks->EnemyHit(m_transform->Position(), damage, static_cast<float>(m_MaxHealth));
}

// The amount is not passed in but read from the player's shooting component at the moment of the
// hit; without one the hit costs no health.
void EnemyHealth::OnDamage() {
    const IPlayerShooting* shooting = Shooting();
    const float damage = shooting != nullptr ? shooting->ShootingDamage() : 0.0f;
    m_health -= damage;
    if (m_health <= 0.0f) {
        if (!m_IsDead) OnDead();
        return;
    }
    ShowHit(damage);
    // Limits only the splatter: further shots before ResetSplatt still take health and flash, but
    // put out no second effect.
    if (m_IsDead || m_isPlayingSplatt) return;
    m_isPlayingSplatt = true;
    // The splatter only shows the hit: its turn and how soon the next one may
    // show are cosmetic.
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::PARTICLES);
    if (m_SplattEffectObj != nullptr && ObjectPooler::Instance) {
        if (SceneObject* splatt = ObjectPooler::Instance->GetPooledObject(m_SplattEffectObj)) {
            Transform& t = splatt->GetTransform();
            t.SetPosition(m_transform->Position() + glm::vec3(0.0f, 1.5f, -1.0f));
            t.SetRotation(m_transform->Rotation());
            t.RotateLocal(glm::vec3(0, 1, 0), rng.Range(-90.0f, 90.0f));
            splatt->SetActive(true);
        }
    }
    // Scheduled even when the pool had no copy to give; otherwise the flag would stay set and
    // block later splatters.
    Invoke("ResetSplatt", rng.Range(0.4f, 0.7f));
}

void EnemyHealth::ResetSplatt() { m_isPlayingSplatt = false; }

void EnemyHealth::OnExplosion(glm::vec3 _position, const IBlastSource* _rocketDamage) {
    if (_rocketDamage == nullptr) return;
    const float radius = _rocketDamage->ExplosionRadius();
    // Written as a negated comparison so that NaN is refused along with zero and negative radii,
    // before the division below.
    if (!(radius > 0.0f)) return;
    const float d = glm::distance(_position, m_transform->Position());
    const IPlayerShooting* shooting = Shooting();
    const float weaponDamage = shooting != nullptr ? shooting->CurrentWeaponDamage() : 0.0f;
    // Falls off linearly from the centre: with radius 10, distance 4 and weapon damage 50 it is (1
    // - 0.4) * 50 = 30. At distance 12 it would be -10.
    const float damage = (1.0f - d / radius) * weaponDamage;
    // Damage never heals: at or beyond the radius nothing happens.
    if (damage <= 0.0f) return;
    // Tested before the subtraction, so only an enemy that will survive the blast plays the
    // reaction.
    if (damage < m_health && m_animator != nullptr) m_animator->SetTrigger("TakeDamage_t");
    m_health -= damage;
    if (m_health <= 0.0f && !m_IsDead) OnDead();
    ShowHit(damage);
}

void EnemyHealth::OnParticleHit(SceneObject& /*other*/) {
    const IPlayerShooting* shooting = Shooting();
    // An enemy already burning ignores more flame, which keeps a single burn routine at a time;
    // further hits do not prolong the burn.
    if (m_IsOnFire || m_IsDead || shooting == nullptr) return;
    if (shooting->CurrentWeaponType() != WEAPON_TYPE::FLAME_THROWER) return;
    StartRoutine(OnFireCO());
}

Routine EnemyHealth::OnFireCO() {
    if (m_audio != nullptr) {
        m_audio->clip = m_OnFireClip;
        m_audio->Play();
    }
    if (m_FireEffectObj) m_FireEffectObj->SetActive(true);
    m_IsOnFire = true;
    if (m_animator != nullptr) m_animator->SetBool("OnFire_b", true);
    while (true) {
        // Reached one interval after the burn was ended, whether below or by ResetEnemy. Only here
        // does the chase speed return to normal.
        if (!m_IsOnFire) {
            if (m_enemyMovement != nullptr) m_enemyMovement->ChangeChaseSpeedWhenOnFire(1.0f);
            co_return;
        }
        if (m_enemyMovement != nullptr) m_enemyMovement->ChangeChaseSpeedWhenOnFire(m_OnFireSpeedModificator);
        // Time is counted before the wait, so the first tick lands at once. With an interval of
        // 0.5 and a maximum of 2, ticks fall at 0, 0.5, 1 and 1.5 seconds; the fourth reaches 2
        // and puts the fire out, yet still does its damage below.
        m_timeOnFire += m_OnFireInterval;
        if (m_timeOnFire >= m_MaxTimeOnFire) {
            m_IsOnFire = false;
            if (m_FireEffectObj) m_FireEffectObj->SetActive(false);
            if (m_animator != nullptr) m_animator->SetBool("OnFire_b", false);
            m_timeOnFire = 0.0f;
        }
        // The burn ticks read the player's shooting damage anew each time.
        const IPlayerShooting* shooting = Shooting();
        const float perSecond = shooting != nullptr ? shooting->ShootingDamage() : 0.0f;
        // Scaling by the interval keeps damage per second independent of the tick length: 20 per
        // second at 0.5 is 10 a tick.
        TakeDamage(perSecond * m_OnFireInterval, shooting != nullptr ? shooting->CurrentWeaponObject() : nullptr);
        co_await m_fireInterval;
    }
}

void EnemyHealth::GenerateAirRaidBullet() {
    // Only a living enemy in play is shot at; one that died (or went back to
    // the pool) since the radio was collected gets no shot.
    if (m_IsDead || !Owner()->ActiveInHierarchy()) return;
    const auto* source = Published<IAirRaidBulletSource>::Get();
    const Template* bulletTemplate = source != nullptr ? source->PrimaryBulletTemplate() : nullptr;
    if (bulletTemplate == nullptr || !ObjectPooler::Instance) return;
    SceneObject* bullet = ObjectPooler::Instance->GetPooledObject(bulletTemplate);
    if (bullet == nullptr) return;
    const glm::vec3 at = m_transform->Position();
    // The shot comes in at a slant, from 30 above and 15 to the side. The direction is thus (-15,
    // -30, 0) and cannot be zero, which normalize relies on.
    const glm::vec3 start = at + glm::vec3(0.0f, 30.0f, 0.0f) + glm::vec3(15.0f, 0.0f, 0.0f);
    const glm::vec3 dir = at - start;
    bullet->GetTransform().SetPosition(start);
    bullet->GetTransform().SetRotation(glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0)));
    bullet->SetActive(true);
    if (auto* b = bullet->GetComponent<IAirRaidBullet>()) {
        b->Initialize(dir, at, this, true);
        b->SetSpeed(50.0f);
    }
}

void EnemyHealth::OnDead() {
    // Keeps the value from being subtracted, and the death from being announced, twice in one
    // life.
    if (m_IsDead) return;
    if (EnemyManager* director = m_enemyManager.Get()) {
        if (m_IsNormal) {
            director->EnemyNormalValueSum -= m_EnemyValue;
        } else {
            director->EnemySpecialvalueSum -= m_EnemyValue;
        }
    }
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, this, m_EnemyValue);
    if (m_FireEffectObj) m_FireEffectObj->SetActive(false);
    if (m_enemyMovement != nullptr) m_enemyMovement->StopAllRoutines();
    m_IsDead = true;
    if (m_animator != nullptr) {
        m_animator->SetBool("Attack_b", false);
        m_animator->SetBool("OnFire_b", false);
    }
    // Deactivating hands the copy back to the pool, so it comes last, after everything that still
    // needs this enemy.
    Owner()->SetActive(false);
}

// Health is refilled while m_IsDead is still true from the last life, so SetHealth cannot run
// OnDead on a returning copy. Keep that order.
void EnemyHealth::ResetEnemy() {
    SetHealth(static_cast<float>(m_MaxHealth));
    m_IsDead = false;
    m_IsOnFire = false;
    if (m_animator != nullptr) m_animator->Rebind();
}

// A blast event whose parameter is not a position is ignored, and a sender that is no IBlastSource
// becomes null, which OnExplosion turns away. The air raid gives each enemy its own random delay
// of up to 1.5 seconds, so the shots do not all fall together; GenerateAirRaidBullet checks again
// because the enemy may die in the meantime.
void EnemyHealth::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param) {
    switch (Event_Type) {
        case EVENT_TYPE::ENEMY_IN_BLAST_RADIUS:
            if (const auto* at = std::get_if<glm::vec3>(&Param)) OnExplosion(*at, dynamic_cast<const IBlastSource*>(Sender));
            break;
        case EVENT_TYPE::ON_RADIO_COLLECTED:
            // The air raid is for the living: enemies waiting in the pool
            // schedule no shot.
            if (!m_IsDead && Owner()->ActiveInHierarchy()) Invoke("GenerateAirRaidBullet", GetScene().GetEngine().Rng().Range(0.0f, 1.5f));
            break;
        default: break;
    }
}

}  // namespace bt
