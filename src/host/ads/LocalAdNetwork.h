#pragma once
// The run's ad network: a local provider behind the ad SDK (AdSdk.h). It
// "loads" ads after configurable delays, fails loads, fills nothing or fails
// renders at configurable rates, and shows what it loaded as views of its
// own drawn by the UI above everything else: a full-screen rewarded video
// (an animated card counting down, with a skip button, ending with the
// reward), a banner strip at the bottom of the safe area between the sticks
// (with a close button that is the banner's dislike), and an interstitial
// card with a close button. The views are scene objects that survive scene
// loads, so a headless run has them too and a script can press their
// buttons; headless, nobody watches, and a video completes after its length.
//
// All timing is real time (an ad plays while the game is paused). Every
// callback is delivered on the main thread in the engine's background-work
// step (DeliverBackgroundWork), never inside the call that caused it. Draws
// (failures, fills) come from the network's own random stream, seeded from
// the run's seed, so ads never move the gameplay stream.
//
// Callbacks, each kind in this order:
//   load (every kind): after its load seconds, OnError (loadFailureRate) or
//     the load; a rewarded load is followed by OnRewardVideoCached in a later
//     delivery; a template load may return an empty list (noFillRate) and
//     otherwise holds the slot's adCount ads (1 to 3).
//   rewarded video shown: OnVideoError (renderFailureRate); or OnAdShow, then
//     after videoSeconds OnVideoComplete and OnRewardVerify(true, the slot's
//     amount and name), then OnAdClose after closeAfterSeconds or at the
//     close button; the skip button before the end (or skipVideos) gives
//     OnSkippedVideo and OnAdClose instead, with no reward. A video is shown
//     once: showing it again does nothing. Showing one while another plays
//     gives that one OnVideoError at once.
//   interstitial shown: OnAdViewRenderError (renderFailureRate), or
//     OnAdViewRenderSucc and OnAdShow; OnAdClose at its close button.
//   banner shown: the same, but its close button is the dislike:
//     OnSelected(0, "不感兴趣"), and the strip goes. A new banner replaces the
//     one on screen; DestroyExpressAd takes an ad off without a callback.
// Ads whose loader's owner is gone get no callbacks and leave the screen.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/Engine.h"
#include "host/Random.h"
#include "host/ads/AdSdk.h"

namespace bt::adsdk {

enum class AdKind { REWARDED, INTERSTITIAL, BANNER, COUNT };
const char* AdKindName(AdKind kind);  // "rewarded", "interstitial", "banner"

struct LocalAdNetworkOptions {
    // Seconds from a load request to its callback, 0 to 60, per kind.
    float rewardedLoadSeconds = 1.5f;
    float interstitialLoadSeconds = 1.0f;
    float bannerLoadSeconds = 1.0f;
    float loadFailureRate = 0.0f;    // 0 to 1: a load ends in OnError
    float noFillRate = 0.0f;         // 0 to 1: a template load returns an empty list
    float renderFailureRate = 0.0f;  // 0 to 1: a shown ad fails (OnVideoError / OnAdViewRenderError)
    float videoSeconds = 5.0f;       // 1 to 120: length of a rewarded video
    // A watched video's card closes itself this many seconds after the
    // reward, 0 to 60 (the close button closes it sooner).
    float closeAfterSeconds = 2.0f;
    // Every video ends as if skipped: no reward (--ads skip).
    bool skipVideos = false;
    uint64_t seed = 0;
};

class LocalAdNetwork : public EngineSystem {
public:
    LocalAdNetwork(Engine& engine, LocalAdNetworkOptions options);
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // Due loads, video progress and view presses become callbacks here.
    void DeliverBackgroundWork(float unscaledDeltaTime) override;

    std::shared_ptr<AdNative> CreateAdNative(Handle<Object> owner);
    ExpressAdManager& ExpressManager();
    Activity CurrentActivity() const;

    // Ads put on screen so far, by kind (a failed render counts too).
    uint64_t Shown(AdKind kind) const;
    // Videos that ended with OnRewardVerify(true).
    uint64_t RewardsVerified() const;
    // What is on screen now.
    bool VideoShowing() const;
    bool BannerShowing() const;
    bool InterstitialShowing() const;
    // The last slot a load asked for, per kind (tests check the slot table).
    const AdSlot* LastSlot(AdKind kind) const;

    const LocalAdNetworkOptions& Options() const;
    // Changes the three rates from now on (0 to 1 each): loads and shows
    // decided in later deliveries draw against the new ones.
    void SetRates(float loadFailureRate, float noFillRate, float renderFailureRate);

    // Codes of the errors the network reports.
    static constexpr int32_t LOAD_ERROR_CODE = 40001;    // OnError of a failed load
    static constexpr int32_t RENDER_ERROR_CODE = 40002;  // OnAdViewRenderError of a failed show

private:
    struct Impl;
    // Shared so the ads it hands out can reach it while it lives (they hold
    // it weakly and do nothing once it is gone).
    std::shared_ptr<Impl> m_impl;
};

}  // namespace bt::adsdk
