#pragma once
// The game's one ad controller. Survives scene loads. Until an ad network is
// attached it keeps every operation and flag the game calls and shows
// nothing: a requested rewarded video stays pending (isClicked), so a
// double-score or coins button simply waits.

#include <cstdint>

#include "core/LevelServices.h"
#include "core/Statics.h"
#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

// What the reward of a doubled score asks of the win screen, which lives in a
// later library: count its score label up and hide its double-score button.
// The win screen publishes itself through Published<IDoubleScoreScreen>.
class IDoubleScoreScreen {
public:
    virtual ~IDoubleScoreScreen() = default;
    // The label counts from currentOnDisplay up to finalScore.
    virtual void AddScore(int32_t finalScore, int32_t currentOnDisplay) = 0;
    virtual void HideDoubleScoreButton() = 0;
};

// What the coins reward asks of the main menu: count its coin label up by
// `amount` before the coins are added (take false) or down (take true). The
// menu publishes itself through Published<IMenuCoinsLabel>; in a level there
// is none and the coins arrive without any label moving.
class IMenuCoinsLabel {
public:
    virtual ~IMenuCoinsLabel() = default;
    virtual void SetCoinsText(int32_t amount, bool take) = 0;
};

class AdManager : public Component, public IAdBanners {
public:
    static void Reflect(Fields<AdManager>& f);

    static inline Handle<AdManager> manager;
    static inline bool isLoaded = false, isLoading = false;
    static inline bool isLoadedCp = false, isLoadingCp = false;
    static inline bool isLoadedBan = false, isLoadingBan = false;
    static inline bool isClicked = false, isClickedBanner = false;

    bool OkOpen = false;
    float timer = 15.0f;
    int32_t PackageType = 1;
    int32_t coinsToAdd = 0;
    REWARD_TYPE rewardType = REWARD_TYPE::COINS;

    void WatchRewardedVideoAd();
    void ShowBannerAd() override;
    void ShowBannerBtAd() override;
    void ShowBannerVideoBtAd() override;
    void ShowNormalAd();
    bool isRewardedVideoAdReady() const { return isLoaded; }
    // Grants the pending reward: coinsToAdd coins, or the doubling of the
    // won level's score (the win screen counts up to it).
    void RewardPlayerAfterWatchingAd();

    int32_t AdPackageType() const override { return PackageType; }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    // The timer address's answer: the next countdown length. No report
    // server is attached yet, so it is the length for an unanswerable
    // question.
    void SendTimer();
    static constexpr float UNANSWERED_TIMER = 20.0f;
};

}  // namespace bt
