#pragma once
// The player's firing. Takes each weapon into the hand and picks its fire
// and stop routines by type; every frame it decides the firing direction from
// the aim stick and the fire control and calls the fire routine, which keeps
// the weapon's interval, draws ammunition from the highlighted HUD button and
// sends bullets, projectiles or discharges. Shooting is automatic: it fires
// along the aim stick, or along world +z when the aim stick is at rest and
// the fire control is not held; holding the fire control with the aim stick
// at rest holds fire.

#include <cstdint>

#include <glm/vec3.hpp>

#include "core/EventManager.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyLinks.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/animation/Animator.h"
#include "host/particles/ParticleSystem.h"
#include "weapons/ElectricGun.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponSelectButton.h"

namespace bt {

class PlayerShooting;
using ShootDelegate = void (PlayerShooting::*)();
using StopShootDelegate = void (PlayerShooting::*)();

class PlayerShooting : public Component, public IPlayerShooting {
public:
    static void Reflect(Fields<PlayerShooting>& f);

    static constexpr float RAY_LENGTH = 100.0f;
    static constexpr float SPREAD_PER_PELLET = 0.05f;
    static constexpr float HIGHLIGHT_SCALE = 1.15f;

    Handle<SceneObject> m_rightHandTransform;
    Handle<SceneObject> m_leftHandTransform;
    Handle<WeaponSelectButton> m_weaponSelectButton;
    Handle<ParticleSystem> m_effect;
    Handle<Animator> m_animator;
    Handle<ElectricGun> m_electricGun;
    Handle<Weapon> m_Weapon;
    float Damage = 0.0f;
    uint32_t m_shootableMask = 0;
    glm::vec3 m_dir{0.0f};
    float timeToShoot = 0.0f;
    bool m_canShoot = false;
    ShootDelegate Shoot = nullptr;
    StopShootDelegate StopShoot = nullptr;
    // For the level summary. Shots: one per shot of a hit-scan weapon (a
    // shotgun's whole volley is one), per launched rocket, sniper round or
    // arrow, per electric discharge (one that strikes nothing too), and per
    // weapon interval of flowing flame. Hits: every bullet or pellet that
    // reaches a living enemy, every enemy a sniper round passes through, every
    // rocket or arrow that explodes on an enemy and every enemy a bolt
    // strikes; the air raid's shots and burning are not counted.
    int32_t m_shotsFired = 0;
    int32_t m_hits = 0;

    void AssignWeapon(Weapon* newWeapon);
    void HandleShooting();
    SceneObject* InstantiateProjectile(const Template* projectile, glm::vec3 dir);
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

    // Fire routines.
    void ShootBasic();
    void ShootSniperAndRPG();
    void ShootFlameThrower();
    void ShootElectricGun();
    void ShootBow();
    // Stop routines.
    void StopEffect();
    void StopRaycastBullet();
    void StopRPG();
    void StopFlameThrowerAndMinigun();
    void StopElectricGun();
    void StopBow();

    void RaycastBullets(glm::vec3 dir);
    void RaycastBulletSingle(bool randomize, glm::vec3 dir);
    glm::vec3 RandomizeDir(glm::vec3 dir);
    void RaycastToDiection(glm::vec3 dir);
    void InstantiateBulletRaycast(glm::vec3 dir, glm::vec3 target, EnemyHealth* enemy);

    // The bow's release, called by the bow-shot animation's event: looses the
    // arrow along the firing direction when the bow is drawn and loaded.
    void ReleaseArrow();

    // IPlayerShooting, as the enemies read the firing.
    float ShootingDamage() const override { return Damage; }
    float CurrentWeaponDamage() const override { return m_Weapon ? m_Weapon->Damage : 0.0f; }
    WEAPON_TYPE CurrentWeaponType() const override { return m_Weapon ? m_Weapon->weaponType : WEAPON_TYPE::GRANATE; }
    SceneObject* CurrentWeaponObject() const override { return m_Weapon ? m_Weapon->Owner() : nullptr; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void SetShootBool(bool value);
    void RestartEffect();
    bool ButtonHasAmmo(float amount) const;
    void ButtonTakeAmmo(float amount);
    float DeltaTime() const;
    // Hands the shot's counting to a projectile just taken from the pool.
    void MarkAsShooter(SceneObject& projectile);
    // Seconds of flowing flame not yet counted as a shot.
    float m_streamTime = 0.0f;
};

}  // namespace bt
