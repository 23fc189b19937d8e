// The ad controller over the real local ad network, HTTP client and report
// server on loopback: loading, showing, the ad window's questions and their
// replies, the forced video, retries, and rewards that come too late.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdTestSupport.h"
#include "ads/AdsComponents.h"
#include "ads/ServicesConfig.h"
#include "core/ScoreManager.h"
#include "host/ads/AdSdk.h"
#include "host/ads/LocalAdNetwork.h"
#include "host/http/HttpClient.h"
#include "host/http/ReportServer.h"
#include "host/ui/Text.h"
#include "host/ui/UiTestScene.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"

namespace bt {
namespace {

using adsdk::AdKind;

// A report server on a free port that keeps its log lines.
struct Server {
    std::mutex mutex;
    std::vector<std::string> lines;
    ReportServer server;
    explicit Server(ReportServerOptions o)
        : server(o, [this](const std::string& line) {
              std::lock_guard lock(mutex);
              lines.push_back(line);
          }) {}
    size_t Count(const std::string& part) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

class AdFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartAdsAsTheGameDoes();
        config.http.connectTimeoutSeconds = 0.5;
        config.http.totalTimeoutSeconds = 1.0;
        config.adNetwork.videoSeconds = 2.0f;
        config.adNetwork.closeAfterSeconds = 0.5f;
    }
    void TearDown() override {
        if (manager) s.GetScene().DestroyImmediate(manager->Owner());
        StopNetwork();
        HttpClient::SetCurrent(nullptr);
        http.reset();
        AdManager::configuredPackageType = -1;
        AdManager::bgurl.clear();
        AdManager::timeurl.clear();
    }

    // The services as the program starts them, with `replies` served by a
    // report server (none: no server configured).
    void Start(std::optional<ReportServerOptions> replies) {
        if (replies) {
            server = std::make_unique<Server>(*replies);
            ASSERT_EQ(server->server.Start(), "");
            ASSERT_EQ(config.SetReportServer("127.0.0.1:" + std::to_string(server->server.Port()), "test"),
                      "");
        }
        AdManager::Configure(config);
        http = std::make_unique<HttpClient>(*s.e, config.http);
        HttpClient::SetCurrent(http.get());
        StartNetwork(config.adNetwork);
    }
    void StartNetwork(adsdk::LocalAdNetworkOptions o) {
        o.seed = 7;
        net = std::make_unique<adsdk::LocalAdNetwork>(*s.e, o);
        s.e->AddSystem(net.get(), SystemSlot::SERVICES);
        adsdk::AdSdk::SetNetwork(net.get());
    }
    void StopNetwork() {
        if (!net) return;
        s.e->RemoveSystem(net.get());
        adsdk::AdSdk::SetNetwork(nullptr);
        net.reset();
    }
    AdManager* MakeAds(float timer = 15.0f) {
        SceneObject* o = s.GetScene().CreateObject("AdManager");
        o->SetActive(false);
        manager = o->AddComponent<AdManager>();
        manager->timer = timer;
        o->SetActive(true);
        return manager.Get();
    }
    GameControl* MakeProgress(int32_t coins) { return test::MakeProgress(s.GetScene(), coins); }
    // Frames until `done`; each frame also lets a millisecond of wall time
    // pass, for the replies of the report server on its threads.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            s.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool AllLoaded() const { return AdManager::isLoaded && AdManager::isLoadedCp && AdManager::isLoadedBan; }

    test::UiTestScene s;
    ServicesConfig config;
    std::unique_ptr<Server> server;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<adsdk::LocalAdNetwork> net;
    Handle<AdManager> manager;
};

TEST_F(AdFlowTest, OneAdOfEachKindIsKeptLoadedForTheSlotsTheControllerDescribes) {
    Start(std::nullopt);
    MakeAds();
    ASSERT_TRUE(RunUntil([&] { return AllLoaded(); }));
    EXPECT_FALSE(AdManager::isLoading || AdManager::isLoadingCp || AdManager::isLoadingBan);

    const adsdk::AdSlot* video = net->LastSlot(AdKind::REWARDED);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codeId, config.videoId);
    EXPECT_TRUE(video->supportDeepLink);
    EXPECT_EQ(video->imageWidth, 1080);
    EXPECT_EQ(video->imageHeight, 1920);
    EXPECT_EQ(video->rewardName, "金币");
    EXPECT_EQ(video->rewardAmount, 50);
    EXPECT_EQ(video->mediaExtra, "media_extra");
    EXPECT_EQ(video->orientation, adsdk::Orientation::HORIZONTAL);
    ASSERT_GT(video->userId.size(), 9u);
    EXPECT_EQ(video->userId.substr(0, 9), config.userIdPrefix);
    const int suffix = std::stoi(video->userId.substr(9));
    EXPECT_GE(suffix, 1);
    EXPECT_LE(suffix, 9999);

    const adsdk::AdSlot* inter = net->LastSlot(AdKind::INTERSTITIAL);
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(inter->codeId, config.chaPingId);
    EXPECT_FLOAT_EQ(inter->expressWidth, 240.0f);
    EXPECT_FLOAT_EQ(inter->expressHeight, 160.0f);
    EXPECT_EQ(inter->adCount, 1);
    const adsdk::AdSlot* banner = net->LastSlot(AdKind::BANNER);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->codeId, config.bannerId);
    EXPECT_FLOAT_EQ(banner->expressWidth, 450.0f);
    EXPECT_FLOAT_EQ(banner->expressHeight, 45.0f);
    EXPECT_EQ(banner->orientation, adsdk::Orientation::HORIZONTAL);

    // Showing an ad starts loading the next one of its kind.
    manager->ShowNormalAd();
    EXPECT_TRUE(net->InterstitialShowing() || !AdManager::isLoadedCp);
    ASSERT_TRUE(RunUntil([&] { return net->InterstitialShowing(); }, 10));
    s.Frame();
    EXPECT_TRUE(AdManager::isLoadingCp);
}

// The double-score button asks before any video has loaded: the video plays
// the moment it arrives, once. Its late "cached" report must not mark it
// ready again, or the next press would ask a used video to play and nothing
// would happen; the next press waits for a fresh video instead.
TEST_F(AdFlowTest, AVideoAskedForEarlyPlaysOnArrivalAndTheNextPressGetsAFreshOne) {
    Start(std::nullopt);
    GameControl* progress = MakeProgress(100);
    AdManager* ads = MakeAds();
    ads->rewardType = REWARD_TYPE::COINS;
    ads->coinsToAdd = 50;
    ads->WatchRewardedVideoAd();
    EXPECT_TRUE(AdManager::isClicked);
    ASSERT_TRUE(RunUntil([&] { return net->VideoShowing(); }));
    EXPECT_FALSE(AdManager::isClicked);
    s.Frame(3);  // the cached report of the video on screen arrives; the next loads for 1.5 s
    EXPECT_FALSE(AdManager::isLoaded) << "the video on screen counts as ready again";
    ASSERT_TRUE(RunUntil([&] { return progress->Coins == 150; }));
    ASSERT_TRUE(RunUntil([&] { return !net->VideoShowing(); }));

    ads->coinsToAdd = 50;
    ads->WatchRewardedVideoAd();
    ASSERT_TRUE(RunUntil([&] { return progress->Coins == 200; }));
    EXPECT_EQ(net->Shown(AdKind::REWARDED), 2u);
    EXPECT_EQ(AdManager::rewardsGranted, 2u);
}

TEST_F(AdFlowTest, WithAdsSwitchedOffNothingLoadsButTheBannerQuestionStillGoesOut) {
    config.PackageType = 0;
    ReportServerOptions replies;
    replies.switchReply = "1";
    Start(replies);
    AdManager* ads = MakeAds(0.1f);
    EXPECT_EQ(ads->PackageType, 0);  // the services' mode overrides the scene's
    s.Frame(120);
    EXPECT_EQ(net->LastSlot(AdKind::REWARDED), nullptr);
    EXPECT_EQ(net->LastSlot(AdKind::BANNER), nullptr);
    EXPECT_FALSE(ads->OkOpen);
    ads->WatchRewardedVideoAd();
    EXPECT_FALSE(AdManager::isClicked);
    ads->ShowBannerBtAd();
    ASSERT_TRUE(RunUntil([&] { return server->Count("[banner]") == 1; }, 600));
    s.Frame(30);
    EXPECT_FALSE(net->BannerShowing());
    EXPECT_FALSE(AdManager::isClickedBanner);
}

// Only an exact "1" forces the video; it replaces a pending double-score
// reward with 2000 coins, shows the banner and plays the video to its reward.
TEST_F(AdFlowTest, OnlyAnExactOneFromTheSwitchForcesTheVideo) {
    const struct {
        const char* reply;
        bool forced;
    } cases[] = {{"1", true}, {"1 ", false}, {"01", false}, {"0", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("reply '") + c.reply + "'");
        TearDown();
        SetUp();
        ReportServerOptions replies;
        replies.switchReply = c.reply;
        replies.bannerReply = "0";
        Start(replies);
        GameControl* progress = MakeProgress(0);
        const int32_t coins = progress->Coins;  // the save of an earlier case may hold some
        AdManager* ads = MakeAds();
        ASSERT_TRUE(RunUntil([&] { return AllLoaded(); }));
        ads->rewardType = REWARD_TYPE::DOUBLESCORE;
        ads->coinsToAdd = 40;
        ads->OkOpen = true;  // the countdown has run out
        ads->ShowBannerVideoBtAd();
        EXPECT_FALSE(ads->OkOpen);
        ASSERT_TRUE(
            RunUntil([&] { return server->Count("qovrit.php ->") == 1 && http->InFlight() == 0; }, 2000));
        s.Frame(2);
        if (c.forced) {
            EXPECT_EQ(ads->rewardType, REWARD_TYPE::COINS);
            EXPECT_TRUE(net->BannerShowing());
            ASSERT_TRUE(RunUntil([&] { return progress->Coins == coins + 2000; }));
            EXPECT_EQ(ads->coinsToAdd, 0);
            s.e->Analytics().Flush();
            std::ifstream in(s.e->Analytics().FilePath());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("\"name\":\"BoughtCoins\""), std::string::npos) << text;
        } else {
            s.Frame(60 * 3);
            EXPECT_EQ(ads->rewardType, REWARD_TYPE::DOUBLESCORE);
            EXPECT_EQ(ads->coinsToAdd, 40);
            EXPECT_EQ(net->Shown(AdKind::REWARDED), 0u);
            EXPECT_FALSE(net->BannerShowing());
            EXPECT_EQ(progress->Coins, coins);
        }
    }
}

// The countdown's next length: the timer address's number, else 20 s.
TEST_F(AdFlowTest, TheTimerReplySetsTheNextCountdown) {
    const struct {
        const char* name;
        std::optional<const char*> reply;  // none: no server listens
        float timer;
    } cases[] = {{"300", "300", 300.0f},
                 {"2.5", "2.5", 2.5f},
                 {"abc", "abc", 20.0f},
                 {"' 300'", " 300", 20.0f},
                 {"no server", std::nullopt, 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.reply) {
            ReportServerOptions replies;
            replies.timerReply = *c.reply;
            Start(replies);
        } else {
            // Configured, but nothing listens there: the request fails.
            Server closed{ReportServerOptions{}};
            ASSERT_EQ(closed.server.Start(), "");
            const int port = closed.server.Port();
            closed.server.Stop();
            ASSERT_EQ(config.SetReportServer("127.0.0.1:" + std::to_string(port), "test"), "");
            Start(std::nullopt);
        }
        AdManager* ads = MakeAds(0.05f);
        ASSERT_TRUE(RunUntil([&] { return ads->OkOpen; }, 60));
        ASSERT_TRUE(RunUntil([&] { return ads->timer > 0.5f; }, 300));
        EXPECT_FLOAT_EQ(ads->timer, c.timer);
        EXPECT_TRUE(ads->OkOpen);  // waits for a trigger point
    }
}

// Mended: a failed video load, or a template load that fills nothing, is
// tried again after 1, 2, 4 ... up to 60 s, and the delay starts over once a
// load succeeds. (A template load error is tried again on the next frame.)
TEST_F(AdFlowTest, AFailedOrEmptyLoadIsTriedAgainAfterAGrowingDelay) {
    config.adNetwork.loadFailureRate = 1.0f;
    config.adNetwork.rewardedLoadSeconds = 0.5f;
    config.adNetwork.interstitialLoadSeconds = 0.5f;
    config.adNetwork.bannerLoadSeconds = 0.5f;
    Start(std::nullopt);
    AdManager* ads = MakeAds();
    // Failure times, from the delay doubling at each one.
    auto failureTimes = [&](double (AdManager::*delay)() const, int frames) {
        std::vector<double> times;
        double last = (ads->*delay)();
        for (int frame = 0; frame < frames; ++frame) {
            s.Frame();
            if ((ads->*delay)() != last) {
                times.push_back(s.e->Time().RealTime());
                last = (ads->*delay)();
            }
        }
        return times;
    };
    const std::vector<double> failures = failureTimes(&AdManager::VideoRetryDelay, 60 * 200);
    // The delay stops changing once it reaches 60 s, after the sixth failure.
    ASSERT_EQ(failures.size(), 6u);
    // A load takes 0.5 s after the retry falls due: the gaps are delay + 0.5.
    const double expected[] = {1.5, 2.5, 4.5, 8.5, 16.5};
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(failures[i + 1] - failures[i], expected[i], 0.05) << i;
    EXPECT_DOUBLE_EQ(ads->VideoRetryDelay(), AdManager::MAX_RETRY_SECONDS);
    EXPECT_TRUE(AdManager::isLoading);
    EXPECT_DOUBLE_EQ(ads->BannerRetryDelay(), AdManager::FIRST_RETRY_SECONDS);
    EXPECT_FALSE(AdManager::isLoadedBan);

    // Loads now succeed, but templates come back empty: the waiting video
    // load goes out when due and its delay starts over; the banner's grows.
    net->SetRates(0.0f, 1.0f, 0.0f);
    const std::vector<double> empty = failureTimes(&AdManager::BannerRetryDelay, 60 * 70);
    EXPECT_TRUE(AdManager::isLoaded);
    EXPECT_DOUBLE_EQ(ads->VideoRetryDelay(), AdManager::FIRST_RETRY_SECONDS);
    ASSERT_GE(empty.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(empty[i + 1] - empty[i], expected[i], 0.05) << i;
    EXPECT_FALSE(AdManager::isLoadedBan);

    net->SetRates(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 60 * 70 && !AdManager::isLoadedBan; ++i) s.Frame();
    EXPECT_TRUE(AdManager::isLoadedBan && AdManager::isLoadedCp);
    EXPECT_DOUBLE_EQ(ads->BannerRetryDelay(), AdManager::FIRST_RETRY_SECONDS);
}

// The double-score video ends after its level is gone (the player left for
// the menu while it played): the reward finds no score and changes nothing.
TEST_F(AdFlowTest, ARewardArrivingAfterItsLevelIsGoneChangesNothing) {
    Start(std::nullopt);
    GameControl* progress = MakeProgress(70);
    auto* text = s.GetScene().CreateObject("Label")->AddComponent<Text>();
    auto* score = s.GetScene().CreateObject("Score")->AddComponent<ScoreManager>();
    score->m_scoreText = text;
    s.Frame();
    score->AddScore(30);
    AdManager* ads = MakeAds();
    ASSERT_TRUE(RunUntil([&] { return AdManager::isLoaded; }));
    ads->rewardType = REWARD_TYPE::DOUBLESCORE;
    ads->coinsToAdd = 30;
    ads->WatchRewardedVideoAd();
    ASSERT_TRUE(net->VideoShowing() || RunUntil([&] { return net->VideoShowing(); }, 5));
    s.GetScene().DestroyImmediate(score->Owner());
    ASSERT_TRUE(RunUntil([&] { return net->RewardsVerified() == 1; }));
    s.Frame(60);
    EXPECT_EQ(AdManager::rewardsGranted, 0u);
    EXPECT_EQ(progress->Coins, 70);
}

}  // namespace
}  // namespace bt
