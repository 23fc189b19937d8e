#pragma once
// An upgrade on sale (health, armor, speed, ammunition capacity). Level n
// (0 to 4) costs Cost x (n + 1); level 5 is the top, shown as "最大级" with the
// button dead.

#include <cstdint>

#include "host/ui/Button.h"
#include "shop/ShopItem.h"

namespace bt {

class UpgradeShopItem : public ShopItem {
public:
    static void Reflect(Fields<UpgradeShopItem>& f);

    static constexpr int32_t MAX_LEVEL = 5;
    static constexpr const char* MAXED_LABEL = "最大级";

    Handle<Text> m_upgradeNumberLabel;  // required: "n/5"
    Handle<Button> m_button;            // on the same object
    int32_t upgradeLevel = 0;
    bool allUpgraded = false;
    int32_t upgradeCost = 0;  // price of the next level

    void InitializeItem() override;
    // Buys the next level, or opens the coins shop when it is unaffordable.
    void BuyUpgrade();

protected:
    void OnCreate() override;
};

}  // namespace bt
