/*
 * Keeps a rewarded video, an interstitial and a banner loaded, shows them on request and pays the
 * reward once a video is verified. OnFrame drives the loading: it starts a request for each kind
 * that is neither ready nor loading, and the SDK listeners report back by setting the same flags.
 * A request made before its video or banner is ready is remembered and served when the ad arrives.
 * Separately, OnFrame counts down to an ad window, and routines ask a report server for the next
 * countdown and whether to show ads.
 */
#include "ads/AdManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "ads/ServicesConfig.h"
#include "ads/events/CustomEventsManager.h"
#include "core/ScoreManager.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/http/HttpClient.h"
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

// The package type is only stored here and is applied in OnCreate, so this has to run before the
// controller is created for it to count.
void AdManager::Configure(const ServicesConfig& config) {
    bgurl = config.ReportUrl(SWITCH_PATH);
    timeurl = config.ReportUrl(TIMER_PATH);
    bannerId = config.bannerId;
    chaPingId = config.chaPingId;
    videoId = config.videoId;
    userIdPrefix = config.userIdPrefix;
    configuredPackageType = config.PackageType;
}

// Called from OnCreate, and from OnFrame when there is no manager, so a living controller can take
// over the role.
void AdManager::BecomeManager() {
    manager = this;
    GetScene().MarkPersistent(Owner());
    Published<IAdBanners>::Set(this);
}

// The first controller survives every scene load; a later copy (the one in
// the next scene's data) removes itself.
void AdManager::OnCreate() {
    // The copy leaves before it touches the configuration or publishes itself, so the first
    // controller stays the published one.
    if (manager && manager.Get() != this) {
        GetScene().DestroyImmediate(Owner());
        return;
    }
    // A negative value means nothing was configured and keeps the reflected PackageType. Zero is a
    // real value: it switches the ads off.
    if (configuredPackageType >= 0) PackageType = configuredPackageType;
    BecomeManager();
}

void AdManager::OnDestroyed() {
    // A copy that removes itself must not reset the handle, which belongs to the surviving
    // controller.
    if (manager.Get() == this) manager.Reset();
    Published<IAdBanners>::Clear(this);
}

// Loading keeps one ad of each kind ready; the ad window's countdown runs on
// game time, so a pause holds it.
void AdManager::OnFrame() {
    if (!manager) BecomeManager();
    if (!adNative) adNative = adsdk::AdSdk::CreateAdNative(Owner());
    // With package type 0 nothing is loaded and the countdown does not run either.
    if (PackageType == 0) return;
    // These checks come before the loads below, so a retry that is due clears its flag and starts
    // the new request in the same frame.
    if (isLoading && RetryDue(m_videoRetry)) isLoading = false;
    if (isLoadingCp && RetryDue(m_interstitialRetry)) isLoadingCp = false;
    if (isLoadingBan && RetryDue(m_bannerRetry)) isLoadingBan = false;
    if (!isLoaded && !isLoading) {
        // Set before the call, so that a listener that answers at once can clear the flag without
        // it being set again afterwards.
        isLoading = true;
        LoadExpressRewardAd();
    }
    if (!isLoadedCp && !isLoadingCp) {
        isLoadingCp = true;
        LoadExpressInterstitialAd();
    }
    if (!isLoadedBan && !isLoadingBan) {
        isLoadingBan = true;
        LoadExpressBannerAd();
    }
    // The countdown runs only while the window is closed. When it opens, SendTimer fetches the
    // length of the next countdown, which starts once the window has been used.
    if (!OkOpen) {
        timer -= GetScene().GetEngine().Time().DeltaTime();
        if (timer <= 0.0f && !OkOpen) {
            OkOpen = true;
            StartRoutine(SendTimer(timeurl));
        }
    }
}

// The current delay sets this retry, and the doubled one is kept for the next failure: a delay of
// 5 waits 5 s now and 10 s next time, up to MAX_RETRY_SECONDS. It runs on RealTime, unlike the ad
// window's countdown.
void AdManager::Fail(Retry& r) {
    r.due = GetScene().GetEngine().Time().RealTime() + r.delay;
    r.delay = std::min(r.delay * 2.0, MAX_RETRY_SECONDS);
}

// A negative due means no retry is pending. Resetting it makes this return true once per failure.
bool AdManager::RetryDue(Retry& r) {
    if (r.due < 0.0 || GetScene().GetEngine().Time().RealTime() < r.due) return false;
    r.due = -1.0;
    return true;
}

// --- the report server's questions -------------------------------------------

namespace {

// A reply handed back to the waiting routine. The routine keeps it in a local,
// so the signal lives as long as the wait.
struct Reply {
    RoutineSignal done;
    HttpResult result;
};

// Sends the GET; false (and nothing sent) without a report server or client.
// The banner question says what it asks in a header, so that one server can
// answer the two questions of the switch address differently.
bool Ask(const std::string& url, Handle<Object> owner, const std::shared_ptr<Reply>& reply,
         bool banner = false) {
    // On false the callback will never run, so callers must not wait for the signal.
    HttpClient* http = HttpClient::Current();
    if (url.empty() || http == nullptr) return false;
    static const HttpHeaders BANNER{{"X-Ask", "banner"}};
    static const HttpHeaders NONE;
    // The callback holds its own reference to the reply, so a late answer has somewhere to go even
    // if the routine has ended.
    http->Get(url, banner ? BANNER : NONE, owner, [reply](const HttpResult& r) {
        // The result is stored before the signal is set, so the routine cannot wake up to an empty
        // one.
        reply->result = r;
        reply->done.set = true;
    });
    return true;
}

// The timer address's answer as a countdown length: a plain decimal number.
bool ParseSeconds(std::string_view text, float& out) {
    // Parsing into v leaves out untouched on failure. The whole text has to be the number: "30" is
    // accepted, while "30s" and an empty reply are not. from_chars also reads "inf" and "nan",
    // which the isfinite test rejects.
    float v = 0.0f;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// The url is taken by value because a coroutine keeps its parameters across the wait, when a
// referenced string could be gone. Every way out sets timer, to the answer or to UNANSWERED_TIMER.
Routine AdManager::SendTimer(std::string url) {
    auto reply = std::make_shared<Reply>();
    if (!Ask(url, Owner(), reply)) {
        timer = UNANSWERED_TIMER;
        co_return;
    }
    co_await WaitSignal{&reply->done};
    if (!reply->result.ok) {
        Log::Debug(reply->result.error);
        timer = UNANSWERED_TIMER;
        co_return;
    }
    if (!ParseSeconds(reply->result.body, timer)) timer = UNANSWERED_TIMER;
    Log::Debug(reply->result.body);
}

Routine AdManager::SendBannerVideo(std::string url) {
    auto reply = std::make_shared<Reply>();
    if (!Ask(url, Owner(), reply)) co_return;
    co_await WaitSignal{&reply->done};
    if (!reply->result.ok) {
        Log::Debug(reply->result.error);
        co_return;
    }
    if (reply->result.body == "1") {
        CustomEventsManager::BoughtCoins();
        // The amount and kind of reward are set before the video is requested, because
        // RewardPlayerAfterWatchingAd reads them when the SDK verifies the view.
        coinsToAdd = FORCED_AD_COINS;
        rewardType = REWARD_TYPE::COINS;
        ShowBannerAd();
        WatchRewardedVideoAd();
    }
    Log::Debug(reply->result.body);
}

Routine AdManager::SendBannerBT(std::string url) {
    auto reply = std::make_shared<Reply>();
    // This asks the same address as SendBannerVideo; the last argument adds the header that tells
    // the two questions apart.
    if (!Ask(url, Owner(), reply, true)) co_return;
    co_await WaitSignal{&reply->done};
    if (!reply->result.ok) {
        Log::Debug(reply->result.error);
        co_return;
    }
    if (reply->result.body == "1") ShowBannerAd();
    Log::Debug(reply->result.body);
}

void AdManager::SendTimerA() {
    StartRoutine(SendTimer(timeurl));
}

// --- operations --------------------------------------------------------------

void AdManager::WatchRewardedVideoAd() {
    if (PackageType == 0) return;
    if (isLoaded) {
        ShowExpressRewardAd();
    } else {
        // Remembered until TakeRewardAd receives a video and shows it at once.
        isClicked = true;
    }
}

void AdManager::ShowBannerAd() {
    if (PackageType == 0) return;
    if (isLoadedBan) {
        ShowExpressBannerAd();
    } else {
        // Served by OnExpressAdLoad when the next banner arrives.
        isClickedBanner = true;
    }
}

// A trigger point uses the open ad window.
void AdManager::ShowBannerVideoBtAd() {
    if (!OkOpen) return;
    StartRoutine(SendBannerVideo(bgurl));
    // Closing the window lets OnFrame count down again. It is used up whatever the server answers.
    OkOpen = false;
}

void AdManager::ShowBannerBtAd() {
    StartRoutine(SendBannerBT(bgurl));
}

void AdManager::ShowNormalAd() {
    // An interstitial that is not ready is skipped; unlike the other two kinds, the request is not
    // remembered.
    if (isLoadedCp && PackageType != 0) ShowExpressInterstitialAd();
}

adsdk::Activity AdManager::GetActivity() {
    if (!activity) activity = adsdk::AdSdk::CurrentActivity();
    return activity;
}

void AdManager::LoadExpressRewardAd() {
    if (!adNative) adNative = adsdk::AdSdk::CreateAdNative(Owner());
    if (!adNative) return;
    // The user id is the configured prefix plus a number drawn anew for each load.
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::SERVICES);
    const adsdk::AdSlot slot = adsdk::AdSlotBuilder()
                                   .SetCodeId(videoId)
                                   .SetSupportDeepLink(true)
                                   .SetImageAcceptedSize(1080, 1920)
                                   .SetRewardName("金币")
                                   .SetRewardAmount(50)
                                   .SetUserID(userIdPrefix + std::to_string(rng.Range(1, 10000)))
                                   .SetMediaExtra("media_extra")
                                   .SetOrientation(adsdk::Orientation::HORIZONTAL)
                                   .Build();
    adNative->LoadRewardVideoAd(slot, std::make_shared<RewardVideoAdListener>(this));
}

void AdManager::LoadExpressInterstitialAd() {
    if (!adNative) adNative = adsdk::AdSdk::CreateAdNative(Owner());
    if (!adNative) return;
    const adsdk::AdSlot slot = adsdk::AdSlotBuilder()
                                   .SetCodeId(chaPingId)
                                   .SetExpressViewAcceptedSize(240.0f, 160.0f)
                                   .SetSupportDeepLink(true)
                                   .SetAdCount(1)
                                   .SetImageAcceptedSize(1080, 1920)
                                   .Build();
    // The 2 marks an interstitial and the 1 further down a banner. The listener classes are
    // shared, and this number tells them which flags and which ad to update.
    adNative->LoadExpressInterstitialAd(slot, std::make_shared<ExpressAdListener>(this, 2));
}

void AdManager::LoadExpressBannerAd() {
    if (!adNative) adNative = adsdk::AdSdk::CreateAdNative(Owner());
    if (!adNative) return;
    const adsdk::AdSlot slot = adsdk::AdSlotBuilder()
                                   .SetCodeId(bannerId)
                                   .SetExpressViewAcceptedSize(450.0f, 45.0f)
                                   .SetSupportDeepLink(true)
                                   .SetImageAcceptedSize(1080, 1920)
                                   .SetAdCount(1)
                                   .SetOrientation(adsdk::Orientation::HORIZONTAL)
                                   .Build();
    adNative->LoadExpressBannerAd(slot, std::make_shared<ExpressAdListener>(this, 1));
}

void AdManager::ShowExpressRewardAd() {
    // Clearing the flag marks the video as used, so OnFrame starts loading the next one.
    isLoaded = false;
    if (rewardAd) {
        // Set before the video is shown, so that a cached report arriving during playback is
        // ignored.
        m_rewardAdShown = true;
        rewardAd->ShowRewardVideoAd();
    } else {
        LoadExpressRewardAd();
    }
}

void AdManager::ShowExpressInterstitialAd() {
    isLoadedCp = false;
    adsdk::ExpressAdManager* express = adsdk::AdSdk::GetExpressAdManager();
    // Without an ad or the SDK's express manager there is nothing to show, so a new ad is
    // requested instead.
    if (!mExpressInterstitialAd || express == nullptr) {
        LoadExpressInterstitialAd();
        return;
    }
    express->ShowExpressAd(GetActivity(), mExpressInterstitialAd,
                           std::make_shared<ExpressAdInteractionListener>(this, 2));
}

void AdManager::ShowExpressBannerAd() {
    isLoadedBan = false;
    adsdk::ExpressAdManager* express = adsdk::AdSdk::GetExpressAdManager();
    if (!mExpressBannerAd || express == nullptr) {
        LoadExpressBannerAd();
        return;
    }
    mExpressBannerAd->SetSlideIntervalTime(30000);
    express->ShowExpressAd(GetActivity(), mExpressBannerAd,
                           std::make_shared<ExpressAdInteractionListener>(this, 1),
                           std::make_shared<ExpressAdDislikeCallback>(this, 1));
}

void AdManager::RewardPlayerAfterWatchingAd() {
    if (rewardType == REWARD_TYPE::DOUBLESCORE) {
        ScoreManager* score = ScoreManager::Instance.Get();
        // Nothing is paid without a score manager or when the score was doubled before, so a
        // second verified video cannot double it again.
        if (score == nullptr || score->m_WasScoreDoubled) return;
        if (IDoubleScoreScreen* screen = Published<IDoubleScoreScreen>::Get()) {
            // With coinsToAdd at 100 the screen receives 200 and 100. The saturating product stops
            // at the limit of the type instead of overflowing.
            screen->AddScore(SaturatingMultiply(coinsToAdd, 2), coinsToAdd);
            screen->HideDoubleScoreButton();
        }
        score->DoubleScore();
        ++rewardsGranted;
        return;
    }
    if (IMenuCoinsLabel* menu = Published<IMenuCoinsLabel>::Get()) menu->SetCoinsText(coinsToAdd, false);
    if (GameControl* progress = GameControl::Instance.Get()) {
        progress->AddCoins(coinsToAdd);
        ++rewardsGranted;
    }
    // Cleared after paying, so that another report for the same video adds no coins.
    coinsToAdd = 0;
}

// --- listeners ---------------------------------------------------------------

void AdManager::TakeRewardAd(const std::shared_ptr<adsdk::RewardVideoAd>& ad) {
    // The listeners are attached before the ad is marked ready, because a waiting click shows it a
    // few lines further down.
    ad->SetRewardAdInteractionListener(std::make_shared<RewardAdInteractionListener>(this));
    ad->SetDownloadListener(std::make_shared<AppDownloadListener>(this));
    rewardAd = ad;
    isLoaded = true;
    isLoading = false;
    if (isClicked) {
        // Cleared before showing, so one click leads to one video.
        isClicked = false;
        ShowExpressRewardAd();
    }
}

// A failed video load keeps its loading flag until the retry is due.
void AdManager::RewardVideoAdListener::OnError(int32_t code, std::string_view message) {
    // The SDK can answer after the controller is gone. The handle then gives null and the report
    // is dropped, here and in the other listeners.
    AdManager* m = owner.Get();
    if (m == nullptr) return;
    Log::Debug("rewarded video failed to load (" + std::to_string(code) + "): " + std::string(message));
    m->Fail(m->m_videoRetry);
}

void AdManager::RewardVideoAdListener::OnRewardVideoAdLoad(std::shared_ptr<adsdk::RewardVideoAd> ad) {
    AdManager* m = owner.Get();
    if (m == nullptr || !ad) return;
    Succeed(m->m_videoRetry);
    // This has to come before TakeRewardAd, which may show the video at once and set the flag to
    // true again.
    m->m_rewardAdShown = false;
    m->TakeRewardAd(ad);
}

// The cached report of a video that is already on screen changes nothing: it
// would mark a video that plays once as ready again.
void AdManager::RewardVideoAdListener::OnRewardVideoCached() {
    AdManager* m = owner.Get();
    if (m == nullptr || !m->rewardAd || m->m_rewardAdShown) return;
    // The local copy keeps the ad alive through the call, even if rewardAd is replaced meanwhile.
    const std::shared_ptr<adsdk::RewardVideoAd> ad = m->rewardAd;
    m->TakeRewardAd(ad);
}

void AdManager::RewardAdInteractionListener::OnRewardVerify(bool rewardVerify, int32_t, std::string_view) {
    AdManager* m = owner.Get();
    if (m == nullptr) return;
    // Only a verified view pays; a rejected one just marks the video as used.
    if (rewardVerify) m->RewardPlayerAfterWatchingAd();
    isLoaded = false;
}

void AdManager::RewardAdInteractionListener::OnVideoError() {
    if (owner) isLoaded = false;
}

void AdManager::ExpressAdListener::OnError(int32_t code, std::string_view message) {
    if (!owner) return;
    Log::Debug("template ad failed to load (" + std::to_string(code) + "): " + std::string(message));
    if (type == 2) {
        isLoadedCp = isLoadingCp = false;
    } else {
        isLoadedBan = isLoadingBan = false;
    }
}

// An empty list keeps the loading flag until the retry is due.
void AdManager::ExpressAdListener::OnExpressAdLoad(
    const std::vector<std::shared_ptr<adsdk::ExpressAd>>& ads) {
    AdManager* m = owner.Get();
    if (m == nullptr) return;
    // A reference, so that Fail and Succeed change the controller's own retry state and not a
    // copy.
    Retry& retry = type == 2 ? m->m_interstitialRetry : m->m_bannerRetry;
    // Only the first ad of the list is used, so a null first entry counts as an empty list.
    if (ads.empty() || !ads.front()) {
        m->Fail(retry);
        return;
    }
    Succeed(retry);
    if (type == 2) {
        m->mExpressInterstitialAd = ads.front();
        isLoadedCp = true;
        isLoadingCp = false;
    } else {
        m->mExpressBannerAd = ads.front();
        isLoadedBan = true;
        isLoadingBan = false;
        // Serves a ShowBannerAd call that came too early. The ad is stored first because
        // ShowExpressBannerAd reads it.
        if (isClickedBanner) {
            isClickedBanner = false;
            m->ShowExpressBannerAd();
        }
    }
}

void AdManager::ExpressAdInteractionListener::OnAdViewRenderError(adsdk::ExpressAd&, int32_t code,
                                                                  std::string_view message) {
    if (!owner) return;
    Log::Debug("template ad failed to render (" + std::to_string(code) + "): " + std::string(message));
    isLoadedBan = isLoadedCp = false;
}

void AdManager::ExpressAdInteractionListener::OnAdClose(adsdk::ExpressAd&) {
    if (!owner) return;
    if (type == 2) {
        isLoadedCp = false;
    } else {
        isLoadedBan = false;
    }
}

void AdManager::ExpressAdDislikeCallback::OnSelected(int32_t, std::string_view) {
    AdManager* m = owner.Get();
    // Only banners react to a dislike, and a second report finds no ad and does nothing.
    if (m == nullptr || type != 1 || !m->mExpressBannerAd) return;
    if (adsdk::ExpressAdManager* express = adsdk::AdSdk::GetExpressAdManager()) {
        express->DestroyExpressAd(m->mExpressBannerAd);
    }
    // Reset after the SDK call, which still needs the pointer, and also when there is no express
    // manager. With no ad held, ShowExpressBannerAd loads a new one.
    m->mExpressBannerAd.reset();
}

}  // namespace bt
