// The ad controller without an ad network: its singleton, flags, ad window
// and the rewards it grants.

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdTestSupport.h"
#include "ads/AdsComponents.h"
#include "core/ScoreManager.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/ui/Text.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"

namespace bt {
namespace {

// Drives the ad controller directly, with no network: ad requests only raise flags, and rewards
// are granted by calling RewardPlayerAfterWatchingAd. The two fake components record what the
// controller tells the win screen and the menu, which it reaches through Published, so a test that
// publishes one must clear it again. The fixture resets the shared statics before each test, then
// builds the controller, the coin store and the score on one test engine whose frames move game
// time on.
class FakeWinScreen : public Component, public IDoubleScoreScreen {
public:
    std::vector<std::pair<int32_t, int32_t>> added;
    int hidden = 0;
    void AddScore(int32_t finalScore, int32_t currentOnDisplay) override {
        added.emplace_back(finalScore, currentOnDisplay);
    }
    void HideDoubleScoreButton() override { ++hidden; }
};

// Besides the arguments, it notes how many coins the store held during the call, which shows
// whether the label was told before or after the coins were added.
class FakeMenu : public Component, public IMenuCoinsLabel {
public:
    std::vector<std::pair<int32_t, bool>> calls;
    // Stays -1 until the label is called, and is -1 again if no progress store exists at that
    // moment.
    int32_t coinsAtCall = -1;
    void SetCoinsText(int32_t amount, bool take) override {
        calls.emplace_back(amount, take);
        coinsAtCall = GameControl::Instance ? GameControl::Instance->Coins : -1;
    }
};

class AdManagerTest : public ::testing::Test {
protected:
    void SetUp() override { test::StartAdsAsTheGameDoes(); }

    AdManager* MakeAds(int32_t packageType = 1, float timer = 15.0f) {
        SceneObject* o = e.GetScene().CreateObject("AdManager");
        // The object stays inactive until its fields are set, because activation creates the
        // component and would otherwise run with the default mode and countdown.
        o->SetActive(false);
        auto* ads = o->AddComponent<AdManager>();
        ads->PackageType = packageType;
        ads->timer = timer;
        o->SetActive(true);
        return ads;
    }
    GameControl* MakeProgress(int32_t coins) { return test::MakeProgress(e.GetScene(), coins); }
    // Gives a score of exactly the requested value. The frame has to come before AddScore, or the
    // reset on the first frame would wipe the points.
    ScoreManager* MakeScore(int32_t score) {
        auto* text = e.GetScene().CreateObject("Label")->AddComponent<Text>();
        auto* s = e.GetScene().CreateObject("Score")->AddComponent<ScoreManager>();
        s->m_scoreText = text;
        e.Frames(1);  // the first frame resets the score
        s->AddScore(score);
        return s;
    }

    test::TestEngine e;
};

TEST_F(AdManagerTest, TheFirstControllerSurvivesAndALaterCopyRemovesItself) {
    AdManager* first = MakeAds();
    EXPECT_EQ(AdManager::manager.Get(), first);
    EXPECT_TRUE(first->Owner()->Persistent());
    EXPECT_EQ(Published<IAdBanners>::Get(), static_cast<IAdBanners*>(first));

    SceneObject* copy = e.GetScene().CreateObject("AdManager");
    copy->SetActive(false);
    // Held by handle, not by raw pointer: activation destroys the copy, and only a handle can then
    // be tested without touching freed memory.
    Handle<AdManager> second = copy->AddComponent<AdManager>();
    // A mode unlike the first controller's 1, so that the published mode read below tells which of
    // the two is answering.
    second->PackageType = 2;
    copy->SetActive(true);
    EXPECT_FALSE(second);  // its object destroyed itself on creation
    EXPECT_EQ(AdManager::manager.Get(), first);
    EXPECT_EQ(Published<IAdBanners>::Get()->AdPackageType(), 1);

    // Destroying the surviving controller must also withdraw its static handle and its published
    // interface, or later callers would reach a dead object.
    e.GetScene().DestroyImmediate(first->Owner());
    EXPECT_FALSE(AdManager::manager);
    EXPECT_EQ(Published<IAdBanners>::Get(), nullptr);
}

// Instantiates the template as it is, with no field set by the test, so the mode of 1 comes from
// the template or the component's own default.
TEST_F(AdManagerTest, TheShippedTemplateBuildsAControllerWithAdsOn) {
    ASSERT_EQ(e->Templates().LoadDirectory(BT_SOURCE_DIR "/data/templates"), "");
    const Template* t = e->Templates().Find("AdManager");
    ASSERT_NE(t, nullptr);
    SceneObject* o = e.GetScene().Instantiate(*t);
    ASSERT_NE(o, nullptr);
    auto* ads = o->GetComponent<AdManager>();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->PackageType, 1);
    EXPECT_EQ(AdManager::manager.Get(), ads);
}

TEST_F(AdManagerTest, RequestsStayPendingUnlessAdsAreSwitchedOff) {
    struct Case {
        int32_t packageType;
        bool pending;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.packageType);
        // The statics outlive each case. Without this, the flags left true by mode 1 would let
        // mode 2 pass even if its requests set nothing.
        AdManager::manager.Reset();
        AdManager::isClicked = AdManager::isClickedBanner = false;
        AdManager* ads = MakeAds(c.packageType);
        ads->WatchRewardedVideoAd();
        ads->ShowBannerAd();
        ads->ShowBannerBtAd();
        ads->ShowNormalAd();
        EXPECT_EQ(AdManager::isClicked, c.pending);
        EXPECT_EQ(AdManager::isClickedBanner, c.pending);
        // False in every mode: a pending request is only remembered, and no video has been loaded.
        EXPECT_FALSE(ads->isRewardedVideoAdReady());
        // Removed before the next case, since a second controller destroys itself while a first
        // one lives.
        e.GetScene().DestroyImmediate(ads->Owner());
    }
}

TEST_F(AdManagerTest, TheAdWindowOpensOnGameTimeAndATriggerPointClosesIt) {
    AdManager* ads = MakeAds(1, 0.5f);
    e.Frames(20);  // 1/3 s
    EXPECT_FALSE(ads->OkOpen);
    // 40 frames at 60 per second make 2/3 s, past the 0.5 s countdown.
    e.Frames(20);
    ASSERT_TRUE(ads->OkOpen);
    // No report server answers: the next countdown is the unanswered length.
    EXPECT_FLOAT_EQ(ads->timer, 20.0f);
    // Two more seconds with the window open. A countdown still running would read 18 here, not 20.
    e.Frames(120);
    EXPECT_TRUE(ads->OkOpen);  // waits for a trigger point
    EXPECT_FLOAT_EQ(ads->timer, 20.0f);

    ads->ShowBannerVideoBtAd();
    EXPECT_FALSE(ads->OkOpen);
    e->Time().SetTimeScale(GameTime::PAUSED_SCALE);
    e.Frames(60);
    EXPECT_NEAR(ads->timer, 20.0f, 1e-3f);  // a pause holds the countdown
    e->Time().SetTimeScale(1.0f);
    // One second of running time takes 20 down to 19; the tolerance of 0.05 allows about three
    // frames.
    e.Frames(60);
    EXPECT_NEAR(ads->timer, 19.0f, 0.05f);
    EXPECT_FALSE(ads->OkOpen);
}

TEST_F(AdManagerTest, WithAdsSwitchedOffTheWindowNeverOpens) {
    AdManager* ads = MakeAds(0, 0.1f);
    e.Frames(60);
    EXPECT_FALSE(ads->OkOpen);
    // Still the starting value after a full second, ten times the countdown's length: with ads off
    // the countdown does not run at all.
    EXPECT_FLOAT_EQ(ads->timer, 0.1f);
}

TEST_F(AdManagerTest, ACoinsRewardCountsTheMenuLabelUpThenAddsAndSaves) {
    // 500 coins plus the reward of 2000 must give 2500, saved at once, with the amount then
    // cleared to 0.
    GameControl* progress = MakeProgress(500);
    auto* menu = e.GetScene().CreateObject("Menu")->AddComponent<FakeMenu>();
    Published<IMenuCoinsLabel>::Set(menu);
    AdManager* ads = MakeAds();
    ads->rewardType = REWARD_TYPE::COINS;
    ads->coinsToAdd = 2000;
    ads->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(progress->Coins, 2500);
    EXPECT_TRUE(progress->LastSaveSucceeded());
    EXPECT_EQ(ads->coinsToAdd, 0);
    ASSERT_EQ(menu->calls.size(), 1u);
    // The label receives the amount gained, 2000, and not the new total of 2500.
    EXPECT_EQ(menu->calls[0], std::make_pair(2000, false));
    EXPECT_EQ(menu->coinsAtCall, 500);  // the label starts from the old coins
    Published<IMenuCoinsLabel>::Clear(menu);

    // In a level there is no menu: the coins still arrive, and saturate.
    progress->Coins = std::numeric_limits<int32_t>::max() - 10;
    // Has to be set again, because the first reward cleared it. With only 10 coins of room left,
    // adding 2000 must stop at the largest int32_t, not wrap round to a negative balance.
    ads->coinsToAdd = 2000;
    ads->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(progress->Coins, std::numeric_limits<int32_t>::max());
    // Still the one call from before, as the label was withdrawn.
    EXPECT_EQ(menu->calls.size(), 1u);
}

TEST_F(AdManagerTest, ADoubledScoreIsGrantedOnceAndTheWinScreenCountsUp) {
    ScoreManager* score = MakeScore(40);
    auto* screen = e.GetScene().CreateObject("WinScreen")->AddComponent<FakeWinScreen>();
    Published<IDoubleScoreScreen>::Set(screen);
    AdManager* ads = MakeAds();
    ads->rewardType = REWARD_TYPE::DOUBLESCORE;
    ads->coinsToAdd = 40;

    ads->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(score->GetScore(), 80);
    EXPECT_TRUE(score->m_WasScoreDoubled);
    ASSERT_EQ(screen->added.size(), 1u);
    // The final score comes first and the score on display second: 40 + 40 = 80, counted up from
    // 40.
    EXPECT_EQ(screen->added[0], std::make_pair(80, 40));
    EXPECT_EQ(screen->hidden, 1);
    // Unlike a coins reward, this one keeps its amount. The second call below therefore still has
    // 40 to add, and a score of 80 instead of 120 shows that the repeat itself is refused.
    EXPECT_EQ(ads->coinsToAdd, 40);

    ads->RewardPlayerAfterWatchingAd();  // a second reward in the same level
    EXPECT_EQ(score->GetScore(), 80);
    EXPECT_EQ(screen->added.size(), 1u);
    EXPECT_EQ(screen->hidden, 1);
    Published<IDoubleScoreScreen>::Clear(screen);
}

// A negative score doubles as well: -15 + -15 = -30. The store's unchanged 100 coins show that the
// reward type picks a single destination.
TEST_F(AdManagerTest, ADoubledScoreNeedsNoWinScreenAndNoCoinsAreGiven) {
    GameControl* progress = MakeProgress(100);
    ScoreManager* score = MakeScore(-15);
    AdManager* ads = MakeAds();
    ads->rewardType = REWARD_TYPE::DOUBLESCORE;
    ads->coinsToAdd = -15;
    ads->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(score->GetScore(), -30);
    EXPECT_EQ(progress->Coins, 100);
}

}  // namespace
}  // namespace bt
