#pragma once
// The loadout panel of the main menu: lists the weapons the player owns in
// three columns (primary, secondary, special), one button each, and keeps the
// pick of each column; the picks go to the progress store, from which the
// level's weapon catalogue loads them. A player with at most one weapon per
// column can skip it: CheckIfShouldPlayRightAway picks them all and opens
// the chosen level.
//
// The scene data does the wiring: the panel's animator calls
// CheckIfShouldPlayRightAway when it has played in and OnPanelClosed when it
// has played out; the play button calls Play and the back button Back.

#include <string>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Template.h"
#include "host/ui/Image.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Text.h"
#include "loadout/InventoryItem.h"
#include "menu/StartUIManager.h"

namespace bt {

class InventorySelect : public Component, public IInventorySelect {
public:
    static void Reflect(Fields<InventorySelect>& f);

    // Canvas units of content height per button of the longest column.
    static constexpr float ITEM_HEIGHT = 150.0f;

    Handle<RectTransform> m_content;                  // required
    const Template* m_inventoryItemPrefab = nullptr;  // required: carries an InventoryItem
    Handle<Text> m_highScoreLabel;                    // required
    Handle<InventoryItem> PrimaryWeaponSelectedItem;
    Handle<InventoryItem> SecondaryWeaponSelectedItem;
    Handle<InventoryItem> SpecialWeaponSelectedItem;
    Handle<RectTransform> m_primaryParent;   // required
    Handle<RectTransform> m_secondarParent;  // required
    Handle<RectTransform> m_specialParent;   // required
    Handle<Image> PrimaryWeaponImage;        // required
    Handle<Image> SecondaryWeaponImage;      // required
    Handle<Image> SpecialWeaponImage;        // required

    void InitializeInventorySelect() override;
    void AssignCategory(const std::string& weaponName);
    void PutInventoryPrimaryButton(const std::string& weaponName);
    void PutInventorySecondaryButton(const std::string& weaponName);
    void PutInventorySpecialButton(const std::string& weaponName);
    int GetLongestList() const;
    void ResizeContent();
    void CheckIfShouldPlayRightAway();
    void DestroyAllItems();

    // The play button: opens the chosen level with the picks made.
    void Play();
    // The back button: closes the panel and gives back the menu panels that
    // opening it had hidden.
    void Back();
    // The panel has played out: once the menu no longer lists it (it was
    // closed, not hidden under a top panel that gives it back), its buttons
    // go, so the next opening lists every weapon once.
    void OnPanelClosed();
    void OnPanelOpening();

    // The column of a weapon name; false for a name the loadout does not list.
    static bool ColumnOf(std::string_view weaponName, WEAPON_CATEGORY& out);

private:
    InventoryItem* PutButton(const Handle<RectTransform>& column, WEAPON_CATEGORY category,
                             const std::string& weaponName);
    // The menu lists the panel: it is open, or hidden under a top panel.
    bool ListedByTheMenu() const;
};

}  // namespace bt
