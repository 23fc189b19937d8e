#pragma once
// A weapon of the loadout, made from "WeaponPrefab/<name>" by the weapon
// catalogue. It has no behaviour of its own; the electric gun finds its
// weapon data through it.

#include "weapons/Weapon.h"

namespace bt {

class InventoryWeapon : public Weapon {
public:
    static void Reflect(Fields<InventoryWeapon>& f) { ReflectWeaponFields(f); }
};

}  // namespace bt
