/*
 * Shows an upgrade's level and next price and starts its purchase. InitializeItem reads the level
 * from the progress store and keeps level and price in the item. BuyUpgrade charges from these
 * kept values, so they must be refreshed whenever the stored level changes, which ShopManager does
 * after a purchase.
 */
#include "shop/UpgradeShopItem.h"

#include "ads/events/CustomEventsManager.h"
#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/Log.h"
#include "host/SceneObject.h"
#include "menu/StartUIManager.h"
#include "progress/GameControl.h"
#include "shop/ShopManager.h"

namespace bt {

void UpgradeShopItem::Reflect(Fields<UpgradeShopItem>& f) {
    ReflectShopItem(f);
    f.Field("m_upgradeNumberLabel", &UpgradeShopItem::m_upgradeNumberLabel).Required();
    f.Operation("BuyUpgrade", &UpgradeShopItem::BuyUpgrade);
}

void UpgradeShopItem::OnCreate() {
    m_button = GetComponent<Button>();
    if (!m_button) Log::Error("upgrade shop item '" + Owner()->Name() + "' has no Button");
}

void UpgradeShopItem::InitializeItem() {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    bool listed = false;
    for (const auto& [key, level] : store->upgrades) listed = listed || key == myName;
    // Listed at level 0 from the start; the next save writes it.
    if (!listed) store->SetUpgrade(myName, 0);
    upgradeLevel = store->GetUpgrade(myName);
    if (Text* t = m_upgradeNumberLabel.Get())
        t->text = std::to_string(upgradeLevel) + "/" + std::to_string(MAX_LEVEL);
    // The price grows by Cost with each level: with Cost 100, level 0 asks 100 and level 4 asks
    // 500.
    upgradeCost = Cost * (upgradeLevel + 1);
    allUpgraded = upgradeLevel > MAX_LEVEL - 1;
    // The base writes plain Cost into the price label, so it has to run before the last step here,
    // which replaces that text with the next level's price or the maxed label.
    ShopItem::InitializeItem();
    if (Button* b = m_button.Get()) b->interactable = !allUpgraded;
    if (Text* t = priceLabel.Get())
        t->text = allUpgraded ? std::string(MAXED_LABEL) : std::to_string(upgradeCost);
}

void UpgradeShopItem::BuyUpgrade() {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    // Unaffordable, the coins shop opens as OpenCoinsShop opens it.
    if (ShopManager::BeginPurchase(*store, myName, upgradeCost))
        ShopManager::BuyUpgrade(myName, upgradeCost, upgradeLevel);
}

}  // namespace bt
