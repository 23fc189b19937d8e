#pragma once
// The ad SDK the game calls: an ad loader that loads rewarded videos,
// template (express) interstitials and template banners for slot
// descriptions, the loaded ads, and the template-ad manager that shows and
// destroys template ads. Behind it sits the ad network of the run
// (LocalAdNetwork). Every callback arrives on the main thread, in the
// engine's background-work step of a frame, never inside the call that
// caused it; callbacks of a loader whose owner is gone are dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Handle.h"

namespace bt::adsdk {

class LocalAdNetwork;

enum class Orientation { HORIZONTAL = 1, VERTICAL = 2 };

// A slot description, built fresh for each load.
struct AdSlot {
    std::string codeId;  // placement id
    bool supportDeepLink = false;
    int32_t imageWidth = 0, imageHeight = 0;          // accepted image size, pixels
    float expressWidth = 0.0f, expressHeight = 0.0f;  // template view size
    int32_t adCount = 1;
    std::string rewardName;
    int32_t rewardAmount = 0;
    std::string userId;
    std::string mediaExtra;
    Orientation orientation = Orientation::VERTICAL;
};

class AdSlotBuilder {
public:
    AdSlotBuilder& SetCodeId(std::string id) {
        m_slot.codeId = std::move(id);
        return *this;
    }
    AdSlotBuilder& SetSupportDeepLink(bool on) {
        m_slot.supportDeepLink = on;
        return *this;
    }
    AdSlotBuilder& SetImageAcceptedSize(int32_t w, int32_t h) {
        m_slot.imageWidth = w;
        m_slot.imageHeight = h;
        return *this;
    }
    AdSlotBuilder& SetExpressViewAcceptedSize(float w, float h) {
        m_slot.expressWidth = w;
        m_slot.expressHeight = h;
        return *this;
    }
    AdSlotBuilder& SetAdCount(int32_t n) {
        m_slot.adCount = n;
        return *this;
    }
    AdSlotBuilder& SetRewardName(std::string name) {
        m_slot.rewardName = std::move(name);
        return *this;
    }
    AdSlotBuilder& SetRewardAmount(int32_t n) {
        m_slot.rewardAmount = n;
        return *this;
    }
    AdSlotBuilder& SetUserID(std::string id) {
        m_slot.userId = std::move(id);
        return *this;
    }
    AdSlotBuilder& SetMediaExtra(std::string extra) {
        m_slot.mediaExtra = std::move(extra);
        return *this;
    }
    AdSlotBuilder& SetOrientation(Orientation o) {
        m_slot.orientation = o;
        return *this;
    }
    AdSlot Build() const { return m_slot; }

private:
    AdSlot m_slot;
};

// The application's current activity (the window or the headless run); the
// template-ad manager shows ads in it.
struct Activity {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// --- listeners the game implements -----------------------------------------

class IRewardAdInteractionListener {
public:
    virtual ~IRewardAdInteractionListener() = default;
    virtual void OnAdShow() {}
    virtual void OnAdVideoBarClick() {}
    virtual void OnAdClose() {}
    virtual void OnVideoComplete() {}
    virtual void OnVideoError() {}
    // After a watched video: verified true, with the slot's reward. A video
    // closed early ends with OnSkippedVideo and no reward callback.
    virtual void OnRewardVerify(bool rewardVerify, int32_t rewardAmount, std::string_view rewardName) = 0;
    virtual void OnSkippedVideo() {}
};

class IAppDownloadListener {
public:
    virtual ~IAppDownloadListener() = default;
    virtual void OnIdle() {}
    virtual void OnDownloadActive(int64_t /*total*/, int64_t /*current*/, std::string_view /*file*/,
                                  std::string_view /*app*/) {}
    virtual void OnDownloadPaused(int64_t, int64_t, std::string_view, std::string_view) {}
    virtual void OnDownloadFailed(int64_t, int64_t, std::string_view, std::string_view) {}
    virtual void OnDownloadFinished(int64_t, std::string_view, std::string_view) {}
    virtual void OnInstalled(std::string_view, std::string_view) {}
};

class RewardVideoAd;
class ExpressRewardVideoAd;
class ExpressAd;

class IRewardVideoAdListener {
public:
    virtual ~IRewardVideoAdListener() = default;
    virtual void OnError(int32_t code, std::string_view message) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    // The loaded video's media is cached on the device (after the load).
    virtual void OnRewardVideoCached() {}
    virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<ExpressRewardVideoAd> /*ad*/) {}
};

class IExpressAdListener {
public:
    virtual ~IExpressAdListener() = default;
    virtual void OnError(int32_t code, std::string_view message) = 0;
    // May be an empty list (no ad to fill the slot).
    virtual void OnExpressAdLoad(const std::vector<std::shared_ptr<ExpressAd>>& ads) = 0;
};

class IExpressAdInteractionListener {
public:
    virtual ~IExpressAdInteractionListener() = default;
    virtual void OnAdClicked(ExpressAd& /*ad*/) {}
    virtual void OnAdShow(ExpressAd& /*ad*/) {}
    virtual void OnAdViewRenderError(ExpressAd& ad, int32_t code, std::string_view message) = 0;
    virtual void OnAdViewRenderSucc(ExpressAd& /*ad*/, float /*width*/, float /*height*/) {}
    virtual void OnAdClose(ExpressAd& ad) = 0;
};

class IDislikeInteractionCallback {
public:
    virtual ~IDislikeInteractionCallback() = default;
    virtual void OnSelected(int32_t index, std::string_view text) = 0;
    virtual void OnCancel() {}
};

// --- the ads -----------------------------------------------------------------

class RewardVideoAd {
public:
    virtual ~RewardVideoAd() = default;
    virtual void SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> listener) = 0;
    virtual void SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener) = 0;
    // Plays the video full-screen; a video is shown once.
    virtual void ShowRewardVideoAd() = 0;
};

// The template form of a rewarded video; the local network never fills it.
class ExpressRewardVideoAd {
public:
    virtual ~ExpressRewardVideoAd() = default;
};

class ExpressAd {
public:
    virtual ~ExpressAd() = default;
    // Banners only: how often the banner's content rotates.
    virtual void SetSlideIntervalTime(int32_t milliseconds) = 0;
};

// The ad loader. Each load ends in exactly one success or error callback.
class AdNative {
public:
    virtual ~AdNative() = default;
    virtual void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener) = 0;
    virtual void LoadExpressInterstitialAd(const AdSlot& slot,
                                           std::shared_ptr<IExpressAdListener> listener) = 0;
    virtual void LoadExpressBannerAd(const AdSlot& slot, std::shared_ptr<IExpressAdListener> listener) = 0;
};

// The template-ad manager (one per network).
class ExpressAdManager {
public:
    virtual ~ExpressAdManager() = default;
    // Interstitial.
    virtual void ShowExpressAd(Activity activity, std::shared_ptr<ExpressAd> ad,
                               std::shared_ptr<IExpressAdInteractionListener> listener) = 0;
    // Banner, with the callback of its dislike (close) button.
    virtual void ShowExpressAd(Activity activity, std::shared_ptr<ExpressAd> ad,
                               std::shared_ptr<IExpressAdInteractionListener> listener,
                               std::shared_ptr<IDislikeInteractionCallback> dislike) = 0;
    virtual void DestroyExpressAd(std::shared_ptr<ExpressAd> ad) = 0;
};

// The SDK's entry points, over the network of the run (null when the run has
// none: then no loader can be created and nothing loads).
class AdSdk {
public:
    static void SetNetwork(LocalAdNetwork* network);
    static LocalAdNetwork* Network();
    // A loader whose callbacks are dropped once `owner` is gone; null without
    // a network.
    static std::shared_ptr<AdNative> CreateAdNative(Handle<Object> owner);
    // Null without a network.
    static ExpressAdManager* GetExpressAdManager();
    static Activity CurrentActivity();
};

}  // namespace bt::adsdk
