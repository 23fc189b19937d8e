#pragma once
// A HUD weapon button. Pressing it puts its weapon into the player's hand;
// it also keeps that weapon's ammunition and shows it as a fill bar. A
// pistol on a button refills by itself at PrimaryWeaponFillRate per second.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "weapons/Weapon.h"

namespace bt {

class WeaponSelectButton : public Component {
public:
    static void Reflect(Fields<WeaponSelectButton>& f);

    // The fill bar: the image on the button's first child.
    Handle<Image> AmmoImage;
    // Set by the weapon catalogue; empty on a button that received no weapon.
    Handle<Weapon> m_Weapon;
    Handle<Button> m_button;
    // The weapon icon: the image on the button's third child.
    Handle<Image> m_weaponImage;
    float m_startingAmmo = 0.0f;
    float m_ammoLeft = 0.0f;
    float PrimaryWeaponFillRate = 0.0f;

    void Initialize(float startingAmmo);
    void SelectWeapon();
    bool HasAmmo(float amount) const { return amount <= m_ammoLeft; }
    void TakeAmmo(float amount);
    void GetAmmo(float amount);
    float GetAmmoLeft() const { return m_ammoLeft; }
    float GetAmmoUsed() const { return m_startingAmmo - m_ammoLeft; }
    float GetUsedPrc() const { return m_startingAmmo > 0.0f ? (m_startingAmmo - m_ammoLeft) / m_startingAmmo : 0.0f; }

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    void GetReferences();
    void UpdateFill();
};

}  // namespace bt
