/*
 * Turns a press on a coin pack into a rewarded video. The amount and reward type are stored on the
 * ad controller first, so they are in place when the video is requested.
 */
#include "shop/CoinsShop.h"

#include "ads/AdManager.h"
#include "ads/events/CustomEventsManager.h"
#include "host/Log.h"

namespace bt {

void CoinsShop::Reflect(Fields<CoinsShop>& f) {
    f.Operation("BuyCoins", &CoinsShop::BuyCoins);
}

void CoinsShop::BuyCoins(int32_t coins) {
    CustomEventsManager::BoughtCoins();
    AdManager* ads = AdManager::manager.Get();
    if (ads == nullptr) {
        Log::Warning("coins shop: no ad controller");
        return;
    }
    ads->coinsToAdd = coins;
    ads->rewardType = REWARD_TYPE::COINS;
    ads->WatchRewardedVideoAd();
}

}  // namespace bt
