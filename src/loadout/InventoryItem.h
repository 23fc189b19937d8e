#pragma once
// One weapon button of the loadout panel: shows the weapon's sprite and,
// pressed, makes that weapon the pick of its column (the slot image shows it,
// the progress store's weapon of that column takes its name, the column's
// previous pick turns back to the plain tint).

#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "core/Statics.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Image.h"

namespace bt {

class InventorySelect;

class InventoryItem : public Component {
public:
    static void Reflect(Fields<InventoryItem>& f);

    // Weapon sprites are named this prefix and the weapon's name.
    static constexpr std::string_view SPRITE_PREFIX = "WeaponSprites/";

    // The loadout that created this item (it sets the link as it creates it).
    Handle<InventorySelect> m_inventorySelect;
    Handle<Image> m_weaponImage;  // required
    Handle<Image> m_BGImage;      // required
    glm::vec4 m_selectedColor{1.0f};
    glm::vec4 m_deselectedColor{1.0f};
    WEAPON_CATEGORY WeaponCategory = WEAPON_CATEGORY::PRIMARY;

    void Initialize(const std::string& weaponName);
    void SelectWeapon();
    void Deselect();

    // The weapon a sprite shows: the sprite's own name, after the folder.
    static std::string WeaponNameOfSprite(std::string_view sprite);
};

}  // namespace bt
