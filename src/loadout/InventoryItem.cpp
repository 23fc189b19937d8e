/*
 * Handles a weapon button's sprite, tint and pick. The weapon's name lives only in the sprite
 * path: Initialize writes it there and SelectWeapon reads it back for the progress store. Each
 * column has one pick, held by the loadout, so selecting a button also deselects the one picked
 * before it.
 */
#include "loadout/InventoryItem.h"

#include "audio/AudioManager.h"
#include "host/Log.h"
#include "loadout/InventorySelect.h"
#include "progress/GameControl.h"

namespace bt {

void InventoryItem::Reflect(Fields<InventoryItem>& f) {
    f.Field("m_weaponImage", &InventoryItem::m_weaponImage)
        .Required()
        .Field("m_BGImage", &InventoryItem::m_BGImage)
        .Required()
        .Field("m_selectedColor", &InventoryItem::m_selectedColor)
        .Field("m_deselectedColor", &InventoryItem::m_deselectedColor)
        .Operation("SelectWeapon", &InventoryItem::SelectWeapon)
        .Operation("Deselect", &InventoryItem::Deselect);
}

// Keeps what follows the last slash: "WeaponSprites/X" gives "X", and a name without a slash comes
// back whole.
std::string InventoryItem::WeaponNameOfSprite(std::string_view sprite) {
    const size_t slash = sprite.rfind('/');
    return std::string(slash == std::string_view::npos ? sprite : sprite.substr(slash + 1));
}

void InventoryItem::Initialize(const std::string& weaponName) {
    if (Image* image = m_weaponImage.Get()) image->sprite = std::string(SPRITE_PREFIX) + weaponName;
}

void InventoryItem::SelectWeapon() {
    InventorySelect* loadout = m_inventorySelect.Get();
    if (loadout == nullptr) {
        Log::Warning("loadout: weapon button '" + Owner()->Name() + "' belongs to no loadout");
        return;
    }
    // The switch only gathers the column's targets, so the code after it serves all three columns;
    // progressWeapon stays null when there is no progress store.
    Handle<InventoryItem>* picked = nullptr;
    Image* slot = nullptr;
    std::string* progressWeapon = nullptr;
    GameControl* progress = GameControl::Instance.Get();
    switch (WeaponCategory) {
        case WEAPON_CATEGORY::PRIMARY:
            picked = &loadout->PrimaryWeaponSelectedItem;
            slot = loadout->PrimaryWeaponImage.Get();
            if (progress != nullptr) progressWeapon = &progress->PrimaryWeapon;
            break;
        case WEAPON_CATEGORY::SECONDARY:
            picked = &loadout->SecondaryWeaponSelectedItem;
            slot = loadout->SecondaryWeaponImage.Get();
            if (progress != nullptr) progressWeapon = &progress->SecondaryWeapon;
            break;
        case WEAPON_CATEGORY::SPECIAL:
            picked = &loadout->SpecialWeaponSelectedItem;
            slot = loadout->SpecialWeaponImage.Get();
            if (progress != nullptr) progressWeapon = &progress->SpecialWeapon;
            break;
    }
    if (picked != nullptr) {
        // Pressing the current pick again changes nothing and plays no sound.
        if (picked->Get() == this) return;
        const std::string sprite = m_weaponImage ? m_weaponImage->sprite : std::string();
        if (slot != nullptr) {
            slot->sprite = sprite;
            // White leaves the sprite's own colours unchanged.
            slot->color = glm::vec4(1.0f);
        }
        if (progressWeapon != nullptr) *progressWeapon = WeaponNameOfSprite(sprite);
        // The old pick is deselected while the handle still names it; for the first pick after a
        // fill the handle is empty and nothing is deselected.
        if (InventoryItem* previous = picked->Get()) previous->Deselect();
        *picked = this;
        if (Image* bg = m_BGImage.Get()) bg->color = m_selectedColor;
    }
    if (AudioManager* audio = AudioManager::Instance.Get())
        audio->PlayMenu(std::string(Statics::OPEN_PANEL_FX), false);
}

void InventoryItem::Deselect() {
    if (Image* bg = m_BGImage.Get()) bg->color = m_deselectedColor;
}

}  // namespace bt
