/*
 * Fills the loadout's three columns with buttons for the owned weapons and clears them when the
 * panel really closes. InitializeInventorySelect resets the picks, sends each weapon through
 * AssignCategory to its column, and sizes the content last. The fill only adds buttons, so the
 * columns must be empty before it; the panel's opening and closing hooks see to that, asking the
 * menu's list whether the panel is merely hidden. Picks are stored by the buttons themselves, so
 * Play only has to open the level.
 */
#include "loadout/InventorySelect.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "host/Log.h"
#include "host/Scene.h"
#include "host/ui/PanelAnimator.h"
#include "progress/GameControl.h"

namespace bt {

namespace {

// Weapon name -> column; names not listed here get no button.
constexpr std::array<std::pair<std::string_view, WEAPON_CATEGORY>, 13> COLUMNS{{
    {Statics::PISTOL, WEAPON_CATEGORY::PRIMARY},
    {Statics::REVOLVER, WEAPON_CATEGORY::PRIMARY},
    {Statics::DESERT_EAGLE, WEAPON_CATEGORY::PRIMARY},
    {Statics::DOUBLEBARREL, WEAPON_CATEGORY::SECONDARY},
    {Statics::SHOTGUN, WEAPON_CATEGORY::SECONDARY},
    {Statics::M16, WEAPON_CATEGORY::SECONDARY},
    {Statics::AK47, WEAPON_CATEGORY::SECONDARY},
    {Statics::MINIGUN, WEAPON_CATEGORY::SPECIAL},
    {Statics::FLAMETHROWER, WEAPON_CATEGORY::SPECIAL},
    {Statics::SNIPER_RIFLE, WEAPON_CATEGORY::SPECIAL},
    {Statics::RPG, WEAPON_CATEGORY::SPECIAL},
    {Statics::ELECTRIC_GUN, WEAPON_CATEGORY::SPECIAL},
    {Statics::BOW, WEAPON_CATEGORY::SPECIAL},
}};

// A column that is not there counts as empty.
int ChildCountOf(const Handle<RectTransform>& column) {
    const RectTransform* c = column.Get();
    return c != nullptr ? c->Owner()->GetTransform().ChildCount() : 0;
}

// Destroys every child of a column. They leave the column at once, so a
// count or a fill later in the same frame sees the column empty.
void DestroyAllChildren(const Handle<RectTransform>& column) {
    RectTransform* c = column.Get();
    if (c == nullptr) return;
    Transform& t = c->Owner()->GetTransform();
    Scene& scene = c->GetScene();
    while (t.ChildCount() > 0) {
        Transform* child = t.GetChild(t.ChildCount() - 1);
        child->Owner()->SetActive(false);
        // Unparenting is what lowers the child count and so ends the loop.
        child->SetParent(nullptr, false);
        scene.Destroy(child->Owner());
    }
}

}  // namespace

void InventorySelect::Reflect(Fields<InventorySelect>& f) {
    f.Field("m_content", &InventorySelect::m_content)
        .Required()
        .Field("m_inventoryItemPrefab", &InventorySelect::m_inventoryItemPrefab)
        .Required()
        .Field("m_highScoreLabel", &InventorySelect::m_highScoreLabel)
        .Required()
        .Field("m_primaryParent", &InventorySelect::m_primaryParent)
        .Required()
        .Field("m_secondarParent", &InventorySelect::m_secondarParent)
        .Required()
        .Field("m_specialParent", &InventorySelect::m_specialParent)
        .Required()
        .Field("PrimaryWeaponImage", &InventorySelect::PrimaryWeaponImage)
        .Required()
        .Field("SecondaryWeaponImage", &InventorySelect::SecondaryWeaponImage)
        .Required()
        .Field("SpecialWeaponImage", &InventorySelect::SpecialWeaponImage)
        .Required()
        .Operation("InitializeInventorySelect", &InventorySelect::InitializeInventorySelect)
        .Operation("CheckIfShouldPlayRightAway", &InventorySelect::CheckIfShouldPlayRightAway)
        .Operation("DestroyAllItems", &InventorySelect::DestroyAllItems)
        .Operation("ResizeContent", &InventorySelect::ResizeContent)
        .Operation("Play", &InventorySelect::Play)
        .Operation("Back", &InventorySelect::Back)
        .Operation("OnPanelClosed", &InventorySelect::OnPanelClosed)
        .Operation("OnPanelOpening", &InventorySelect::OnPanelOpening);
}

// Names are compared exactly; out is written only when one matches.
bool InventorySelect::ColumnOf(std::string_view weaponName, WEAPON_CATEGORY& out) {
    for (const auto& [name, column] : COLUMNS) {
        if (name == weaponName) {
            out = column;
            return true;
        }
    }
    return false;
}

// The order matters: the picks are reset before the fill, because the pistol's button picks itself
// while it is being added, and the content is sized after it, because the size comes from the
// button count.
void InventorySelect::InitializeInventorySelect() {
    GameControl* progress = GameControl::Instance.Get();
    int32_t best = 0;
    if (progress != nullptr) {
        // A level outside the world's ten shows no best score rather than
        // reading past the table.
        const WorldState* world = progress->GetWorldState(progress->activeWorld);
        const int32_t level = progress->activeLevel;
        // Levels count from 1 and the table from 0: level 3 reads scores[2], while level 0 fails
        // the check and leaves the best at 0.
        if (world != nullptr && level >= 1 && static_cast<size_t>(level) <= world->scores.size()) {
            best = world->scores[static_cast<size_t>(level - 1)];
        }
    }
    if (Text* label = m_highScoreLabel.Get()) label->text = "最高分: " + std::to_string(best);
    PrimaryWeaponSelectedItem.Reset();
    SecondaryWeaponSelectedItem.Reset();
    SpecialWeaponSelectedItem.Reset();
    if (progress != nullptr) {
        // A copy, so nothing a new button does can change the walk.
        const std::vector<std::string> owned = progress->weapons;
        for (const std::string& name : owned) AssignCategory(name);
    }
    ResizeContent();
}

void InventorySelect::AssignCategory(const std::string& weaponName) {
    WEAPON_CATEGORY column{};
    // An owned weapon missing from the table is skipped without a message.
    if (!ColumnOf(weaponName, column)) return;
    switch (column) {
        case WEAPON_CATEGORY::PRIMARY:
            PutInventoryPrimaryButton(weaponName);
            break;
        case WEAPON_CATEGORY::SECONDARY:
            PutInventorySecondaryButton(weaponName);
            break;
        case WEAPON_CATEGORY::SPECIAL:
            PutInventorySpecialButton(weaponName);
            break;
    }
}

// Makes one button at the end of a column and returns it, or null when the column, the template or
// its InventoryItem is missing. An object made without an InventoryItem is destroyed again, so it
// does not stay in the column.
InventoryItem* InventorySelect::PutButton(const Handle<RectTransform>& column, WEAPON_CATEGORY category,
                                          const std::string& weaponName) {
    RectTransform* parent = column.Get();
    if (parent == nullptr || m_inventoryItemPrefab == nullptr) return nullptr;
    SceneObject* obj = GetScene().Instantiate(*m_inventoryItemPrefab, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                                              &parent->Owner()->GetTransform());
    if (obj == nullptr) return nullptr;
    InventoryItem* item = obj->GetComponent<InventoryItem>();
    if (item == nullptr) {
        Log::Error("loadout: template '" + m_inventoryItemPrefab->Name() + "' has no InventoryItem");
        GetScene().Destroy(obj);
        return nullptr;
    }
    obj->SetName(weaponName);
    // The columns have no layout of their own: each button sits one row
    // below the one before it, from the column's top.
    if (RectTransform* r = obj->GetComponent<RectTransform>()) {
        // The new button is already a child and so is counted: the first moves by (1 - 1) * 150 =
        // 0, the third by (3 - 1) * 150 = 300 units down from the template's position.
        r->anchoredPosition.y -=
            static_cast<float>(parent->Owner()->GetTransform().ChildCount() - 1) * ITEM_HEIGHT;
    }
    // The link, category and sprite must all be set before the item is returned, since
    // SelectWeapon reads all three and the primary column may call it right away.
    item->m_inventorySelect = this;
    item->WeaponCategory = category;
    item->Initialize(weaponName);
    return item;
}

void InventorySelect::PutInventoryPrimaryButton(const std::string& weaponName) {
    InventoryItem* item = PutButton(m_primaryParent, WEAPON_CATEGORY::PRIMARY, weaponName);
    // The pistol is the default pick. Going through SelectWeapon also fills the slot image and
    // overwrites the primary weapon in the progress store, so each fill of a player owning the
    // pistol starts from it.
    if (item != nullptr && weaponName == Statics::PISTOL) item->SelectWeapon();
}

// No default here or in the special column: the progress store keeps its earlier weapon name until
// a button is selected.
void InventorySelect::PutInventorySecondaryButton(const std::string& weaponName) {
    PutButton(m_secondarParent, WEAPON_CATEGORY::SECONDARY, weaponName);
}

void InventorySelect::PutInventorySpecialButton(const std::string& weaponName) {
    PutButton(m_specialParent, WEAPON_CATEGORY::SPECIAL, weaponName);
}

int InventorySelect::GetLongestList() const {
    return std::max(
        {ChildCountOf(m_primaryParent), ChildCountOf(m_secondarParent), ChildCountOf(m_specialParent)});
}

void InventorySelect::ResizeContent() {
    if (RectTransform* content = m_content.Get()) {
        // Columns of 3, 4 and 6 buttons give 6 * 150 = 900 units, enough for the longest; only the
        // height is changed.
        content->sizeDelta.y = static_cast<float>(GetLongestList()) * ITEM_HEIGHT;
    }
}

void InventorySelect::CheckIfShouldPlayRightAway() {
    // Two buttons in a column mean there is a choice to make, so the panel stays open. With one or
    // none in each column, even with no buttons at all, the level opens at once.
    if (GetLongestList() >= 2) return;
    // The weapon buttons are the loadout's own: those of its three columns.
    std::vector<Handle<InventoryItem>> items;
    // The buttons are gathered first and selected afterwards, so the walk over the children is
    // finished before SelectWeapon runs.
    for (const Handle<RectTransform>* column : {&m_primaryParent, &m_secondarParent, &m_specialParent}) {
        const RectTransform* c = column->Get();
        if (c == nullptr) continue;
        for (Transform* child : c->Owner()->GetTransform().Children()) {
            if (InventoryItem* item = child->Owner()->GetComponent<InventoryItem>()) items.emplace_back(item);
        }
    }
    Log::Debug("loadout: " + std::to_string(items.size()) + " weapon buttons");
    for (const Handle<InventoryItem>& h : items) {
        // A pistol picked during the fill is met again here; SelectWeapon returns early for it.
        if (InventoryItem* item = h.Get()) item->SelectWeapon();
    }
    Play();
}

// The pick handles are not reset here; the next InitializeInventorySelect does that.
void InventorySelect::DestroyAllItems() {
    DestroyAllChildren(m_primaryParent);
    DestroyAllChildren(m_secondarParent);
    DestroyAllChildren(m_specialParent);
}

// Nothing is handed over here: SelectWeapon has already written each pick to the progress store.
void InventorySelect::Play() {
    StartUIManager* menu = StartUIManager::Instance.Get();
    if (menu == nullptr) {
        Log::Warning("loadout: no menu to open the level");
        return;
    }
    menu->OpenActiveScene();
}

// The panel's 返回: the menu's back action, which closes the loadout (shown
// last) and gives back the panels it hid.
void InventorySelect::Back() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) menu->Back();
}

// Looks for this object's own PanelAnimator in the menu's list. Without a menu or an animator the
// answer is false, which makes both panel hooks clear the buttons.
bool InventorySelect::ListedByTheMenu() const {
    const PanelAnimator* panel = GetComponent<PanelAnimator>();
    if (const StartUIManager* menu = StartUIManager::Instance.Get(); menu != nullptr && panel != nullptr) {
        for (const Handle<PanelAnimator>& listed : menu->m_animList) {
            if (listed.Get() == panel) return true;
        }
    }
    return false;
}

// Closed for good (not only hidden under a top panel): the buttons go.
void InventorySelect::OnPanelClosed() {
    if (!ListedByTheMenu()) DestroyAllItems();
}

// Opening anew (the menu lists the panel only after this): the buttons of
// an opening whose play-out was cut short go before the fill.
void InventorySelect::OnPanelOpening() {
    // A panel coming back from under a top panel is still listed, so it keeps its buttons and
    // picks.
    if (!ListedByTheMenu()) DestroyAllItems();
}

}  // namespace bt
