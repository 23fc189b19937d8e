#pragma once
// The data of one weapon template: how it fires, how hard it hits, how fast
// and how thirstily it shoots, its muzzle, projectile, effect and sound.
// Activating a weapon announces it on the bus (the player's shooting takes
// it into the hand, the pose follows) and puts it into its hand pose.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "core/Statics.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Template.h"
#include "host/particles/ParticleSystem.h"
#include "player/IWeaponPose.h"

namespace bt {

class Weapon : public Component, public IWeaponPose {
public:
    static void Reflect(Fields<Weapon>& f);

    // Sprite name shown on the HUD weapon button ("WeaponSprites/<name>").
    std::string Icon;
    // The muzzle: origin of hit scans and projectiles.
    Handle<SceneObject> BarrelEnd;
    // Spawned per shot through the pool; may be empty.
    const Template* projectile = nullptr;
    // Muzzle flash or continuous stream.
    Handle<ParticleSystem> Effect;
    WEAPON_TYPE weaponType = WEAPON_TYPE::PISTOL;
    int32_t weaponAnimatorInt = 0;
    // Local rotation in the hand, Euler degrees.
    glm::vec3 adjustVector{0.0f};
    int32_t bulletCount = 1;
    bool loopedSound = false;
    float ammoUsage = 1.0f;
    float interval = 0.5f;
    float Damage = 10.0f;

    virtual void ActivateWeapon();

    // IWeaponPose, as the character's holding pose reads it.
    WEAPON_TYPE PoseWeaponType() const override { return weaponType; }
    int32_t PoseAnimatorInt() const override { return weaponAnimatorInt; }

    void PlaySound();
    void PlayEmptySound();
};

// Fields shared by the weapon classes' tables.
template <typename T>
void ReflectWeaponFields(Fields<T>& f) {
    // Explicit member types: the fields are Weapon's, the table a subclass's.
    f.template Field<std::string>("Icon", &T::Icon)
        .template Field<Handle<SceneObject>>("BarrelEnd", &T::BarrelEnd).Required()
        .template Field<const Template*>("projectile", &T::projectile).Optional()
        .template Field<Handle<ParticleSystem>>("Effect", &T::Effect).Required()
        .template Field<WEAPON_TYPE>("weaponType", &T::weaponType)
        .template Field<int32_t>("weaponAnimatorInt", &T::weaponAnimatorInt)
        .template Field<glm::vec3>("adjustVector", &T::adjustVector)
        .template Field<int32_t>("bulletCount", &T::bulletCount)
        .template Field<bool>("loopedSound", &T::loopedSound)
        .template Field<float>("ammoUsage", &T::ammoUsage)
        .template Field<float>("interval", &T::interval)
        .template Field<float>("Damage", &T::Damage);
}

}  // namespace bt
