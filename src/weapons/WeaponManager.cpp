/*
 * Builds the arsenal while the level is being created, then selects a weapon and serves ammunition
 * pickups once it runs. LoadWeapons hands each stored slot name to LoadWeaponPrefab, which binds a
 * new weapon to its button and records the button and the projectile. The later steps depend on
 * those records: Initialize falls back on the first recorded button, and pickups are shared over
 * all of them.
 */
#include "weapons/WeaponManager.h"

#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "progress/GameControl.h"

namespace bt {

void WeaponManager::Reflect(Fields<WeaponManager>& f) {
    f.Field("m_primaryWeaponSelectButton", &WeaponManager::m_primaryWeaponSelectButton).Required()
        .Field("m_SecondaryWeaponSelectButton", &WeaponManager::m_SecondaryWeaponSelectButton).Required()
        .Field("m_SpecialWeaponSelectButton", &WeaponManager::m_SpecialWeaponSelectButton).Required();
}

void WeaponManager::OnCreate() {
    // A second manager neither replaces the first nor removes itself.
    if (!Instance) {
        Instance = this;
        // For the pool and the radio's air raid, which cannot name this class.
        Published<IBulletPoolSource>::Set(this);
        Published<IAirRaidBulletSource>::Set(this);
    }
    m_BulletList.clear();
    LoadWeapons();
}

// Without a progress store every slot gets an empty name, so all three buttons end up hidden. The
// order of the calls sets the order of m_weaponButtonList, and with it which weapon Initialize
// falls back on.
void WeaponManager::LoadWeapons() {
    const GameControl* store = GameControl::Instance.Get();
    const std::string none;
    LoadWeaponPrefab(store ? store->PrimaryWeapon : none, nullptr, m_primaryWeaponSelectButton.Get(),
                     Statics::AMMO_PRIMARY_UPGRADE);
    LoadWeaponPrefab(store ? store->SecondaryWeapon : none, nullptr, m_SecondaryWeaponSelectButton.Get(),
                     Statics::AMMO_SECONDARY_UPGRADE);
    LoadWeaponPrefab(store ? store->SpecialWeapon : none, nullptr, m_SpecialWeaponSelectButton.Get(),
                     Statics::AMMO_SPECIAL_UPGRADE);
}

void WeaponManager::LoadWeaponPrefab(std::string_view _weaponName, const Template* /*_weaponPrefab*/,
                                     WeaponSelectButton* _button, std::string_view upgradeLevelame) {
    if (_button == nullptr) return;
    // An empty slot hides its button for the level. So does a name with no
    // weapon template, which is reported: the slot cannot be filled.
    const Template* t = nullptr;
    if (!_weaponName.empty()) {
        t = GetScene().GetEngine().Templates().Find("WeaponPrefab/" + std::string(_weaponName));
        if (t == nullptr) Log::Error("no weapon template 'WeaponPrefab/" + std::string(_weaponName) + "'");
    }
    SceneObject* copy = t != nullptr ? GetScene().Instantiate(*t, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)) : nullptr;
    Weapon* weapon = copy != nullptr ? copy->GetComponent<Weapon>() : nullptr;
    // A copy without a Weapon is destroyed so that no stray object stays in the scene; the slot is
    // then hidden like an empty one.
    if (copy != nullptr && weapon == nullptr) {
        Log::Error("weapon template 'WeaponPrefab/" + std::string(_weaponName) + "' has no Weapon component");
        GetScene().Destroy(copy);
    }
    if (weapon == nullptr) {
        _button->Owner()->SetActive(false);
        return;
    }
    m_weaponCount += 1.0f;
    // The weapon has to be bound before Initialize runs, because the button takes its icon from
    // it.
    _button->m_Weapon = weapon;
    // Replaces whatever rate the data gave the primary button. The rate takes effect only if the
    // weapon in that slot is of type PISTOL, as the button's OnFrame checks.
    if (_button == m_primaryWeaponSelectButton.Get()) _button->PrimaryWeaponFillRate = PISTOL_FILL_RATE;
    const GameControl* store = GameControl::Instance.Get();
    const int32_t level = store != nullptr ? store->GetUpgrade(upgradeLevelame) : 0;
    // At boost level 3 the capacity is 100 + 20 * 3 = 160; with no store the level is 0 and the
    // capacity 100.
    _button->Initialize(BASE_AMMO + AMMO_PER_BOOST_LEVEL * static_cast<float>(level));
    m_weaponButtonList.emplace_back(_button);
    // A weapon without a projectile template adds no entry. Two weapons that share a template add
    // one entry each.
    if (weapon->projectile != nullptr) m_BulletList.push_back(PoolObject{weapon->projectile, PROJECTILES_PER_WEAPON});
    // The weapon stays inactive until SelectWeapon switches it on.
    copy->SetActive(false);
}

void WeaponManager::OnFirstFrame() { StartRoutine(StartCO()); }

Routine WeaponManager::StartCO() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::WEAPON_PICKED_UP, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::AMMO_PICKEDUP, BindOnEvent(this));
    }
    // Selecting a weapon posts events at once. Waiting a frame lets components that register their
    // listeners in their own first-frame step hear the starting weapon.
    co_await WaitFrame{};
    Initialize();
}

void WeaponManager::Initialize() {
    // With two or three weapons the secondary starts in hand, with one the
    // primary. When that slot is empty (primary and special only, or the
    // special alone) the first loaded slot starts instead.
    WeaponSelectButton* start =
        m_weaponCount > 1.0f ? m_SecondaryWeaponSelectButton.Get() : m_primaryWeaponSelectButton.Get();
    if ((start == nullptr || !start->m_Weapon) && !m_weaponButtonList.empty()) start = m_weaponButtonList.front().Get();
    if (start != nullptr) start->SelectWeapon();
}

// Null when the primary slot is empty or its weapon has no projectile, so callers must allow for
// it.
const Template* WeaponManager::GetPrimaryBulletPrefab() const {
    const WeaponSelectButton* b = m_primaryWeaponSelectButton.Get();
    const Weapon* w = b != nullptr ? b->m_Weapon.Get() : nullptr;
    return w != nullptr ? w->projectile : nullptr;
}

// With no loaded weapons this returns true, so a pickup is then left in the level.
bool WeaponManager::AreAmmosFull() const {
    for (const auto& h : m_weaponButtonList) {
        if (const WeaponSelectButton* b = h.Get(); b != nullptr && b->GetAmmoUsed() != 0.0f) return false;
    }
    return true;
}

// Works in two passes, so the sum is complete before any button is refilled. With used shares of
// 0.5 and 0.25 and an amount of 30, s is 0.75 and the buttons are offered 20 and 10. GetAmmo caps
// each at its capacity, and what does not fit is not passed on to the others. The check on s also
// prevents a division by zero.
void WeaponManager::OnAmmoPickedUp(float amount) {
    float s = 0.0f;
    for (const auto& h : m_weaponButtonList) {
        if (const WeaponSelectButton* b = h.Get()) s += b->GetUsedPrc();
    }
    if (!(s > 0.0f)) return;
    for (const auto& h : m_weaponButtonList) {
        if (WeaponSelectButton* b = h.Get()) b->GetAmmo(b->GetUsedPrc() * amount / s);
    }
}

void WeaponManager::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param) {
    if (Event_Type != EVENT_TYPE::AMMO_PICKEDUP) return;
    if (AreAmmosFull()) return;  // the pickup stays in the level
    const float* amount = std::get_if<float>(&Param);
    OnAmmoPickedUp(amount != nullptr ? *amount : 0.0f);
    if (Sender != nullptr) Sender->Owner()->SetActive(false);
    if (AudioManager* audio = AudioManager::Instance.Get()) {
        audio->PlayPlayerFX(std::string(Statics::AMMO_COLLECT_FX), false);
    }
}

}  // namespace bt
