#pragma once
// What the ad controller's tests share: the game's start for its shared
// statics, and a progress store with a given number of coins.

#include <cstdint>

#include "ads/AdManager.h"
#include "ads/AdsComponents.h"
#include "core/ScoreManager.h"
#include "host/Scene.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"

namespace bt::test {

// The flags are shared statics: each test starts as the game does.
inline void StartAdsAsTheGameDoes() {
    RegisterProgressComponents();
    RegisterAdsComponents();
    AdManager::manager.Reset();
    AdManager::isLoaded = AdManager::isLoading = false;
    AdManager::isLoadedCp = AdManager::isLoadingCp = false;
    AdManager::isLoadedBan = AdManager::isLoadingBan = false;
    AdManager::isClicked = AdManager::isClickedBanner = false;
    AdManager::rewardsGranted = 0;
    AdManager::configuredPackageType = -1;
    GameControl::Instance.Reset();
    ScoreManager::Instance.Reset();
}

inline GameControl* MakeProgress(Scene& scene, int32_t coins) {
    SceneObject* o = scene.CreateObject("GameControl");
    o->SetActive(false);
    auto* gc = o->AddComponent<GameControl>();
    gc->startingCoins = coins;
    o->SetActive(true);
    return gc;
}

}  // namespace bt::test
