#pragma once
// The weapon catalogue of a level. When it is created it builds the player's
// arsenal from the loadout in the progress store: one weapon per chosen slot,
// bound to its HUD button with a capacity raised by the slot's ammo boost,
// and each weapon's projectile listed for the pool. One frame after the level
// starts it selects the starting weapon; it shares ammunition pickups out in
// proportion to what each weapon has used.

#include <string>
#include <string_view>
#include <vector>

#include "core/EventManager.h"
#include "core/PoolObject.h"
#include "enemies/EnemyLinks.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponSelectButton.h"

namespace bt {

class WeaponManager : public Component, public IBulletPoolSource, public IAirRaidBulletSource {
public:
    static void Reflect(Fields<WeaponManager>& f);
    static inline Handle<WeaponManager> Instance;

    // Copies of each weapon's projectile made for the pool.
    static constexpr int32_t PROJECTILES_PER_WEAPON = 20;
    // Capacity of every weapon, and what each level of its slot's ammo boost adds.
    static constexpr float BASE_AMMO = 100.0f;
    static constexpr float AMMO_PER_BOOST_LEVEL = 20.0f;
    static constexpr float PISTOL_FILL_RATE = 0.5f;

    Handle<WeaponSelectButton> m_primaryWeaponSelectButton;
    Handle<WeaponSelectButton> m_SecondaryWeaponSelectButton;
    Handle<WeaponSelectButton> m_SpecialWeaponSelectButton;
    // Buttons that received a weapon, in load order.
    std::vector<Handle<WeaponSelectButton>> m_weaponButtonList;
    float m_weaponCount = 0.0f;
    Handle<WeaponSelectButton> m_ActiveWeaponButton;
    std::vector<PoolObject> m_BulletList;
    // The weapon in the player's hand (written by the player's shooting).
    Handle<Weapon> m_ActiveWeapon;

    const Template* GetPrimaryBulletPrefab() const;
    bool AreAmmosFull() const;
    void OnAmmoPickedUp(float amount);
    void LoadWeapons();
    void LoadWeaponPrefab(std::string_view _weaponName, const Template* _weaponPrefab, WeaponSelectButton* _button,
                          std::string_view upgradeLevelame);
    void Initialize();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

    const std::vector<PoolObject>& BulletPoolObjects() const override { return m_BulletList; }
    const Template* PrimaryBulletTemplate() const override { return GetPrimaryBulletPrefab(); }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    Routine StartCO();
};

}  // namespace bt
