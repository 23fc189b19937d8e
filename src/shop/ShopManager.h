#pragma once
// The purchases of the shop. It has no state: each purchase starts the coin
// label's count-down from the coins before the purchase, takes the coins,
// records what was bought, saves, and re-initializes every item of the same
// kind in the scene (so marks, tints and prices follow at once).

#include <cstdint>
#include <string>
#include <vector>

namespace bt {

class GameControl;

class ShopItem;

class ShopManager {
public:
    ShopManager() = delete;

    static void InitializeAll(const std::vector<ShopItem*>& items);
    static void BuyWeapon(const std::string& weapon, int32_t cost);
    static void BuyCharacter(const std::string& character, int32_t cost);
    static void BuyUpgrade(const std::string& name, int32_t cost, int32_t level);

    // The menu's coins shop, opened when the player cannot afford something.
    static void OpenCoinsShop();
    // The head of every purchase, in this order: a price above the coins
    // opens the coins shop and ends the purchase; otherwise the analytics
    // event "BoughtShopItem" and "buyFX". True when the purchase goes on.
    static bool BeginPurchase(const GameControl& store, const std::string& item, int32_t price);
};

}  // namespace bt
