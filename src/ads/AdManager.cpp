#include "ads/AdManager.h"

#include "core/ScoreManager.h"
#include "host/Engine.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "progress/GameControl.h"
#include "progress/SaturatingInt.h"

namespace bt {

void AdManager::Reflect(Fields<AdManager>& f) {
    f.Field("timer", &AdManager::timer)
        .Field("PackageType", &AdManager::PackageType)
        .Operation("WatchRewardedVideoAd", &AdManager::WatchRewardedVideoAd)
        .Operation("ShowBannerAd", &AdManager::ShowBannerAd)
        .Operation("ShowBannerBtAd", &AdManager::ShowBannerBtAd)
        .Operation("ShowBannerVideoBtAd", &AdManager::ShowBannerVideoBtAd)
        .Operation("ShowNormalAd", &AdManager::ShowNormalAd);
}

// The first controller survives every scene load; a later copy (the one in
// the next scene's data) removes itself.
void AdManager::OnCreate() {
    if (manager && manager.Get() != this) {
        GetScene().DestroyImmediate(Owner());
        return;
    }
    manager = this;
    GetScene().MarkPersistent(Owner());
    Published<IAdBanners>::Set(this);
}

void AdManager::OnDestroyed() {
    if (manager.Get() == this) manager.Reset();
    Published<IAdBanners>::Clear(this);
}

// The ad window's countdown runs on game time, so a pause holds it.
void AdManager::OnFrame() {
    if (!manager) {
        manager = this;
        GetScene().MarkPersistent(Owner());
        Published<IAdBanners>::Set(this);
    }
    if (PackageType == 0) return;
    if (!OkOpen) {
        timer -= GetScene().GetEngine().Time().DeltaTime();
        if (timer <= 0.0f) {
            OkOpen = true;
            SendTimer();
        }
    }
}

void AdManager::SendTimer() {
    timer = UNANSWERED_TIMER;
}

// No ad network yet: with nothing ever loaded, the request stays pending.
void AdManager::WatchRewardedVideoAd() {
    if (PackageType == 0) return;
    if (isLoaded) return;  // would show the loaded video; none can load yet
    isClicked = true;
}

void AdManager::ShowBannerAd() {
    if (PackageType == 0) return;
    if (isLoadedBan) return;  // would show the loaded banner; none can load yet
    isClickedBanner = true;
}

// A trigger point uses the open ad window (the switch question comes with
// the report server).
void AdManager::ShowBannerVideoBtAd() {
    if (!OkOpen) return;
    OkOpen = false;
}

void AdManager::ShowBannerBtAd() {}

void AdManager::ShowNormalAd() {}

void AdManager::RewardPlayerAfterWatchingAd() {
    if (rewardType == REWARD_TYPE::DOUBLESCORE) {
        ScoreManager* score = ScoreManager::Instance.Get();
        if (score == nullptr || score->m_WasScoreDoubled) return;
        if (IDoubleScoreScreen* screen = Published<IDoubleScoreScreen>::Get()) {
            screen->AddScore(SaturatingMultiply(coinsToAdd, 2), coinsToAdd);
            screen->HideDoubleScoreButton();
        }
        score->DoubleScore();
        return;
    }
    if (IMenuCoinsLabel* menu = Published<IMenuCoinsLabel>::Get()) menu->SetCoinsText(coinsToAdd, false);
    if (GameControl* progress = GameControl::Instance.Get()) progress->AddCoins(coinsToAdd);
    coinsToAdd = 0;
}

}  // namespace bt
