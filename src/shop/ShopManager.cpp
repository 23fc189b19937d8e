/*
 * Carries out purchases against the progress store. Weapon and upgrade items call BeginPurchase
 * first and go on to the Buy method of their kind only when it returns true, since the Buy methods
 * themselves check neither price nor ownership. A Buy method changes the store, saves it and then
 * refreshes the items of that kind, which read their state back from the store.
 */
#include "shop/ShopManager.h"

#include "ads/events/CustomEventsManager.h"
#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "menu/StartUIManager.h"
#include "progress/GameControl.h"
#include "shop/CharacterShopItem.h"
#include "shop/UpgradeShopItem.h"
#include "shop/WeaponShopItem.h"

namespace bt {
namespace {

// Every live item of one kind in the scene.
template <typename T>
void InitializeEvery() {
    Engine* engine = Engine::Current();
    if (engine == nullptr) return;
    std::vector<T*> found;
    engine->GetScene().FindObjectsOfType<T>(found);
    // Copied into a second vector because a vector of T* does not convert to a vector of
    // ShopItem*, even though T derives from ShopItem.
    std::vector<ShopItem*> items(found.begin(), found.end());
    ShopManager::InitializeAll(items);
}

// Counts the menu's coin label down from the coins now (before they change).
void CountCoinsDown(int32_t cost) {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) menu->SetCoinsText(cost, true);
}

}  // namespace

void ShopManager::InitializeAll(const std::vector<ShopItem*>& items) {
    for (ShopItem* item : items) item->InitializeItem();
}

void ShopManager::BuyWeapon(const std::string& weapon, int32_t cost) {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    CountCoinsDown(cost);
    store->Coins -= cost;
    store->weapons.push_back(weapon);
    // Saved only after both the coins and the list have changed, so the payment and the weapon are
    // written together.
    store->Save();
    InitializeEvery<WeaponShopItem>();
}

void ShopManager::BuyCharacter(const std::string& character, int32_t cost) {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    CountCoinsDown(cost);
    store->Coins -= cost;
    store->characters.push_back(character);
    store->Save();
    InitializeEvery<CharacterShopItem>();
}

void ShopManager::BuyUpgrade(const std::string& name, int32_t cost, int32_t level) {
    GameControl* store = GameControl::Instance.Get();
    if (store == nullptr) return;
    CountCoinsDown(cost);
    // The level passed in is the one held before the purchase: buying at level 2 stores 3.
    store->SetUpgrade(name, level + 1);
    store->Coins -= cost;
    store->Save();
    InitializeEvery<UpgradeShopItem>();
}

bool ShopManager::BeginPurchase(const GameControl& store, const std::string& item, int32_t price) {
    // A price equal to the coins passes and leaves a balance of 0.
    if (store.Coins < price) {
        OpenCoinsShop();
        return false;
    }
    CustomEventsManager::BoughtShopItemEvent(item);
    if (AudioManager* audio = AudioManager::Instance.Get())
        audio->PlayMenu(std::string(Statics::BUY_FX), false);
    return true;
}

void ShopManager::OpenCoinsShop() {
    if (StartUIManager* menu = StartUIManager::Instance.Get()) {
        menu->OpenCoinsShop();
    } else {
        Log::Warning("shop: no main menu to open the coins shop");
    }
}

}  // namespace bt
