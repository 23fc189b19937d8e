#pragma once
// What the enemies need from parts of the game that build on them (the
// player's weapons and sticks). Those parts implement these interfaces; an
// enemy finds them in the scene and goes without when there is none (a test
// scene, a benchmark).

#include <glm/vec3.hpp>

#include "core/Statics.h"
#include "host/Component.h"
#include "host/Handle.h"

namespace bt {

class SceneObject;
class Template;

// The player's firing component (PlayerShooting) as the enemies read it.
class IPlayerShooting {
public:
    virtual ~IPlayerShooting() = default;
    // The player's current shooting damage (PlayerShooting.Damage).
    virtual float ShootingDamage() const = 0;
    // The damage of the weapon in hand (PlayerShooting.m_Weapon.Damage).
    virtual float CurrentWeaponDamage() const = 0;
    // The type of the weapon in hand (PlayerShooting.m_Weapon.weaponType).
    virtual WEAPON_TYPE CurrentWeaponType() const = 0;
    // The scene object of the weapon in hand, or null.
    virtual SceneObject* CurrentWeaponObject() const = 0;
};

// The sender of ENEMY_IN_BLAST_RADIUS (RocketDamage).
class IBlastSource {
public:
    virtual ~IBlastSource() = default;
    virtual float ExplosionRadius() const = 0;  // RocketDamage.explosionRadius
};

// The weapon catalogue's primary bullet template, fired by the air raid.
class IAirRaidBulletSource {
public:
    virtual ~IAirRaidBulletSource() = default;
    virtual const Template* PrimaryBulletTemplate() const = 0;
};

// A bullet (Bullet) that the air raid aims at one enemy.
class IAirRaidBullet {
public:
    virtual ~IAirRaidBullet() = default;
    virtual void Initialize(glm::vec3 direction, glm::vec3 target, Component* targetEnemy, bool airRaid) = 0;
    virtual void SetSpeed(float speed) = 0;
};

// The fire control (JoystickFire): true while the player fires. The scene's
// single fire control publishes itself here when it publishes its own
// instance; the patrol guard hears it through this.
class IFireControl {
public:
    virtual ~IFireControl() = default;
    virtual bool Fire() const = 0;

    // `control` is the component that implements this interface.
    static void Publish(Component* control) { s_published = control; }
    // The published fire control, or null when there is none or it is gone.
    static const IFireControl* Published() { return dynamic_cast<const IFireControl*>(s_published.Get()); }

private:
    static inline Handle<Component> s_published;
};

}  // namespace bt
