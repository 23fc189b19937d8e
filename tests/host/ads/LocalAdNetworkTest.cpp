// The local ad network's loads, shows and callbacks: delays on real time,
// failure and fill rates, delivery only in the network's step and never
// inside the call, owners that go, the rewarded video's endings, and its own
// random stream.

#include <gtest/gtest.h>

#include "host/Random.h"
#include "host/ads/AdTestScene.h"

namespace bt {
namespace {

using adsdk::AdKind;
using adsdk::LocalAdNetwork;
using adsdk::LocalAdNetworkOptions;
using test::AdTestScene;
using Entries = std::vector<std::string>;

// Deliveries happen in a step, so a delay that runs out between two steps is noticed at the next
// one. A 1.5 s load may therefore arrive anywhere from 1.5 s to one frame later, about 1.517 s.
constexpr double FRAME = 1.0 / 60.0;
// Absorbs rounding: the delays are floats while the recorded times are doubles. It widens the
// allowed window at both ends.
constexpr double SLACK = 1e-4;
const std::string LOAD_ERROR = "error:" + std::to_string(LocalAdNetwork::LOAD_ERROR_CODE);
const std::string RENDER_ERROR = "renderError:" + std::to_string(LocalAdNetwork::RENDER_ERROR_CODE);
// Compared as a whole string, so a reward with another flag, amount or name does not count as this
// one.
const std::string REWARD = "verify:true:50:金币";

// The log entry of a load that filled with a single ad. The rewarded kind logs no count, while the
// two template kinds append the number of ads, so a request for three ads would not match this.
std::string SuccessOf(AdKind kind) {
    return kind == AdKind::REWARDED ? "load" : "load:1";
}

// Gives every case a fresh scene, stops game time, then measures from just before the load call to
// the logged entry. The zero-second banner shows that even a load without a delay waits for a step
// instead of answering inside the call.
TEST(LocalAdNetworkTest, LoadsArriveOnceAfterTheirDelayOfRealTime) {
    struct Case {
        AdKind kind;
        float seconds;
    };
    for (const Case& c : {Case{AdKind::REWARDED, 1.5f}, Case{AdKind::INTERSTITIAL, 1.0f},
                          Case{AdKind::BANNER, 0.5f}, Case{AdKind::BANNER, 0.0f}}) {
        SCOPED_TRACE(std::string(adsdk::AdKindName(c.kind)) + " " + std::to_string(c.seconds));
        LocalAdNetworkOptions o;
        // The three delays share the value, so the case need not pick the option that belongs to
        // its kind.
        o.rewardedLoadSeconds = o.interstitialLoadSeconds = o.bannerLoadSeconds = c.seconds;
        AdTestScene t(o);
        // Game time stands still: the delay runs on real time.
        t.s.e->Time().SetTimeScale(GameTime::PAUSED_SCALE);
        const double start = t.Now();
        t.Load(c.kind);
        EXPECT_TRUE(t.rec->log.empty()) << "delivered inside the load call";
        // An assert, because the time lookup below needs the entry to be in the log.
        ASSERT_TRUE(t.RunUntil([&] { return t.Logged(SuccessOf(c.kind)); }));
        const double waited = t.rec->TimeOf(SuccessOf(c.kind)) - start;
        EXPECT_GE(waited, c.seconds - SLACK);
        EXPECT_LT(waited, c.seconds + FRAME + SLACK);
        // Three more seconds in which a repeated delivery would show up. The exact comparisons
        // below then prove that each entry came once.
        t.Frame(180);
        if (c.kind == AdKind::REWARDED) {
            // The media is cached in a later delivery than the load.
            EXPECT_EQ(t.rec->log, (Entries{"load", "cached"}));
            // Strictly later: two entries delivered in the same step would carry the same time.
            EXPECT_GT(t.rec->TimeOf("cached"), t.rec->TimeOf("load"));
        } else {
            EXPECT_EQ(t.rec->log, Entries{"load:1"});
        }
        // The pointer has to be checked before the next line reads the slot through it.
        ASSERT_NE(t.net->LastSlot(c.kind), nullptr);
        EXPECT_EQ(t.net->LastSlot(c.kind)->codeId, "900000001");
    }
}

// Rates of 0 and 1 leave nothing to chance, so the expected logs hold for whatever seed the
// options carry.
TEST(LocalAdNetworkTest, FailureAndNoFillRatesDecideHowALoadEnds) {
    struct Case {
        AdKind kind;
        // Failure is decided ahead of no-fill: the banner case with both at 1 ends in the load
        // error and not in an empty load.
        float failure, noFill;
        // The requested number is brought into the range 1 to 3: asking for 9 gives "load:3" and
        // asking for 0 gives "load:1".
        int32_t adCount;
        Entries expected;
    };
    const Case cases[] = {
        {AdKind::REWARDED, 1.0f, 0.0f, 1, {LOAD_ERROR}},
        {AdKind::REWARDED, 0.0f, 1.0f, 1, {"load", "cached"}},  // no-fill is for templates
        {AdKind::INTERSTITIAL, 1.0f, 0.0f, 1, {LOAD_ERROR}},
        {AdKind::INTERSTITIAL, 0.0f, 1.0f, 1, {"load:0"}},
        {AdKind::BANNER, 1.0f, 1.0f, 1, {LOAD_ERROR}},
        {AdKind::BANNER, 0.0f, 0.0f, 1, {"load:1"}},
        {AdKind::BANNER, 0.0f, 0.0f, 3, {"load:3"}},
        {AdKind::BANNER, 0.0f, 0.0f, 9, {"load:3"}},        // at most three
        {AdKind::INTERSTITIAL, 0.0f, 0.0f, 0, {"load:1"}},  // at least one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(adsdk::AdKindName(c.kind)) + " failure " + std::to_string(c.failure) +
                     " noFill " + std::to_string(c.noFill) + " count " + std::to_string(c.adCount));
        LocalAdNetworkOptions o;
        o.loadFailureRate = c.failure;
        o.noFillRate = c.noFill;
        AdTestScene t(o);
        t.Load(c.kind, c.adCount);
        // Four seconds, which must outlast the default load delay and, for the rewarded kind, the
        // later "cached" delivery too.
        t.Frame(240);
        EXPECT_EQ(t.rec->log, c.expected);
    }
}

// Rates count at the moment of delivery, not at the moment of the request. The second load is
// requested while the failure rate is still 1, yet it ends as "load:0" because the rates change
// before it arrives.
TEST(LocalAdNetworkTest, NewRatesDecideTheLoadsDeliveredAfterThem) {
    LocalAdNetworkOptions o;
    o.loadFailureRate = 1.0f;
    AdTestScene t(o);
    t.Load(AdKind::BANNER);
    t.Frame(120);
    t.Load(AdKind::BANNER);
    // The arguments are the load failure, no-fill and render failure rates, in that order.
    t.net->SetRates(0.0f, 1.0f, 0.0f);  // before the second load is delivered
    t.Frame(120);
    t.net->SetRates(0.0f, 0.0f, 1.0f);
    t.Load(AdKind::BANNER);
    t.Frame(120);
    // Guards the front() below. The ad comes from the third load, as the first one failed and the
    // second one was empty.
    ASSERT_EQ(t.rec->expressAds.size(), 1u);
    t.ShowBanner(t.rec->expressAds.front());
    // The render result waits for a step but has no load delay before it, so two frames are
    // enough.
    t.Frame(2);
    EXPECT_EQ(t.rec->log, (Entries{LOAD_ERROR, "load:0", "load:1", RENDER_ERROR}));
    EXPECT_FLOAT_EQ(t.net->Options().renderFailureRate, 1.0f);
}

// Shows an ad from inside the network's own callback and checks two things: the show call itself
// adds no log entry, and the "show" entry carries a later time than the load, so it was not
// delivered in the same step either.
TEST(LocalAdNetworkTest, AShowInsideACallbackIsDeliveredInALaterStep) {
    for (AdKind kind : {AdKind::REWARDED, AdKind::INTERSTITIAL, AdKind::BANNER}) {
        SCOPED_TRACE(adsdk::AdKindName(kind));
        AdTestScene t;
        // Starts at the value the test expects, so it proves nothing if the hook never runs. The
        // wait for "show" below is what proves that the ad was shown from the hook.
        size_t logAfterShow = 0;
        // The recorder runs this hook for the entries it logs, including those the show itself
        // brings. The filter keeps it from showing the ad again on them.
        t.rec->then = [&](const std::string& entry) {
            if (entry != SuccessOf(kind)) return;
            // Taken right before the show, so the difference counts just what the show call adds.
            const size_t before = t.rec->log.size();
            if (kind == AdKind::REWARDED) {
                // Set before the show, because "show" and the later callbacks reach the log
                // through this listener.
                t.rec->rewardAd->SetRewardAdInteractionListener(t.rec);
                t.rec->rewardAd->ShowRewardVideoAd();
            } else if (kind == AdKind::BANNER) {
                t.ShowBanner(t.rec->expressAds.front());
            } else {
                t.ShowInterstitial(t.rec->expressAds.front());
            }
            logAfterShow = t.rec->log.size() - before;
        };
        t.Load(kind);
        ASSERT_TRUE(t.RunUntil([&] { return t.Logged("show"); }));
        EXPECT_EQ(logAfterShow, 0u) << "a callback arrived inside the show";
        EXPECT_GT(t.rec->TimeOf("show"), t.rec->TimeOf(SuccessOf(kind)));
    }
    {
        // By the time "close" is reported the network must already have let go of the first video.
        // Otherwise the second show would end in a video error, as it does while another video is
        // still playing.
        SCOPED_TRACE("a video shown from the close of the one before");
        LocalAdNetworkOptions o;
        o.videoSeconds = 1.0f;
        o.closeAfterSeconds = 0.0f;
        AdTestScene t(o);
        auto first = t.LoadVideo();
        auto second = t.LoadVideo();
        ASSERT_TRUE(first && second);
        size_t logAfterShow = 0;
        t.rec->then = [&](const std::string& entry) {
            // An entry is logged before the hook runs, so the count is already 1 at the first
            // close. Without the count check the hook would run its body again when the second
            // video closes.
            if (entry != "close" || t.rec->Count("close") != 1) return;
            const size_t before = t.rec->log.size();
            second->ShowRewardVideoAd();
            logAfterShow = t.rec->log.size() - before;
        };
        first->ShowRewardVideoAd();
        ASSERT_TRUE(t.RunUntil([&] { return t.rec->Count("show") == 2; }));
        EXPECT_EQ(logAfterShow, 0u) << "a callback arrived inside the show";
        // The wait ends once the second "show" is logged, so the last recorded time belongs to it.
        EXPECT_GT(t.rec->times.back(), t.rec->TimeOf("close"));
    }
}

// Destroys the loader's owner one frame after the request, while the load is still waiting. The
// load must then be dropped without an error entry or an empty result.
TEST(LocalAdNetworkTest, NothingIsDeliveredOnceTheLoadersOwnerIsGone) {
    for (AdKind kind : {AdKind::REWARDED, AdKind::INTERSTITIAL, AdKind::BANNER}) {
        SCOPED_TRACE(adsdk::AdKindName(kind));
        AdTestScene t;
        SceneObject* gone = t.s.GetScene().CreateObject("ShortLived");
        // Replaces the scene's own loader, so the load below belongs to the short-lived object.
        t.native = t.net->CreateAdNative(Handle<Object>(gone));
        t.Load(kind);
        t.Frame();
        t.s.GetScene().Destroy(gone);
        // Five seconds, far more than the load would have needed, so an empty log means dropped
        // and not merely late.
        t.Frame(300);
        EXPECT_TRUE(t.rec->log.empty());
    }
}

// Covers the other half of an owner's end: ads that are already on screen. Both are taken off
// without a close, skip or reward entry, and the video does not play on to its reward.
TEST(LocalAdNetworkTest, AdsOfAGoneOwnerLeaveTheScreenSilently) {
    LocalAdNetworkOptions o;
    o.videoSeconds = 3.0f;
    AdTestScene t(o);
    SceneObject* gone = t.s.GetScene().CreateObject("ShortLived");
    t.native = t.net->CreateAdNative(Handle<Object>(gone));
    auto video = t.LoadVideo();
    auto banner = t.LoadTemplate(AdKind::BANNER);
    ASSERT_TRUE(video && banner);
    video->ShowRewardVideoAd();
    t.ShowBanner(banner);
    // Half a second into a three-second video, so both ads are up when the owner goes.
    t.Frame(30);
    ASSERT_TRUE(t.net->VideoShowing() && t.net->BannerShowing());
    // Drops the entries of the two shows; what is checked below is whatever comes after the owner
    // has gone.
    t.rec->log.clear();
    t.s.GetScene().Destroy(gone);
    // Five seconds, which passes the point where the video would have paid its reward.
    t.Frame(300);
    EXPECT_TRUE(t.rec->log.empty());
    // The network's own count, which would reveal a reward that was granted but not reported to
    // the listener.
    EXPECT_EQ(t.net->RewardsVerified(), 0u);
    EXPECT_FALSE(t.net->VideoShowing());
    EXPECT_FALSE(t.net->BannerShowing());
    EXPECT_FALSE(t.Shown("AdVideo"));
    EXPECT_FALSE(t.Shown("AdBannerStrip"));
}

// Plays a video to its end with game time stopped and times both stretches: 2 s from "show" to the
// reward, then 1 s from the reward until the video closes by itself.
TEST(LocalAdNetworkTest, AWatchedVideoRewardsAfterItsLengthOfRealTime) {
    LocalAdNetworkOptions o;
    o.videoSeconds = 2.0f;
    o.closeAfterSeconds = 1.0f;
    AdTestScene t(o);
    auto ad = t.LoadVideo();
    ASSERT_TRUE(ad);
    t.s.e->Time().SetTimeScale(GameTime::PAUSED_SCALE);  // ads play while the game is paused
    ad->ShowRewardVideoAd();
    EXPECT_TRUE(t.rec->log.empty());
    // The state and the count change inside the show call, while the callbacks wait for a later
    // step. Code that polls VideoShowing therefore sees the video before the listener hears of it.
    EXPECT_TRUE(t.net->VideoShowing());
    EXPECT_EQ(t.net->Shown(AdKind::REWARDED), 1u);
    ASSERT_TRUE(t.RunUntil([&] { return t.Logged(REWARD); }));
    EXPECT_EQ(t.net->RewardsVerified(), 1u);
    ASSERT_TRUE(t.RunUntil([&] { return t.Logged("close"); }));
    EXPECT_EQ(t.rec->log, (Entries{"show", "complete", REWARD, "close"}));
    // Measured from the "show" entry and not from the call, because that entry arrives a step
    // after the call.
    const double played = t.rec->TimeOf(REWARD) - t.rec->TimeOf("show");
    EXPECT_GE(played, 2.0 - SLACK);
    EXPECT_LT(played, 2.0 + FRAME + SLACK);
    const double lingered = t.rec->TimeOf("close") - t.rec->TimeOf(REWARD);
    EXPECT_GE(lingered, 1.0 - SLACK);
    EXPECT_LT(lingered, 1.0 + FRAME + SLACK);
    EXPECT_FALSE(t.net->VideoShowing());
    EXPECT_FALSE(t.Shown("AdVideo"));
}

// Runs the ways a video can end through one sequence, then shows the same ad once more. A reward
// is paid in the case that watches to the end; skipping ends in "skipped" and "close", while a
// render failure gives a lone "videoError".
TEST(LocalAdNetworkTest, VideoEndings) {
    enum class Action { NONE, SKIP_AT_ONE_SECOND, CLOSE_AFTER_REWARD };
    struct Case {
        const char* name;
        bool skipVideos;
        float renderFailure;
        Action action;
        Entries expected;
    };
    const Case cases[] = {
        {"skip button", false, 0.0f, Action::SKIP_AT_ONE_SECOND, {"show", "skipped", "close"}},
        {"skip option", true, 0.0f, Action::NONE, {"show", "skipped", "close"}},
        {"render failure", false, 1.0f, Action::NONE, {"videoError"}},
        {"close button", false, 0.0f, Action::CLOSE_AFTER_REWARD, {"show", "complete", REWARD, "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalAdNetworkOptions o;
        o.videoSeconds = 3.0f;
        // Longer than the case runs after the reward, so the "close" in the button case must come
        // from the button and not from the timer.
        o.closeAfterSeconds = 30.0f;
        o.skipVideos = c.skipVideos;
        o.renderFailureRate = c.renderFailure;
        AdTestScene t(o);
        auto ad = t.LoadVideo();
        ASSERT_TRUE(ad);
        ad->ShowRewardVideoAd();
        if (c.action == Action::SKIP_AT_ONE_SECOND) {
            // One second into a three-second video, well before the reward is due.
            t.Frame(60);
            t.Press("AdSkipButton");
        } else if (c.action == Action::CLOSE_AFTER_REWARD) {
            ASSERT_TRUE(t.RunUntil([&] { return t.Logged(REWARD); }));
            t.Frame(10);
            t.Press("AdCloseButton");
        }
        t.Frame(300);  // well past the video's length
        EXPECT_EQ(t.rec->log, c.expected);
        EXPECT_EQ(t.net->RewardsVerified(), c.action == Action::CLOSE_AFTER_REWARD ? 1u : 0u);
        EXPECT_FALSE(t.net->VideoShowing());
        EXPECT_FALSE(t.Shown("AdVideo"));
        // Also 1 in the render failure case: the show was accepted, and it counts although nothing
        // could be played.
        EXPECT_EQ(t.net->Shown(AdKind::REWARDED), 1u);

        // A video is shown once: showing it again does nothing.
        ad->ShowRewardVideoAd();
        t.Frame(300);
        EXPECT_EQ(t.rec->log, c.expected);
        // The repeated show is not counted either.
        EXPECT_EQ(t.net->Shown(AdKind::REWARDED), 1u);
        EXPECT_FALSE(t.net->VideoShowing());
    }
}

// The second show is refused with a "videoError" of its own and leaves the first video undisturbed
// to its reward and close. Unlike a render failure, this refusal does not count as shown, so the
// count stays at 1.
TEST(LocalAdNetworkTest, ASecondVideoWhileOneIsPlayingEndsInAVideoError) {
    LocalAdNetworkOptions o;
    o.videoSeconds = 2.0f;
    o.closeAfterSeconds = 0.0f;
    AdTestScene t(o);
    auto first = t.LoadVideo();
    auto second = t.LoadVideo();
    ASSERT_TRUE(first && second && first != second);
    first->ShowRewardVideoAd();
    t.Frame(10);
    second->ShowRewardVideoAd();
    ASSERT_TRUE(t.RunUntil([&] { return t.Logged("close"); }));
    EXPECT_EQ(t.rec->log, (Entries{"show", "videoError", "complete", REWARD, "close"}));
    EXPECT_EQ(t.net->RewardsVerified(), 1u);
    EXPECT_EQ(t.net->Shown(AdKind::REWARDED), 1u);
}

// Follows the two template kinds from the show to their close button. An interstitial ends with
// "close", a banner with the dislike selection, and a render failure leaves one error entry and
// nothing on screen.
TEST(LocalAdNetworkTest, TemplateAdsRenderShowAndCloseByTheirButtons) {
    struct Case {
        AdKind kind;
        float renderFailure;
        // Null where rendering fails, since there is then no ad on screen to close.
        const char* closeButton;
        bool gameDestroysOnDislike;
        Entries expected;
    };
    const Case cases[] = {
        {AdKind::INTERSTITIAL,
         0.0f,
         "InterstitialCloseButton",
         false,
         {"renderSucc:450x45", "show", "close"}},
        {AdKind::INTERSTITIAL, 1.0f, nullptr, false, {RENDER_ERROR}},
        // The banner's × is its dislike; the strip goes whether or not the
        // game destroys the ad in its answer.
        {AdKind::BANNER,
         0.0f,
         "BannerCloseButton",
         true,
         {"renderSucc:450x45", "show", "selected:0:不感兴趣"}},
        {AdKind::BANNER,
         0.0f,
         "BannerCloseButton",
         false,
         {"renderSucc:450x45", "show", "selected:0:不感兴趣"}},
        {AdKind::BANNER, 1.0f, nullptr, false, {RENDER_ERROR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(adsdk::AdKindName(c.kind)) + " failure " + std::to_string(c.renderFailure) +
                     (c.gameDestroysOnDislike ? " destroyed on dislike" : ""));
        LocalAdNetworkOptions o;
        o.renderFailureRate = c.renderFailure;
        AdTestScene t(o);
        auto ad = t.LoadTemplate(c.kind);
        ASSERT_TRUE(ad);
        if (c.gameDestroysOnDislike) {
            // Destroys the ad inside the network's own callback, while the banner is being taken
            // off. The expected log is the same as in the case without it, so the extra removal
            // must add no entry.
            t.rec->then = [&](const std::string& e) {
                if (e.starts_with("selected")) adsdk::AdSdk::GetExpressAdManager()->DestroyExpressAd(ad);
            };
        }
        auto showing = [&] {
            return c.kind == AdKind::BANNER ? t.net->BannerShowing() : t.net->InterstitialShowing();
        };
        if (c.kind == AdKind::BANNER)
            t.ShowBanner(ad);
        else
            t.ShowInterstitial(ad);
        // The render result is not delivered inside the show call either.
        EXPECT_TRUE(t.rec->log.empty());
        t.Frame(120);
        // As with videos, a show whose rendering fails is still counted.
        EXPECT_EQ(t.net->Shown(c.kind), 1u);
        if (c.closeButton != nullptr) {
            // Two seconds after the show the ad is still up, so what removes it below is the
            // button.
            EXPECT_TRUE(showing());
            t.Press(c.closeButton);
            t.Frame(60);
        }
        EXPECT_EQ(t.rec->log, c.expected);
        EXPECT_FALSE(showing());
        EXPECT_FALSE(t.Shown("AdBannerStrip"));
        EXPECT_FALSE(t.Shown("AdInterstitialCard"));
    }
}

// Shows banner b over banner a, then destroys both in turn. The network has to compare the ad it
// is given with the one on screen, or destroying the replaced a would take b down.
TEST(LocalAdNetworkTest, OneBannerAtATimeAndDestroyTakesItOff) {
    AdTestScene t;
    auto a = t.LoadTemplate(AdKind::BANNER);
    auto b = t.LoadTemplate(AdKind::BANNER);
    ASSERT_TRUE(a && b && a != b);
    auto* manager = adsdk::AdSdk::GetExpressAdManager();
    t.ShowBanner(a);
    t.Frame(2);
    EXPECT_TRUE(t.Shown("AdBannerStrip"));
    t.ShowBanner(b);  // replaces a
    t.Frame(2);
    manager->DestroyExpressAd(a);  // a is no longer on screen: nothing changes
    t.Frame(2);
    EXPECT_TRUE(t.net->BannerShowing());
    EXPECT_TRUE(t.Shown("AdBannerStrip"));
    manager->DestroyExpressAd(b);
    // Checked before another frame runs: the network's state changes inside the call. The strip
    // itself is looked at after the next frame.
    EXPECT_FALSE(t.net->BannerShowing());
    t.Frame();
    EXPECT_FALSE(t.Shown("AdBannerStrip"));
    // Both shows count, although the first banner was replaced and not closed.
    EXPECT_EQ(t.net->Shown(AdKind::BANNER), 2u);
    // Destroying takes the ad off without a callback.
    EXPECT_EQ(t.rec->log, (Entries{"renderSucc:450x45", "show", "renderSucc:450x45", "show"}));
}

// Runs the same 24 loads and the shows that follow with a given seed and returns the log. Equal
// seeds must give equal logs and different seeds different ones, without moving the engine's
// gameplay generator.
TEST(LocalAdNetworkTest, TheSameSeedDrawsTheSameAndLeavesTheGameplayStreamAlone) {
    auto outcomes = [](uint64_t seed) {
        LocalAdNetworkOptions o;
        o.seed = seed;
        o.loadFailureRate = 0.4f;
        o.noFillRate = 0.4f;
        o.renderFailureRate = 0.5f;
        AdTestScene t(o);
        std::vector<std::shared_ptr<adsdk::ExpressAd>> filled;
        t.rec->then = [&](const std::string& e) {
            // Collects the ads in the order of delivery, so the shows below run in the same order
            // for the same seed.
            if (e == "load:1") filled.push_back(t.rec->expressAds.front());
        };
        for (int i = 0; i < 24; ++i) t.Load(AdKind::BANNER);
        t.Frame(120);
        for (const auto& ad : filled) t.ShowBanner(ad);
        t.Frame(2);
        // The engine's gameplay stream is where a fresh one of its seed is.
        EXPECT_EQ(t.s.e->Rng().NextU64(), Random(t.s.e->Options().seed).NextU64());
        return t.rec->log;
    };
    const Entries a = outcomes(7);
    EXPECT_EQ(a, outcomes(7));
    // Compares just these two seeds. With 24 loads and rates between 0 and 1, two different
    // streams are very unlikely to produce the same log.
    EXPECT_NE(a, outcomes(8));
    // At a rate of 0.4 about ten of the 24 loads should fail. The three checks make sure that the
    // compared logs hold every kind of random outcome.
    EXPECT_GT(std::count(a.begin(), a.end(), LOAD_ERROR), 0);
    EXPECT_GT(std::count(a.begin(), a.end(), "load:0"), 0);
    EXPECT_GT(std::count(a.begin(), a.end(), RENDER_ERROR), 0);
}

TEST(LocalAdNetworkTest, TheSdkEntryPointsFollowTheNetwork) {
    {
        // The inner scope ends the network's life before the checks below.
        AdTestScene t;
        EXPECT_EQ(adsdk::AdSdk::Network(), t.net.get());
        EXPECT_TRUE(adsdk::AdSdk::CurrentActivity());
        EXPECT_EQ(adsdk::AdSdk::GetExpressAdManager(), &t.net->ExpressManager());
    }
    // The network clears itself from the SDK when it goes.
    EXPECT_EQ(adsdk::AdSdk::Network(), nullptr);
    // Without a network the entry points answer with null or an empty value, so callers have to
    // check what they get.
    EXPECT_EQ(adsdk::AdSdk::CreateAdNative(nullptr), nullptr);
    EXPECT_EQ(adsdk::AdSdk::GetExpressAdManager(), nullptr);
    EXPECT_FALSE(adsdk::AdSdk::CurrentActivity());
}

}  // namespace
}  // namespace bt
