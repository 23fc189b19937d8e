/*
 * Simulates an ad network inside the host: loads, shows and callbacks run against a clock that
 * moves only when DeliverBackgroundWork is called. Load calls queue a callback with a delay, and
 * its result hands the game ad objects; showing one fills the video, banner or interstitial state
 * and queues the first callback. Each delivery advances the clock, handles button presses,
 * advances the video and the banner, then runs the due callbacks. All of this shares one Impl,
 * which the ads and loaders that need it hold only weakly, so their calls do nothing once the
 * network is gone. Failures come from a seeded random stream, so the same calls with the same seed
 * and rates give the same outcome.
 */
#include "host/ads/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "host/Log.h"
#include "host/ads/AdViews.h"

namespace bt::adsdk {

namespace {

// Mixed into the run's seed so the network's draws are a stream of their own.
constexpr uint64_t STREAM_MIX = 0xAD5EED0C0FFEE5A1ull;
// Loads and timers that are due within this much of now count as due
// (frame times summed in floats miss exact sums by a hair).
constexpr double TIME_EPSILON = 1e-5;
// The one activity CurrentActivity hands out; the manager's show calls ignore the activity they
// are given.
constexpr uint32_t ACTIVITY_ID = 1;
// Upper bound for the ads returned by one template load, whatever count the slot asks for.
constexpr int32_t MAX_TEMPLATE_ADS = 3;

// COUNT doubles as the array size, so it is not a valid index; the public getters that take a kind
// test for it before calling this.
constexpr size_t Index(AdKind kind) {
    return static_cast<size_t>(kind);
}

}  // namespace

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::REWARDED:
            return "rewarded";
        case AdKind::INTERSTITIAL:
            return "interstitial";
        case AdKind::BANNER:
            return "banner";
        case AdKind::COUNT:
            break;
    }
    return "?";
}

// Must be owned by a shared_ptr, because LoadRewarded takes a weak_ptr to it through
// weak_from_this. The queued callbacks capture a plain this pointer, which holds because they are
// stored in this object and run only from Deliver.
struct LocalAdNetwork::Impl : std::enable_shared_from_this<LocalAdNetwork::Impl> {
    Impl(Engine& e, LocalAdNetworkOptions o);

    class RewardVideoAdImpl;
    class ExpressAdImpl;
    class AdNativeImpl;

    // A callback waiting for its delivery: run in the first delivery at or
    // after `due` (real seconds on the network's clock) that comes after the
    // call that queued it, and only while its owner lives.
    struct Pending {
        double due = 0.0;
        // Compared with the delivery counter. It keeps a callback with no delay from running in
        // the delivery that queued it, which the due time alone would allow.
        uint64_t notBefore = 0;
        Handle<Object> owner;
        std::function<void()> run;
    };

    // STARTING: shown, its first callback not yet delivered; PLAYING: on
    // screen counting down; REWARDED: the reward given, waiting to close.
    enum class VideoPhase { NONE, STARTING, PLAYING, REWARDED };
    // The phase and the ad change together: outside NONE the ad is set, and AdvanceVideo
    // dereferences it on that basis. EndVideo resets both at once.
    struct Video {
        VideoPhase phase = VideoPhase::NONE;
        std::shared_ptr<RewardVideoAdImpl> ad;
        double elapsed = 0.0;  // real seconds played, or since the reward
    };
    // A null ad means the slot is free. onScreen implies a non-null ad, which AdvanceBanner and
    // HandlePresses rely on.
    struct Template {
        std::shared_ptr<ExpressAdImpl> ad;
        std::shared_ptr<IExpressAdInteractionListener> listener;
        std::shared_ptr<IDislikeInteractionCallback> dislike;
        bool onScreen = false;  // its render callback was delivered
    };

    class Manager : public ExpressAdManager {
    public:
        explicit Manager(Impl& impl) : m_impl(impl) {}
        void ShowExpressAd(Activity activity, std::shared_ptr<ExpressAd> ad,
                           std::shared_ptr<IExpressAdInteractionListener> listener) override;
        void ShowExpressAd(Activity activity, std::shared_ptr<ExpressAd> ad,
                           std::shared_ptr<IExpressAdInteractionListener> listener,
                           std::shared_ptr<IDislikeInteractionCallback> dislike) override;
        void DestroyExpressAd(std::shared_ptr<ExpressAd> ad) override;

    private:
        Impl& m_impl;
    };

    // The due time is fixed here from the current clock, and a negative delay counts as zero.
    // Queued between deliveries 5 and 6, or during delivery 5, a callback gets notBefore 6. It is
    // safe to call from a running callback, since Deliver iterates a different vector.
    void Queue(Handle<Object> owner, double delaySeconds, std::function<void()> run) {
        pending.push_back(Pending{now + std::max(0.0, delaySeconds), deliveries + 1, owner, std::move(run)});
    }
    // One draw of the network's stream: true with the given probability.
    bool Chance(float rate) {
        // The draw is taken before the rate is looked at, so a rate of 0 or 1 uses up one number
        // too and does not shift the draws that follow.
        const float v = rng.Value();
        return rate >= 1.0f || v < rate;
    }

    void LoadRewarded(Handle<Object> owner, const AdSlot& slot,
                      const std::shared_ptr<IRewardVideoAdListener>& listener);
    void LoadTemplate(AdKind kind, Handle<Object> owner, const AdSlot& slot,
                      const std::shared_ptr<IExpressAdListener>& listener);
    void ShowVideo(const std::shared_ptr<RewardVideoAdImpl>& ad);
    void ShowTemplate(AdKind kind, const std::shared_ptr<ExpressAd>& ad,
                      const std::shared_ptr<IExpressAdInteractionListener>& listener,
                      std::shared_ptr<IDislikeInteractionCallback> dislike);
    void Destroy(const std::shared_ptr<ExpressAd>& ad);

    void Deliver(float unscaledDt);
    void HandlePresses();
    void AdvanceVideo(float dt);
    void AdvanceBanner(float dt);
    void EndVideo();
    void TakeOff(AdKind kind);
    Template& Slot(AdKind kind) { return kind == AdKind::BANNER ? banner : interstitial; }
    int VideoSecondsLeft() const;

    LocalAdNetworkOptions options;
    Random rng;
    double now = 0.0;
    uint64_t deliveries = 0;
    std::vector<Pending> pending;
    // The callbacks of the current delivery, moved out of pending so that new entries there cannot
    // move the ones being run. A member rather than a local, so its capacity is reused.
    std::vector<Pending> running;
    // Counts accepted shows, including those whose render then fails; a video refused because it
    // was used or because another is showing is not counted.
    std::array<uint64_t, Index(AdKind::COUNT)> shown{};
    uint64_t rewards = 0;
    std::array<std::optional<AdSlot>, Index(AdKind::COUNT)> lastSlot;
    Manager manager{*this};
    AdViews views;
    Video video;
    Template banner;
    Template interstitial;
    int bannerLine = 0;
    double bannerSlideElapsed = 0.0;
};

// ---- the ads ----------------------------------------------------------------

class LocalAdNetwork::Impl::RewardVideoAdImpl : public RewardVideoAd,
                                                public std::enable_shared_from_this<RewardVideoAdImpl> {
public:
    RewardVideoAdImpl(std::weak_ptr<LocalAdNetwork::Impl> network, Handle<Object> owner, AdSlot slot)
        : m_network(std::move(network)), m_owner(owner), m_slot(std::move(slot)) {}

    void SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> listener) override {
        m_listener = std::move(listener);
    }
    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener) override {
        m_download = std::move(listener);
    }
    void ShowRewardVideoAd() override {
        // shared_from_this lets the queued callbacks keep the ad alive even if the game drops its
        // own reference, so the ad must be created through a shared_ptr.
        if (auto net = m_network.lock()) net->ShowVideo(shared_from_this());
    }

    Handle<Object> Owner() const { return m_owner; }
    const AdSlot& Slot() const { return m_slot; }
    // The listener of the moment: the game may attach a new one after the
    // show, and every callback goes to the latest.
    IRewardAdInteractionListener* Listener() const { return m_listener.get(); }
    bool used = false;  // shown once already

private:
    // Weak because the network can own this ad through its video state or a queued callback; a
    // strong pointer back would form a cycle and keep both alive.
    std::weak_ptr<LocalAdNetwork::Impl> m_network;
    Handle<Object> m_owner;
    AdSlot m_slot;
    std::shared_ptr<IRewardAdInteractionListener> m_listener;
    std::shared_ptr<IAppDownloadListener> m_download;
};

class LocalAdNetwork::Impl::ExpressAdImpl : public ExpressAd {
public:
    ExpressAdImpl(Handle<Object> owner, AdSlot slot) : m_owner(owner), m_slot(std::move(slot)) {}
    void SetSlideIntervalTime(int32_t milliseconds) override { slideMilliseconds = milliseconds; }

    Handle<Object> Owner() const { return m_owner; }
    const AdSlot& Slot() const { return m_slot; }
    int32_t slideMilliseconds = 0;  // 0: the banner's line stays

private:
    Handle<Object> m_owner;
    AdSlot m_slot;
};

class LocalAdNetwork::Impl::AdNativeImpl : public AdNative {
public:
    AdNativeImpl(std::weak_ptr<LocalAdNetwork::Impl> network, Handle<Object> owner)
        : m_network(std::move(network)), m_owner(owner) {}

    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener) override {
        if (auto net = m_network.lock()) net->LoadRewarded(m_owner, slot, listener);
    }
    void LoadExpressInterstitialAd(const AdSlot& slot,
                                   std::shared_ptr<IExpressAdListener> listener) override {
        if (auto net = m_network.lock()) net->LoadTemplate(AdKind::INTERSTITIAL, m_owner, slot, listener);
    }
    void LoadExpressBannerAd(const AdSlot& slot, std::shared_ptr<IExpressAdListener> listener) override {
        if (auto net = m_network.lock()) net->LoadTemplate(AdKind::BANNER, m_owner, slot, listener);
    }

private:
    std::weak_ptr<LocalAdNetwork::Impl> m_network;
    Handle<Object> m_owner;
};

// ---- loads ------------------------------------------------------------------

LocalAdNetwork::Impl::Impl(Engine& e, LocalAdNetworkOptions o)
    : options(o), rng(o.seed ^ STREAM_MIX), views(e.GetScene()) {
    // Only a starting capacity; both lists grow past it when needed.
    pending.reserve(32);
    running.reserve(32);
}

void LocalAdNetwork::Impl::LoadRewarded(Handle<Object> owner, const AdSlot& slot,
                                        const std::shared_ptr<IRewardVideoAdListener>& listener) {
    // Recorded before the listener check, so LastSlot reports the request even when nobody listens
    // for the result.
    lastSlot[Index(AdKind::REWARDED)] = slot;
    if (!listener) return;
    std::weak_ptr<Impl> self = weak_from_this();
    // The slot is captured by value because the caller's reference need not outlive this call. The
    // failure rate is read when the callback runs, so SetRates also affects loads already waiting,
    // while the delay is fixed now.
    Queue(owner, options.rewardedLoadSeconds, [this, self, owner, slot, listener] {
        if (Chance(options.loadFailureRate)) {
            listener->OnError(LocalAdNetwork::LOAD_ERROR_CODE, "local ad network: the load failed");
            return;
        }
        auto ad = std::make_shared<RewardVideoAdImpl>(self, owner, slot);
        listener->OnRewardVideoAdLoad(ad);
        // The media is "cached" one delivery after the load.
        Queue(owner, 0.0, [listener] { listener->OnRewardVideoCached(); });
    });
}

void LocalAdNetwork::Impl::LoadTemplate(AdKind kind, Handle<Object> owner, const AdSlot& slot,
                                        const std::shared_ptr<IExpressAdListener>& listener) {
    lastSlot[Index(kind)] = slot;
    if (!listener) return;
    const float delay = kind == AdKind::BANNER ? options.bannerLoadSeconds : options.interstitialLoadSeconds;
    Queue(owner, delay, [this, owner, slot, listener] {
        if (Chance(options.loadFailureRate)) {
            listener->OnError(LocalAdNetwork::LOAD_ERROR_CODE, "local ad network: the load failed");
            return;
        }
        std::vector<std::shared_ptr<ExpressAd>> ads;
        // No fill is reported as a successful load with an empty list, not as an error. This
        // second draw happens only when the load itself did not fail.
        if (!Chance(options.noFillRate)) {
            // A count of 0 or less gives one ad and 5 gives three.
            const int32_t count = std::clamp(slot.adCount, 1, MAX_TEMPLATE_ADS);
            for (int32_t i = 0; i < count; ++i) ads.push_back(std::make_shared<ExpressAdImpl>(owner, slot));
        }
        listener->OnExpressAdLoad(ads);
    });
}

// ---- rewarded video ---------------------------------------------------------

int LocalAdNetwork::Impl::VideoSecondsLeft() const {
    // Rounds up, so the countdown shows a started second in full. With videoSeconds at 15, 0.4
    // seconds played leaves 14.6 and shows 15. At 0.999995 played, 14.000005 is left; the epsilon
    // takes it just under 14, so it shows 14 instead of 15.
    const double left = static_cast<double>(options.videoSeconds) - video.elapsed;
    return std::max(0, static_cast<int>(std::ceil(left - TIME_EPSILON)));
}

void LocalAdNetwork::Impl::ShowVideo(const std::shared_ptr<RewardVideoAdImpl>& ad) {
    if (ad->used) {
        // A video plays once; showing it again does nothing.
        Log::Debug("local ad network: this rewarded video was shown already");
        return;
    }
    // Set before the check for a running video, so an ad refused because another one is showing is
    // spent as well.
    ad->used = true;
    if (video.phase != VideoPhase::NONE) {
        // One video at a time: a second one ends in a video error at once.
        Queue(ad->Owner(), 0.0, [ad] {
            if (auto* l = ad->Listener()) l->OnVideoError();
        });
        return;
    }
    ++shown[Index(AdKind::REWARDED)];
    // Occupies the player at once, before any callback, so a second show in the same frame is
    // refused and VideoShowing is already true.
    video = Video{VideoPhase::STARTING, ad, 0.0};
    if (Chance(options.renderFailureRate)) {
        Queue(ad->Owner(), 0.0, [this, ad] {
            EndVideo();
            if (auto* l = ad->Listener()) l->OnVideoError();
        });
        return;
    }
    if (options.skipVideos) {
        // Skipping goes through the usual show, skip and close callbacks in one delivery without
        // opening the view. No reward is given or counted. The video ends first, so a listener may
        // show the next one from inside these callbacks.
        Queue(ad->Owner(), 0.0, [this, ad] {
            EndVideo();
            if (auto* l = ad->Listener()) l->OnAdShow();
            if (auto* l = ad->Listener()) l->OnSkippedVideo();
            if (auto* l = ad->Listener()) l->OnAdClose();
        });
        return;
    }
    // The player opens during the callback step, after AdvanceVideo has run, so playing time
    // starts counting with the next delivery and the full length is shown.
    Queue(ad->Owner(), 0.0, [this, ad] {
        if (video.ad != ad) return;
        video.phase = VideoPhase::PLAYING;
        video.elapsed = 0.0;
        views.OpenVideo(VideoSecondsLeft());
        views.AnimateVideo(now);
        if (auto* l = ad->Listener()) l->OnAdShow();
    });
}

void LocalAdNetwork::Impl::EndVideo() {
    video = Video{};
    views.CloseVideo();
}

void LocalAdNetwork::Impl::AdvanceVideo(float dt) {
    if (video.phase == VideoPhase::NONE) return;
    // A copy, because EndVideo clears video.ad and the listener is still needed afterwards.
    const std::shared_ptr<RewardVideoAdImpl> ad = video.ad;
    // This also covers STARTING: the queued start callback is dropped when the owner is gone, so
    // without this check the phase would never leave STARTING and every later video would be
    // refused.
    if (!ad->Owner()) {
        // Nobody is left to reward: the player closes at once, silently.
        EndVideo();
        return;
    }
    if (video.phase == VideoPhase::PLAYING) {
        video.elapsed += dt;
        if (video.elapsed + TIME_EPSILON < options.videoSeconds) {
            views.SetVideoSecondsLeft(VideoSecondsLeft());
            return;
        }
        // The phase, view and count change before the listener is called, so the game sees the
        // finished state from its callbacks. The clock restarts from zero for the closing delay,
        // and any time played beyond the end is discarded.
        video.phase = VideoPhase::REWARDED;
        video.elapsed = 0.0;
        views.ShowVideoRewarded();
        ++rewards;
        if (auto* l = ad->Listener()) l->OnVideoComplete();
        if (auto* l = ad->Listener()) l->OnRewardVerify(true, ad->Slot().rewardAmount, ad->Slot().rewardName);
        return;
    }
    if (video.phase == VideoPhase::REWARDED) {
        // Closes by itself once closeAfterSeconds have passed since the reward, unless the close
        // button ended the video earlier in HandlePresses.
        video.elapsed += dt;
        if (video.elapsed + TIME_EPSILON < options.closeAfterSeconds) return;
        EndVideo();
        if (auto* l = ad->Listener()) l->OnAdClose();
    }
}

// ---- template ads -----------------------------------------------------------

void LocalAdNetwork::Impl::ShowTemplate(AdKind kind, const std::shared_ptr<ExpressAd>& adBase,
                                        const std::shared_ptr<IExpressAdInteractionListener>& listener,
                                        std::shared_ptr<IDislikeInteractionCallback> dislike) {
    // The cast gives null both for a null ad and for one of another implementation. Such a show is
    // only logged: it is not counted and the listener hears nothing.
    auto ad = std::dynamic_pointer_cast<ExpressAdImpl>(adBase);
    if (!ad) {
        Log::Warning(std::string("local ad network: no ") + AdKindName(kind) + " ad of this network to show");
        return;
    }
    ++shown[Index(kind)];
    // Decided before the slot is touched, so a failed render leaves the ad already on screen where
    // it is.
    if (Chance(options.renderFailureRate)) {
        Queue(ad->Owner(), 0.0, [ad, listener] {
            if (listener)
                listener->OnAdViewRenderError(*ad, LocalAdNetwork::RENDER_ERROR_CODE,
                                              "local ad network: the render failed");
        });
        return;
    }
    // One of each kind on screen: a new one replaces the old without a word.
    TakeOff(kind);
    // The slot is taken now but onScreen stays false until the queued callback runs. Presses and
    // the banner's line changes are ignored until then, and a destroy in between empties the slot
    // and so cancels the render.
    Slot(kind) = Template{ad, listener, std::move(dislike), false};
    Queue(ad->Owner(), 0.0, [this, kind, ad, listener] {
        Template& t = Slot(kind);
        if (t.ad != ad) return;  // destroyed or replaced before it rendered
        t.onScreen = true;
        if (kind == AdKind::BANNER) {
            bannerLine = 0;
            bannerSlideElapsed = 0.0;
            views.OpenBanner(bannerLine);
        } else {
            views.OpenInterstitial();
        }
        if (listener) listener->OnAdViewRenderSucc(*ad, ad->Slot().expressWidth, ad->Slot().expressHeight);
        // The render callback may have destroyed or replaced this ad, so the slot is looked up
        // again before the show is reported.
        if (listener && Slot(kind).ad == ad) listener->OnAdShow(*ad);
    });
}

// Frees the slot and releases its listeners without calling them; callers that still need one keep
// a copy of the Template first. Closing the view is requested even if the ad had not rendered yet.
void LocalAdNetwork::Impl::TakeOff(AdKind kind) {
    Slot(kind) = Template{};
    if (kind == AdKind::BANNER)
        views.CloseBanner();
    else
        views.CloseInterstitial();
}

// Matches by identity, so destroying an ad that was already replaced leaves its replacement alone.
void LocalAdNetwork::Impl::Destroy(const std::shared_ptr<ExpressAd>& ad) {
    if (!ad) return;
    if (banner.ad == ad) TakeOff(AdKind::BANNER);
    if (interstitial.ad == ad) TakeOff(AdKind::INTERSTITIAL);
}

void LocalAdNetwork::Impl::AdvanceBanner(float dt) {
    if (!banner.onScreen) return;
    // Read on each delivery, so a changed interval takes effect while the banner is showing.
    const int32_t ms = banner.ad->slideMilliseconds;
    if (ms <= 0) return;
    bannerSlideElapsed += dt;
    const double interval = ms / 1000.0;
    bool changed = false;
    // A loop, because one long frame can span several intervals. With 3000 ms and 7 seconds
    // elapsed, the line moves on twice and 1 second carries over. The view is updated once
    // afterwards, with the final line. The check for ms <= 0 above is what guarantees that the
    // loop ends.
    while (bannerSlideElapsed + TIME_EPSILON >= interval) {
        bannerSlideElapsed -= interval;
        bannerLine = (bannerLine + 1) % AdViews::BANNER_LINE_COUNT;
        changed = true;
    }
    if (changed) views.SetBannerLine(bannerLine);
}

// The overload decides the kind, not the ad: without a dislike callback it is shown as an
// interstitial, with one as a banner.
void LocalAdNetwork::Impl::Manager::ShowExpressAd(Activity /*activity*/, std::shared_ptr<ExpressAd> ad,
                                                  std::shared_ptr<IExpressAdInteractionListener> listener) {
    m_impl.ShowTemplate(AdKind::INTERSTITIAL, ad, listener, nullptr);
}

void LocalAdNetwork::Impl::Manager::ShowExpressAd(Activity /*activity*/, std::shared_ptr<ExpressAd> ad,
                                                  std::shared_ptr<IExpressAdInteractionListener> listener,
                                                  std::shared_ptr<IDislikeInteractionCallback> dislike) {
    m_impl.ShowTemplate(AdKind::BANNER, ad, listener, std::move(dislike));
}

void LocalAdNetwork::Impl::Manager::DestroyExpressAd(std::shared_ptr<ExpressAd> ad) {
    m_impl.Destroy(ad);
}

// ---- delivery ---------------------------------------------------------------

void LocalAdNetwork::Impl::HandlePresses() {
    // Taking the presses clears them, so a press that does not fit the current phase is dropped
    // rather than kept for later. Skip counts only while playing and close only after the reward.
    const AdViews::Presses p = views.TakePresses();
    if ((p.skip && video.phase == VideoPhase::PLAYING) || (p.close && video.phase == VideoPhase::REWARDED)) {
        const std::shared_ptr<RewardVideoAdImpl> ad = video.ad;
        // Must be read before EndVideo, which resets the phase.
        const bool skipped = video.phase == VideoPhase::PLAYING;
        // The player is freed before the callbacks, so the game can show another video from
        // OnAdClose without being refused.
        EndVideo();
        if (ad->Owner()) {
            if (auto* l = ad->Listener(); l && skipped) l->OnSkippedVideo();
            if (auto* l = ad->Listener()) l->OnAdClose();
        }
    }
    if (p.bannerClose && banner.onScreen) {
        // The × is the banner's dislike: the game destroys the banner in
        // its answer; the strip goes in any case.
        const Template t = banner;
        if (t.ad->Owner() && t.dislike) t.dislike->OnSelected(0, "不感兴趣");
        // The answer may already have destroyed this banner or shown another; comparing with the
        // copy keeps a new one on screen.
        if (banner.ad == t.ad) TakeOff(AdKind::BANNER);
    }
    if (p.interstitialClose && interstitial.onScreen) {
        const Template t = interstitial;
        // Taken off before the callback, so an interstitial shown from inside OnAdClose is not
        // removed by this press. The copy keeps the ad and its listener alive for the call.
        TakeOff(AdKind::INTERSTITIAL);
        if (t.ad->Owner() && t.listener) t.listener->OnAdClose(*t.ad);
    }
}

// Runs one frame of the network. The order matters: owners are checked before presses so a dead
// owner's ad gets no callback, and presses come before the video advances, so a skip in the frame
// where the video would finish wins and no reward is given. Callbacks must not call this again,
// because it clears and refills the list being run.
void LocalAdNetwork::Impl::Deliver(float unscaledDt) {
    // A negative frame time counts as zero, so the clock never runs backwards.
    const float dt = std::max(0.0f, unscaledDt);
    now += dt;
    ++deliveries;
    views.SyncToScreen();
    // Ads whose owner is gone leave the screen without a callback.
    if (banner.ad && !banner.ad->Owner()) TakeOff(AdKind::BANNER);
    if (interstitial.ad && !interstitial.ad->Owner()) TakeOff(AdKind::INTERSTITIAL);
    HandlePresses();
    AdvanceVideo(dt);
    AdvanceBanner(dt);

    // Due callbacks, in the order they were queued. What they queue in turn
    // waits for a later delivery.
    running.clear();
    // Compacts in place: due entries move to running, the others slide down to index kept, and
    // both keep their order. With entries due, waiting, due, the second moves to index 0, kept
    // ends at 1 and the rest is erased.
    size_t kept = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        Pending& p = pending[i];
        if (p.notBefore <= deliveries && p.due <= now + TIME_EPSILON) {
            running.push_back(std::move(p));
        } else {
            // Skipped when the entry is already in its place, since moving a std::function onto
            // itself need not preserve it.
            if (kept != i) pending[kept] = std::move(p);
            ++kept;
        }
    }
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(kept), pending.end());
    for (Pending& p : running) {
        // Tested just before each call, because an earlier callback in the same pass may have
        // removed the owner.
        if (p.owner) p.run();  // dropped once the owner is gone
    }
    // Releases the ads and listeners the callbacks captured now, instead of holding them until the
    // next delivery.
    running.clear();

    // Comes after the callbacks, so a video closed by one of them is no longer animated.
    if (video.phase == VideoPhase::PLAYING || video.phase == VideoPhase::REWARDED) views.AnimateVideo(now);
}

// ---- the network ------------------------------------------------------------

LocalAdNetwork::LocalAdNetwork(Engine& engine, LocalAdNetworkOptions options)
    : m_impl(std::make_shared<Impl>(engine, options)) {}

LocalAdNetwork::~LocalAdNetwork() {
    // Unregisters only itself; a different network installed in the meantime stays in place.
    if (AdSdk::Network() == this) AdSdk::SetNetwork(nullptr);
}

void LocalAdNetwork::DeliverBackgroundWork(float unscaledDeltaTime) {
    m_impl->Deliver(unscaledDeltaTime);
}

std::shared_ptr<AdNative> LocalAdNetwork::CreateAdNative(Handle<Object> owner) {
    return std::make_shared<Impl::AdNativeImpl>(m_impl, owner);
}

// The manager is part of the Impl, so the reference is valid only as long as this network exists.
ExpressAdManager& LocalAdNetwork::ExpressManager() {
    return m_impl->manager;
}

Activity LocalAdNetwork::CurrentActivity() const {
    return Activity{ACTIVITY_ID};
}

uint64_t LocalAdNetwork::Shown(AdKind kind) const {
    return kind == AdKind::COUNT ? 0 : m_impl->shown[Index(kind)];
}

uint64_t LocalAdNetwork::RewardsVerified() const {
    return m_impl->rewards;
}

bool LocalAdNetwork::VideoShowing() const {
    // True from the show call on, before the player opens, and through the wait after the reward.
    return m_impl->video.phase != Impl::VideoPhase::NONE;
}

bool LocalAdNetwork::BannerShowing() const {
    // Tells whether the slot is taken, which is already so before the banner has rendered; the
    // interstitial getter works the same way.
    return m_impl->banner.ad != nullptr;
}

bool LocalAdNetwork::InterstitialShowing() const {
    return m_impl->interstitial.ad != nullptr;
}

const AdSlot* LocalAdNetwork::LastSlot(AdKind kind) const {
    if (kind == AdKind::COUNT) return nullptr;
    const auto& s = m_impl->lastSlot[Index(kind)];
    // Null until the first load of this kind. The pointer refers to the stored slot, so a later
    // load of the same kind changes what it points to.
    return s ? &*s : nullptr;
}

const LocalAdNetworkOptions& LocalAdNetwork::Options() const {
    return m_impl->options;
}

// Load and no-fill rates apply to loads still waiting, as they are read on delivery; the render
// rate is read at the show call, so shows already made keep their outcome.
void LocalAdNetwork::SetRates(float loadFailureRate, float noFillRate, float renderFailureRate) {
    m_impl->options.loadFailureRate = loadFailureRate;
    m_impl->options.noFillRate = noFillRate;
    m_impl->options.renderFailureRate = renderFailureRate;
}

}  // namespace bt::adsdk
