#pragma once
// A headless engine with input, the UI and the local ad network, a listener
// that records every ad callback in one log (and checks it arrives in the
// network's delivery step), and helpers to load, show and press.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ads/AdSdk.h"
#include "host/ads/LocalAdNetwork.h"
#include "host/ui/UiTestScene.h"

namespace bt::test {

// Brackets the network's delivery step: added to the services slot just
// before and just after the network, so `inside` is true exactly while the
// network delivers.
class DeliveryBracket : public EngineSystem {
public:
    DeliveryBracket(bool& inside, bool value) : m_inside(inside), m_value(value) {}
    void DeliverBackgroundWork(float) override { m_inside = m_value; }

private:
    bool& m_inside;
    bool m_value;
};

// Every listener interface of the SDK, recording into one log. Each entry is
// checked to arrive inside the delivery step.
class AdRecorder : public adsdk::IRewardVideoAdListener,
                   public adsdk::IRewardAdInteractionListener,
                   public adsdk::IExpressAdListener,
                   public adsdk::IExpressAdInteractionListener,
                   public adsdk::IDislikeInteractionCallback {
public:
    AdRecorder(const bool& inside, Engine& engine) : m_inside(inside), m_engine(engine) {}

    std::vector<std::string> log;
    std::vector<double> times;  // real time of each entry
    std::shared_ptr<adsdk::RewardVideoAd> rewardAd;
    std::vector<std::shared_ptr<adsdk::ExpressAd>> expressAds;
    // Runs after the entry is logged (a listener that calls back into the SDK).
    std::function<void(const std::string&)> then;

    size_t Count(const std::string& entry) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
    double TimeOf(const std::string& entry) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == entry) return times[i];
        return -1.0;
    }

    void OnError(int32_t code, std::string_view) override { Rec("error:" + std::to_string(code)); }
    void OnRewardVideoAdLoad(std::shared_ptr<adsdk::RewardVideoAd> ad) override {
        rewardAd = ad;
        Rec("load");
    }
    void OnRewardVideoCached() override { Rec("cached"); }
    void OnExpressAdLoad(const std::vector<std::shared_ptr<adsdk::ExpressAd>>& ads) override {
        expressAds = ads;
        Rec("load:" + std::to_string(ads.size()));
    }

    void OnAdShow() override { Rec("show"); }
    void OnAdClose() override { Rec("close"); }
    void OnVideoComplete() override { Rec("complete"); }
    void OnVideoError() override { Rec("videoError"); }
    void OnRewardVerify(bool verify, int32_t amount, std::string_view name) override {
        Rec("verify:" + std::string(verify ? "true" : "false") + ":" + std::to_string(amount) + ":" +
            std::string(name));
    }
    void OnSkippedVideo() override { Rec("skipped"); }

    void OnAdShow(adsdk::ExpressAd&) override { Rec("show"); }
    void OnAdViewRenderError(adsdk::ExpressAd&, int32_t code, std::string_view) override {
        Rec("renderError:" + std::to_string(code));
    }
    void OnAdViewRenderSucc(adsdk::ExpressAd&, float w, float h) override {
        Rec("renderSucc:" + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    }
    void OnAdClose(adsdk::ExpressAd&) override { Rec("close"); }

    void OnSelected(int32_t index, std::string_view text) override {
        Rec("selected:" + std::to_string(index) + ":" + std::string(text));
    }

private:
    void Rec(const std::string& entry) {
        EXPECT_TRUE(m_inside) << entry << " arrived outside the network's delivery step";
        log.push_back(entry);
        times.push_back(m_engine.Time().RealTime());
        if (then) then(entry);
    }
    const bool& m_inside;
    Engine& m_engine;
};

struct AdTestScene {
    UiTestScene s;
    bool inside = false;
    DeliveryBracket open{inside, true};
    DeliveryBracket shut{inside, false};
    std::unique_ptr<adsdk::LocalAdNetwork> net;
    SceneObject* owner = nullptr;
    std::shared_ptr<AdRecorder> rec;
    std::shared_ptr<adsdk::AdNative> native;

    explicit AdTestScene(adsdk::LocalAdNetworkOptions options = {}) {
        net = std::make_unique<adsdk::LocalAdNetwork>(*s.e, options);
        s.e->AddSystem(&open, SystemSlot::SERVICES);
        s.e->AddSystem(net.get(), SystemSlot::SERVICES);
        s.e->AddSystem(&shut, SystemSlot::SERVICES);
        adsdk::AdSdk::SetNetwork(net.get());
        owner = s.GetScene().CreateObject("AdOwner");
        s.GetScene().MarkPersistent(owner);
        rec = std::make_shared<AdRecorder>(inside, *s.e);
        native = adsdk::AdSdk::CreateAdNative(Handle<Object>(owner));
    }
    ~AdTestScene() {
        // The recorder holds the ads that hold it as their listener.
        rec->rewardAd.reset();
        rec->expressAds.clear();
        rec->then = nullptr;
        s.e->RemoveSystem(&shut);
        s.e->RemoveSystem(net.get());
        s.e->RemoveSystem(&open);
        net.reset();
    }
    AdTestScene(const AdTestScene&) = delete;
    AdTestScene& operator=(const AdTestScene&) = delete;

    void Frame(int n = 1) { s.Frame(n); }
    double Now() { return s.e->Time().RealTime(); }
    // Runs frames until the predicate holds; false after maxFrames.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    bool Logged(const std::string& entry) const { return rec->Count(entry) > 0; }

    void Load(adsdk::AdKind kind, int32_t adCount = 1) {
        adsdk::AdSlotBuilder b;
        b.SetCodeId("900000001").SetAdCount(adCount).SetExpressViewAcceptedSize(450.0f, 45.0f);
        b.SetRewardName("金币").SetRewardAmount(50);
        switch (kind) {
            case adsdk::AdKind::REWARDED:
                native->LoadRewardVideoAd(b.Build(), rec);
                break;
            case adsdk::AdKind::INTERSTITIAL:
                native->LoadExpressInterstitialAd(b.Build(), rec);
                break;
            default:
                native->LoadExpressBannerAd(b.Build(), rec);
                break;
        }
    }
    // Loads a rewarded video and waits until it is loaded.
    std::shared_ptr<adsdk::RewardVideoAd> LoadVideo() {
        Load(adsdk::AdKind::REWARDED);
        EXPECT_TRUE(RunUntil([&] { return Logged("cached"); }));
        auto ad = rec->rewardAd;
        if (ad) ad->SetRewardAdInteractionListener(rec);
        rec->log.clear();
        rec->times.clear();
        return ad;
    }
    std::shared_ptr<adsdk::ExpressAd> LoadTemplate(adsdk::AdKind kind) {
        rec->expressAds.clear();
        Load(kind);
        EXPECT_TRUE(RunUntil([&] { return !rec->expressAds.empty(); }));
        auto ad = rec->expressAds.empty() ? nullptr : rec->expressAds.front();
        rec->log.clear();
        rec->times.clear();
        return ad;
    }
    void ShowBanner(const std::shared_ptr<adsdk::ExpressAd>& ad) {
        adsdk::AdSdk::GetExpressAdManager()->ShowExpressAd(adsdk::AdSdk::CurrentActivity(), ad, rec, rec);
    }
    void ShowInterstitial(const std::shared_ptr<adsdk::ExpressAd>& ad) {
        adsdk::AdSdk::GetExpressAdManager()->ShowExpressAd(adsdk::AdSdk::CurrentActivity(), ad, rec);
    }
    bool Shown(const char* name) const { return s.ui.ScreenCenterOf(name).has_value(); }
    // Taps the named button where it is on screen, then lets the network
    // deliver what the press caused.
    void Press(const char* name) {
        const auto at = s.ui.ScreenCenterOf(name);
        ASSERT_TRUE(at.has_value()) << name << " is not on screen";
        s.Tap(*at);
        Frame();
    }
};

}  // namespace bt::test
