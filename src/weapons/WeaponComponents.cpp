#include "weapons/WeaponComponents.h"

#include "host/Reflection.h"
#include "weapons/Bullet.h"
#include "weapons/BulletSniper.h"
#include "weapons/ElectricGun.h"
#include "weapons/GameplayWeapon.h"
#include "weapons/InventoryWeapon.h"
#include "weapons/PlayerShooting.h"
#include "weapons/RocketDamage.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponSelectButton.h"

namespace bt {

void RegisterWeaponComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<Weapon>("Weapon");
    r.Register<InventoryWeapon>("InventoryWeapon");
    r.Register<GameplayWeapon>("GameplayWeapon");
    r.Register<WeaponManager>("WeaponManager");
    r.Register<WeaponSelectButton>("WeaponSelectButton");
    r.Register<PlayerShooting>("PlayerShooting");
    r.Register<Bullet>("Bullet");
    r.Register<BulletSniper>("BulletSniper");
    r.Register<RocketDamage>("RocketDamage");
    r.Register<ElectricGun>("ElectricGun");
}

}  // namespace bt
