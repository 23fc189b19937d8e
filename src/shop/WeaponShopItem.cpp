/*
 * Shows a weapon as bought or on sale and starts its purchase. Ownership is not kept in the item:
 * InitializeItem and BuyWeapon both look myName up in the progress store's weapon list. A purchase
 * adds the name to that list and then initializes the weapon items again, which is how the mark
 * and button follow.
 */
#include "shop/WeaponShopItem.h"

#include <algorithm>

#include "ads/events/CustomEventsManager.h"
#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/Log.h"
#include "host/SceneObject.h"
#include "progress/GameControl.h"
#include "shop/ShopManager.h"

namespace bt {

void WeaponShopItem::Reflect(Fields<WeaponShopItem>& f) {
    ReflectShopItem(f);
    f.Field("m_markLabel", &WeaponShopItem::m_markLabel).Required();
    f.Field("m_markImage", &WeaponShopItem::m_markImage).Required();
    f.Field("m_avaliableColor", &WeaponShopItem::m_avaliableColor);
    f.Field("m_unavaliableColor", &WeaponShopItem::m_unavaliableColor);
    f.Operation("BuyWeapon", &WeaponShopItem::BuyWeapon);
}

void WeaponShopItem::OnCreate() {
    m_button = GetComponent<Button>();
    if (!m_button) Log::Error("weapon shop item '" + Owner()->Name() + "' has no Button");
}

namespace {
// The match is exact, so myName must equal the stored name letter for letter.
bool Owns(const GameControl& store, const std::string& weapon) {
    return std::find(store.weapons.begin(), store.weapons.end(), weapon) != store.weapons.end();
}
}  // namespace

void WeaponShopItem::InitializeItem() {
    ShopItem::InitializeItem();
    const GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    const bool owned = Owns(*store, myName);
    if (Text* t = m_markLabel.Get()) t->text = owned ? BOUGHT_MARK : BUY_MARK;
    if (Button* b = m_button.Get()) b->interactable = !owned;
    // The two colours tell on sale from already bought; whether the player can afford the weapon
    // does not affect them.
    if (Image* i = m_markImage.Get()) i->color = owned ? m_unavaliableColor : m_avaliableColor;
}

void WeaponShopItem::BuyWeapon() {
    GameControl* store = GameControl::Instance.Get();
    // Ownership is tested before BeginPurchase, so pressing on an owned weapon neither opens the
    // coins shop nor reports a purchase.
    if (store == nullptr || Owns(*store, myName)) return;
    if (ShopManager::BeginPurchase(*store, myName, Cost)) ShopManager::BuyWeapon(myName, Cost);
}

}  // namespace bt
