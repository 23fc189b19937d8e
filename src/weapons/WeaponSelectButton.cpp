/*
 * Holds the ammunition of one weapon slot, shows it as a bar and puts the slot's weapon into the
 * hand when selected. Initialize sets the capacity and fills it; after that TakeAmmo and GetAmmo
 * keep m_ammoLeft between 0 and the capacity and refresh the bar. A pistol also refills by itself
 * every frame.
 */
#include "weapons/WeaponSelectButton.h"

#include <algorithm>

#include "core/EventManager.h"
#include "host/Engine.h"
#include "host/Scene.h"
#include "weapons/WeaponManager.h"

namespace bt {

void WeaponSelectButton::Reflect(Fields<WeaponSelectButton>& f) {
    // The widgets are found on the button's own object and children when the
    // data does not name them.
    f.Field("AmmoImage", &WeaponSelectButton::AmmoImage).Optional()
        .Field("m_weaponImage", &WeaponSelectButton::m_weaponImage).Optional()
        .Field("PrimaryWeaponFillRate", &WeaponSelectButton::PrimaryWeaponFillRate)
        .Operation("SelectWeapon", &WeaponSelectButton::SelectWeapon);
}

void WeaponSelectButton::OnCreate() { GetReferences(); }

// Only empty handles are filled, so widgets named in the data win and repeated calls keep what was
// found. The look-up goes by child position, 0 for the ammunition bar and 2 for the weapon image,
// so reordering the children breaks it.
void WeaponSelectButton::GetReferences() {
    if (!m_button) m_button = GetComponent<Button>();
    const Transform& t = GetTransform();
    if (!AmmoImage && t.ChildCount() > 0) AmmoImage = t.GetChild(0)->Owner()->GetComponent<Image>();
    if (!m_weaponImage && t.ChildCount() > 2) m_weaponImage = t.GetChild(2)->Owner()->GetComponent<Image>();
}

void WeaponSelectButton::Initialize(float startingAmmo) {
    // The catalogue loads weapons in its own creation step, which may come
    // before this button's.
    GetReferences();
    if (Image* icon = m_weaponImage.Get(); icon != nullptr && m_Weapon) icon->sprite = m_Weapon->Icon;
    m_startingAmmo = startingAmmo;
    m_ammoLeft = startingAmmo;
    UpdateFill();
}

void WeaponSelectButton::SelectWeapon() {
    // A button without a weapon selects nothing (its slot is hidden).
    Weapon* weapon = m_Weapon.Get();
    if (weapon == nullptr) return;
    // Set before the weapon is activated, because listeners run during the post and may already
    // ask for the active button.
    if (WeaponManager* manager = WeaponManager::Instance.Get()) manager->m_ActiveWeaponButton = this;
    weapon->ActivateWeapon();
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->PostNotification(EVENT_TYPE::WEAPON_CHANGED, this, Handle<Component>(weapon));
    }
    weapon->Owner()->SetActive(true);
}

void WeaponSelectButton::TakeAmmo(float amount) {
    // A shot that costs more than is left empties the weapon: 2 left minus 5 gives 0. A negative
    // amount adds ammunition, up to the capacity.
    m_ammoLeft = std::clamp(m_ammoLeft - amount, 0.0f, m_startingAmmo);
    UpdateFill();
}

void WeaponSelectButton::GetAmmo(float amount) {
    if (m_startingAmmo <= m_ammoLeft) return;
    m_ammoLeft = std::clamp(m_ammoLeft + amount, 0.0f, m_startingAmmo);
    UpdateFill();
}

void WeaponSelectButton::UpdateFill() {
    // The bar takes a fraction, so 30 left of 120 shows 0.25. Before Initialize the capacity may
    // be 0, and the test avoids dividing by it.
    if (Image* bar = AmmoImage.Get()) bar->fillAmount = m_startingAmmo > 0.0f ? m_ammoLeft / m_startingAmmo : 0.0f;
}

void WeaponSelectButton::OnFrame() {
    const Weapon* weapon = m_Weapon.Get();
    if (weapon == nullptr || weapon->weaponType != WEAPON_TYPE::PISTOL) return;
    // Refills through TakeAmmo with a negative amount. At a rate of 0.5 a second, 10 missing units
    // take 20 seconds. The pistol need not be in hand for this.
    TakeAmmo(-(GetScene().GetEngine().Time().DeltaTime() * PrimaryWeaponFillRate));
}

}  // namespace bt
