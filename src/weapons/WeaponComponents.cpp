/*
 * Makes the weapon components known to the registry by name and reports the weapon state at the
 * time of the call into the level summary. The summary reads the catalogue for the ammunition and
 * the player's firing for the counts, and copes with either one being absent.
 */
#include "weapons/WeaponComponents.h"

#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/Scene.h"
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

void WriteWeaponSummary(Engine& engine, nlohmann::json& summary) {
    WeaponManager* manager = WeaponManager::Instance.Get();
    PlayerShooting* shooting = engine.GetScene().FindObjectOfType<PlayerShooting>(true);
    if (manager == nullptr && shooting == nullptr) return;
    const Weapon* inHand = manager != nullptr ? manager->m_ActiveWeapon.Get() : nullptr;
    // The catalogue's record of the weapon in hand comes first; the firing's own handle is used
    // when there is no catalogue or its record is empty.
    if (inHand == nullptr && shooting != nullptr) inHand = shooting->m_Weapon.Get();
    summary["weapon"] = inHand != nullptr ? nlohmann::json(inHand->Owner()->Name()) : nlohmann::json(nullptr);
    nlohmann::json ammo = nlohmann::json::array();
    if (manager != nullptr) {
        for (const Handle<WeaponSelectButton>& h : {manager->m_primaryWeaponSelectButton,
                                                    manager->m_SecondaryWeaponSelectButton,
                                                    manager->m_SpecialWeaponSelectButton}) {
            const WeaponSelectButton* b = h.Get();
            // Entries keep the fixed order primary, secondary, special. Null marks a slot without
            // a weapon, which keeps it apart from a weapon that has run down to 0.
            ammo.push_back(b != nullptr && b->m_Weapon ? nlohmann::json(b->GetAmmoLeft()) : nlohmann::json(nullptr));
        }
    } else {
        // Without a catalogue the array still has three entries, so readers can index it by slot
        // either way.
        ammo = {nullptr, nullptr, nullptr};
    }
    summary["ammoLeft"] = ammo;
    summary["shotsFired"] = shooting != nullptr ? shooting->m_shotsFired : 0;
    summary["hits"] = shooting != nullptr ? shooting->m_hits : 0;
}

}  // namespace bt
