// Weapons, upgrades and the coins shop: the purchase order (owned, then
// affordable, then analytics, sound, coins, record, save, refresh), the
// upgrade price ladder and the coins buttons' rewarded video.

#include <algorithm>

#include "shop/CoinsShop.h"
#include "shop/ShopFixture.h"
#include "shop/UpgradeShopItem.h"
#include "shop/WeaponShopItem.h"

namespace bt {
namespace {

// The two colours differ from each other and from white, so a comparison shows which one the item
// applied.
const glm::vec4 AVAILABLE{0.2f, 0.8f, 0.2f, 1.0f};
const glm::vec4 UNAVAILABLE{0.4f, 0.4f, 0.4f, 1.0f};

class ShopTest : public test::ShopFixture {
protected:
    // Builds a weapon entry with its labels as children and activates it last. m_button is not
    // assigned here although the tests read it, so the item has to find the Button on its own
    // object; keep that component on the same object.
    WeaponShopItem* MakeWeapon(const std::string& name, int32_t cost) {
        Scene& s = e.GetScene();
        SceneObject* o = s.CreateObject("Weapon " + name);
        o->SetActive(false);
        o->AddComponent<Button>();
        auto* w = o->AddComponent<WeaponShopItem>();
        w->myName = name;
        w->myChineseName = "武器";
        w->Cost = cost;
        w->priceLabel = s.CreateObject("Price", &o->GetTransform())->AddComponent<Text>();
        w->m_markLabel = s.CreateObject("Mark", &o->GetTransform())->AddComponent<Text>();
        w->m_markImage = s.CreateObject("MarkImage", &o->GetTransform())->AddComponent<Image>();
        w->m_avaliableColor = AVAILABLE;
        w->m_unavaliableColor = UNAVAILABLE;
        o->SetActive(true);
        return w;
    }
    // The same order as for weapons: wire while inactive, then activate. The level and price texts
    // are left for the item to fill in.
    UpgradeShopItem* MakeUpgrade(const std::string& name, int32_t cost) {
        Scene& s = e.GetScene();
        SceneObject* o = s.CreateObject("Upgrade " + name);
        o->SetActive(false);
        o->AddComponent<Button>();
        auto* u = o->AddComponent<UpgradeShopItem>();
        u->myName = name;
        u->Cost = cost;
        u->priceLabel = s.CreateObject("Price", &o->GetTransform())->AddComponent<Text>();
        u->m_upgradeNumberLabel = s.CreateObject("Level", &o->GetTransform())->AddComponent<Text>();
        o->SetActive(true);
        return u;
    }
    // Looks in the live list, so after Reload it tells what the file held.
    bool OwnsWeapon(const std::string& name) const {
        return std::find(gc->weapons.begin(), gc->weapons.end(), name) != gc->weapons.end();
    }
};

// The rows cover both sides of the price limit and the owned case. The owned row has 500 coins for
// a price of 100, so only ownership can be what stops that purchase.
TEST_F(ShopTest, WeaponPurchasesFollowOwnedThenAffordableThenBuy) {
    struct Case {
        const char* what;
        int32_t coins, cost;
        bool ownedBefore;
        // Expected.
        int32_t coinsAfter;
        bool ownedAfter, coinsShopOpens, bought;
    };
    const Case cases[] = {
        {"coins equal to the price", 100, 100, false, 0, true, false, true},
        {"one coin short", 99, 100, false, 99, false, true, false},
        {"already owned", 500, 100, true, 500, true, false, false},
    };
    int bought = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps names unique across rows, which share one store. The counter alone would not do:
        // it is 1 for both the second and the third row.
        const std::string name = std::string("gun-") + std::to_string(bought) + c.what;
        gc->Coins = c.coins;
        if (c.ownedBefore) gc->weapons.push_back(name);
        // Reload at the end of the row reads the file, so the starting state has to be there too.
        // Without this, a row that buys nothing would read back the previous row's coins.
        gc->Save();
        // The row before may have opened this panel, as "one coin short" does.
        coinsShop->Close();
        WeaponShopItem* w = MakeWeapon(name, c.cost);
        // A bystander that is never bought; it shows whether a purchase refreshes the other items
        // as well.
        WeaponShopItem* other = MakeWeapon("other" + name, 5000);
        e.Frames(1);
        EXPECT_EQ(w->m_markLabel->text, c.ownedBefore ? "已购买" : "购买");
        EXPECT_EQ(w->m_button->interactable, !c.ownedBefore);
        EXPECT_EQ(w->priceLabel->text, std::to_string(c.cost));
        other->priceLabel->text.clear();  // shows whether the purchase refreshed it
        ForgetMenuSound();

        // Called directly instead of through the button, which is disabled for an owned weapon, so
        // the method's own ownership check is tested.
        w->BuyWeapon();
        EXPECT_EQ(gc->Coins, c.coinsAfter);
        EXPECT_EQ(OwnsWeapon(name), c.ownedAfter);
        EXPECT_EQ(coinsShop->GetBool("Open_b"), c.coinsShopOpens);
        // Being sent to the coins shop plays closePanelFX, while an owned weapon stays silent.
        EXPECT_EQ(MenuSound(), c.bought ? "buyFX" : c.coinsShopOpens ? "closePanelFX" : "");
        EXPECT_EQ(other->priceLabel->text, c.bought ? "5000" : "");
        if (c.bought) {
            ++bought;
            EXPECT_EQ(w->m_markLabel->text, "已购买");
            EXPECT_FALSE(w->m_button->interactable);
            EXPECT_EQ(w->m_markImage->color, UNAVAILABLE);
            // The menu's label counts down from the coins before the purchase.
            e.Frames(80);
            EXPECT_EQ(coinsLabel->text, std::to_string(c.coinsAfter));
        } else {
            // The mark's colour follows ownership, not affordability: the weapon that is one coin
            // short still shows AVAILABLE.
            EXPECT_EQ(w->m_markImage->color, c.ownedBefore ? UNAVAILABLE : AVAILABLE);
        }
        Reload();  // what reached the file
        EXPECT_EQ(gc->Coins, c.coinsAfter);
        EXPECT_EQ(OwnsWeapon(name), c.ownedAfter);
    }
    // One analytics event per purchase, with the weapon's name, none otherwise.
    const auto events = Events();
    ASSERT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& ev) { return ev.name == "BoughtShopItem"; }),
              bought);
    for (const auto& ev : events) {
        if (ev.name == "BoughtShopItem") {
            // Only the first row buys, when the counter is still 0, hence this exact name.
            EXPECT_EQ(ev.params["shopItemName"], "gun-0coins equal to the price");
        }
    }
}

// The price of the next level is Cost times the level after the purchase. Health costs 100 and
// starts at level 2, so the ladder runs 300, 400, 500, and Armor at level 0 asks for its plain 70.
TEST_F(ShopTest, UpgradeLevelsClimbTheirPriceLadderToTheTop) {
    gc->Coins = 1000;
    // Levels are set before the items exist, so that their first refresh shows them.
    gc->SetUpgrade("Health", 2);
    gc->SetUpgrade("Speed", 5);
    gc->Save();
    UpgradeShopItem* health = MakeUpgrade("Health", 100);
    UpgradeShopItem* speed = MakeUpgrade("Speed", 100);
    UpgradeShopItem* armor = MakeUpgrade("Armor", 70);
    e.Frames(1);
    struct Shown {
        UpgradeShopItem* item;
        const char* level;
        const char* price;
        bool interactable;
    };
    for (const Shown& s : {Shown{health, "2/5", "300", true}, Shown{speed, "5/5", "最大级", false},
                           Shown{armor, "0/5", "70", true}}) {
        EXPECT_EQ(s.item->m_upgradeNumberLabel->text, s.level) << s.item->myName;
        EXPECT_EQ(s.item->priceLabel->text, s.price) << s.item->myName;
        EXPECT_EQ(s.item->m_button->interactable, s.interactable) << s.item->myName;
    }
    // A missing entry is listed at level 0.
    EXPECT_EQ(gc->upgrades.size(), 3u);
    EXPECT_TRUE(speed->allUpgraded);

    // Takes the 300 shown for level 3, leaving 700 of 1000.
    health->BuyUpgrade();
    EXPECT_EQ(gc->GetUpgrade("Health"), 3);
    EXPECT_EQ(gc->Coins, 700);
    EXPECT_EQ(health->m_upgradeNumberLabel->text, "3/5");
    EXPECT_EQ(health->priceLabel->text, "400");
    EXPECT_EQ(MenuSound(), "buyFX");
    EXPECT_EQ(Count("BoughtShopItem"), 1);
    // Reads the file back to prove that the purchase saved both the level and the coins.
    Reload();
    EXPECT_EQ(gc->GetUpgrade("Health"), 3);
    EXPECT_EQ(gc->Coins, 700);

    // 700 buys 400 but not then 500: the second press opens the coins shop.
    health->BuyUpgrade();
    EXPECT_EQ(gc->Coins, 300);
    EXPECT_EQ(health->priceLabel->text, "500");
    health->BuyUpgrade();
    EXPECT_EQ(gc->Coins, 300);
    EXPECT_EQ(gc->GetUpgrade("Health"), 4);
    EXPECT_TRUE(coinsShop->GetBool("Open_b"));
    // The refused press adds no event.
    EXPECT_EQ(Count("BoughtShopItem"), 2);

    // Bought to the top: 5/5, maxed and dead.
    gc->Coins = 500;
    // Level 5 costs 500, exactly what is held, so an equal amount is enough and the balance ends
    // at 0.
    health->BuyUpgrade();
    EXPECT_EQ(health->m_upgradeNumberLabel->text, "5/5");
    EXPECT_EQ(health->priceLabel->text, "最大级");
    EXPECT_FALSE(health->m_button->interactable);
    EXPECT_EQ(gc->Coins, 0);
}

TEST_F(ShopTest, CoinsButtonsAskForAVideoAndTheRewardCountsTheLabelUp) {
    gc->Coins = 40;
    e.Frames(1);
    SceneObject* adObj = e.GetScene().CreateObject("Ads");
    auto* ads = adObj->AddComponent<AdManager>();
    // The type and amount start with values the button must overwrite; a request that left either
    // alone would fail the checks below.
    ads->rewardType = REWARD_TYPE::DOUBLESCORE;
    ads->coinsToAdd = 7;
    auto* shop = e.GetScene().CreateObject("CoinsShopContent")->AddComponent<CoinsShop>();

    shop->BuyCoins(500);
    EXPECT_EQ(ads->coinsToAdd, 500);
    EXPECT_EQ(ads->rewardType, REWARD_TYPE::COINS);
    EXPECT_TRUE(AdManager::isClicked);  // no video yet: shown as soon as one loads
    // Logged when the button is pressed, before any video has been watched.
    EXPECT_EQ(Count("BoughtCoins"), 1);
    EXPECT_EQ(gc->Coins, 40);  // nothing until the reward

    // Called directly in place of a finished video: 40 + 500 = 540.
    ads->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(gc->Coins, 540);
    // The label counts up over several frames, so it is read only after the count has had time to
    // end.
    e.Frames(80);
    EXPECT_EQ(coinsLabel->text, "540");
    adObj->SetActive(false);
}

}  // namespace
}  // namespace bt
