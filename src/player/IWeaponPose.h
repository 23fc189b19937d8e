#pragma once
// What the character's pose needs from the weapon in hand: its type (a
// pistol is held differently from everything else) and the animator's
// holding-pose number. The weapons implement it; the player's pose reads a
// weapon only through this, so the player never depends on the weapons.

#include <cstdint>

#include "core/Statics.h"

namespace bt {

class IWeaponPose {
public:
    virtual ~IWeaponPose() = default;
    // The weapon's type (Weapon.weaponType).
    virtual WEAPON_TYPE PoseWeaponType() const = 0;
    // The animator's "WeaponType_int" for this weapon (Weapon.weaponAnimatorInt).
    virtual int32_t PoseAnimatorInt() const = 0;
};

}  // namespace bt
