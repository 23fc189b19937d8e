#pragma once
// The game's one ad controller. Created in the first scene, it survives every
// scene load. Through the ad SDK (host/ads/AdSdk.h) it keeps one rewarded
// video, one template interstitial and one template banner loaded, shows them
// on request and grants the reward of a watched video: coins, or the doubling
// of a won level's score. Beside that it runs the ad window: a countdown whose
// length the report server sets; once it has run out, the next trigger point
// asks the server's switch whether to force a rewarded video (2000 coins) on
// the player. A second switch question, at every trigger point, decides
// whether a banner shows.
//
// The report server's questions are GETs through the HTTP client; their
// routines resume on the main thread when the reply comes back. Without a
// report server (or an HTTP client) nothing is sent: the countdown falls back
// to 20 seconds and the switches answer nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/LevelServices.h"
#include "core/Statics.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Routine.h"
#include "host/ads/AdSdk.h"

namespace bt {

struct ServicesConfig;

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

    // The report server's two addresses.
    static constexpr std::string_view SWITCH_PATH = "/yunying/qufumanage/qovrit.php";
    static constexpr std::string_view TIMER_PATH = "/yunying/qufumanage/qovrittime.php";
    // The reward of the forced video.
    static constexpr int32_t FORCED_AD_COINS = 2000;
    // The countdown when the timer address cannot answer.
    static constexpr float UNANSWERED_TIMER = 20.0f;
    // A failed or empty load is tried again after 1, 2, 4 ... up to 60 s.
    static constexpr double FIRST_RETRY_SECONDS = 1.0, MAX_RETRY_SECONDS = 60.0;

    // Takes the services' values: the report server's addresses (none when it
    // has no report server), the placement ids, the user-id prefix and the ad
    // mode, which then overrides the scenes' PackageType. Before the first scene.
    static void Configure(const ServicesConfig& config);

    static inline Handle<AdManager> manager;
    static inline bool isLoaded = false, isLoading = false;
    static inline bool isLoadedCp = false, isLoadingCp = false;
    static inline bool isLoadedBan = false, isLoadingBan = false;
    static inline bool isClicked = false, isClickedBanner = false;
    static inline std::string bgurl, timeurl;
    static inline std::string bannerId = "945000003", chaPingId = "945000002", videoId = "945000001";
    static inline std::string userIdPrefix = "201900001";
    // The ad mode of the services, when Configure gave one.
    static inline int32_t configuredPackageType = -1;
    // Rewards granted in this run (the run summary's "rewardsGranted").
    static inline uint64_t rewardsGranted = 0;

    std::shared_ptr<adsdk::AdNative> adNative;
    std::shared_ptr<adsdk::RewardVideoAd> rewardAd;
    std::shared_ptr<adsdk::ExpressAd> mExpressBannerAd;
    std::shared_ptr<adsdk::ExpressAd> mExpressInterstitialAd;
    adsdk::Activity activity;

    bool OkOpen = false;
    float timer = 15.0f;
    int32_t PackageType = 1;
    int32_t coinsToAdd = 0;
    REWARD_TYPE rewardType = REWARD_TYPE::COINS;

    // Operations of the game.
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

    void LoadExpressRewardAd();
    void LoadExpressInterstitialAd();
    void LoadExpressBannerAd();
    void ShowExpressRewardAd();
    void ShowExpressInterstitialAd();
    void ShowExpressBannerAd();
    void SendTimerA();
    adsdk::Activity GetActivity();

    // The SDK's callbacks. Each listener holds its owner's handle and does
    // nothing once the controller is gone.
    class RewardVideoAdListener : public adsdk::IRewardVideoAdListener {
    public:
        explicit RewardVideoAdListener(Handle<AdManager> o) : owner(o) {}
        Handle<AdManager> owner;
        void OnError(int32_t code, std::string_view message) override;
        void OnRewardVideoAdLoad(std::shared_ptr<adsdk::RewardVideoAd> ad) override;
        void OnRewardVideoCached() override;
        void OnExpressRewardVideoAdLoad(std::shared_ptr<adsdk::ExpressRewardVideoAd>) override {}
    };
    class RewardAdInteractionListener : public adsdk::IRewardAdInteractionListener {
    public:
        explicit RewardAdInteractionListener(Handle<AdManager> o) : owner(o) {}
        Handle<AdManager> owner;
        void OnRewardVerify(bool rewardVerify, int32_t rewardAmount, std::string_view rewardName) override;
        void OnVideoError() override;
    };
    class ExpressAdListener : public adsdk::IExpressAdListener {
    public:
        ExpressAdListener(Handle<AdManager> o, int t) : owner(o), type(t) {}
        Handle<AdManager> owner;
        int type;  // 1 banner, 2 interstitial
        void OnError(int32_t code, std::string_view message) override;
        void OnExpressAdLoad(const std::vector<std::shared_ptr<adsdk::ExpressAd>>& ads) override;
    };
    class ExpressAdInteractionListener : public adsdk::IExpressAdInteractionListener {
    public:
        ExpressAdInteractionListener(Handle<AdManager> o, int t) : owner(o), type(t) {}
        Handle<AdManager> owner;
        int type;
        void OnAdViewRenderError(adsdk::ExpressAd& ad, int32_t code, std::string_view message) override;
        void OnAdClose(adsdk::ExpressAd& ad) override;
    };
    class ExpressAdDislikeCallback : public adsdk::IDislikeInteractionCallback {
    public:
        ExpressAdDislikeCallback(Handle<AdManager> o, int t) : owner(o), type(t) {}
        Handle<AdManager> owner;
        int type;
        void OnSelected(int32_t index, std::string_view text) override;
    };
    class AppDownloadListener : public adsdk::IAppDownloadListener {
    public:
        explicit AppDownloadListener(Handle<AdManager> o) : owner(o) {}
        Handle<AdManager> owner;
    };

    // Seconds until the next retry of a failed load, per kind (tests).
    double VideoRetryDelay() const { return m_videoRetry.delay; }
    double InterstitialRetryDelay() const { return m_interstitialRetry.delay; }
    double BannerRetryDelay() const { return m_bannerRetry.delay; }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    // The report server's questions (timed routines).
    Routine SendTimer(std::string url);
    Routine SendBannerVideo(std::string url);
    Routine SendBannerBT(std::string url);
    void BecomeManager();
    void TakeRewardAd(const std::shared_ptr<adsdk::RewardVideoAd>& ad);

    // A load that failed and waits to be tried again: its loading flag stays
    // set until `due` (real seconds); the delay doubles with each failure and
    // resets on a successful load.
    struct Retry {
        double delay = FIRST_RETRY_SECONDS;
        double due = -1.0;  // < 0: none waiting
    };
    void Fail(Retry& r);
    static void Succeed(Retry& r) { r = Retry{}; }
    bool RetryDue(Retry& r);
    Retry m_videoRetry, m_interstitialRetry, m_bannerRetry;
    // The loaded video was put on screen; its late "cached" report must not
    // mark it loaded again (a video plays once).
    bool m_rewardAdShown = false;
};

}  // namespace bt
