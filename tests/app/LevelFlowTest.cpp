// A level from its first frame to its end screen, headless, driven through
// the screens' buttons the way a player presses them: a level lost,
// continued for points and lost again; a level won, doubled and left; the
// pause resumed and quit. What the save, the coins, the best score and the
// analytics file hold afterwards.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdManager.h"
#include "ads/ServicesConfig.h"
#include "app/LevelRun.h"
#include "core/GameManager.h"
#include "core/ScoreManager.h"
#include "host/Scene.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Text.h"
#include "player/PlayerHealth.h"
#include "progress/GameControl.h"

namespace bt {
namespace {

using test::LevelRun;

// About one minute of play at 60 frames a second: every wait below is far shorter.
constexpr uint64_t LIMIT = 3600;

class LevelFlowTest : public ::testing::Test {
protected:
    void Start(int32_t storedBest = 0, const std::optional<ServicesConfig>& services = std::nullopt) {
        run = std::make_unique<LevelRun>(3, false, "Downtown 1", services);
        ASSERT_EQ(run->error, "");
        GameControl* gc = GameControl::Instance.Get();
        ASSERT_NE(gc, nullptr);
        // Read by the level on its first frame.
        gc->GetWorldState(gc->activeWorld)->scores[static_cast<size_t>(gc->activeLevel - 1)] = storedBest;
        coinsBefore = gc->Coins;
        run->Play(2);
        ASSERT_NE(GameManager::Instance.Get(), nullptr);
    }
    GameManager& Level() { return *GameManager::Instance.Get(); }
    GameControl& Progress() { return *GameControl::Instance.Get(); }
    int32_t Best() {
        GameControl& gc = Progress();
        return gc.GetWorldState(gc.activeWorld)->scores[static_cast<size_t>(gc.activeLevel - 1)];
    }
    PlayerHealth& Player() {
        SceneObject* p = run->engine->GetScene().FindWithTag("Player");
        return *p->GetComponent<PlayerHealth>();
    }
    void Kill() { Player().TakeDamage(1e6f, nullptr); }
    // Waits until the named button is on screen, then presses it.
    bool Press(const std::string& name) {
        auto shown = [&] { return run->systems->ui.ScreenCenterOf(name).has_value(); };
        if (!run->PlayUntil(shown, LIMIT)) return false;
        run->Play(15);  // the panel's play-in: a panel takes presses once it is in
        run->systems->synthetic.Next().Press(name);
        run->Play(1);
        return run->systems->synthetic.Unresolved().empty();
    }
    bool Shows(const Handle<SceneObject>& screen) { return screen && screen->ActiveInHierarchy(); }
    bool WaitFor(const std::function<bool()>& done) { return run->PlayUntil(done, LIMIT); }
    std::string Label(const char* path) {
        SceneObject* o = run->engine->GetScene().FindByPath(path);
        Text* t = o != nullptr ? o->GetComponent<Text>() : nullptr;
        return t != nullptr ? t->text : "<no label " + std::string(path) + ">";
    }
    // The analytics file's events, in order, as name and parameters.
    std::vector<nlohmann::ordered_json> Events() {
        run->engine->Analytics().Flush();
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(run->dir.Path() / "data" / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const auto& e : Events()) names.push_back(e["name"].get<std::string>());
        return names;
    }

    std::unique_ptr<LevelRun> run;
    int32_t coinsBefore = 0;
};

TEST_F(LevelFlowTest, LostContinuedForPointsLostAgainAndLeft) {
    Start();
    ScoreManager::Instance->AddScore(450);
    Kill();
    ASSERT_TRUE(WaitFor([&] { return Shows(Level().loseScreen); }));
    EXPECT_TRUE(Level().m_IsGameOver);
    EXPECT_FALSE(Level().m_topCanvas->ActiveSelf());  // the HUD gives way to the screen
    EXPECT_EQ(Label("Screens/LoseScreen/Panel/Score"), "450");

    // Continue: the popup names the price, the confirm pays it from the score.
    ASSERT_TRUE(Press("ContinueButton"));
    EXPECT_NE(Label("Screens/LoseScreen/Panel/ContinuePopup/Box/Price").find("200"), std::string::npos);
    ASSERT_TRUE(Press("ConfirmButton"));
    EXPECT_EQ(ScoreManager::Instance->GetScore(), 250);
    EXPECT_EQ(Progress().Coins, coinsBefore);  // coins are never spent to continue
    ASSERT_TRUE(WaitFor([&] { return !Shows(Level().loseScreen) && Player().Health() > 0.0f; }));
    EXPECT_FALSE(Level().m_IsGameOver);
    EXPECT_TRUE(Level().m_topCanvas->ActiveSelf());
    EXPECT_EQ(Level().Continues(), 1);
    EXPECT_FLOAT_EQ(run->engine->Time().TimeScale(), 1.0f);

    // Lost again with 250 points: the continue stays offered (score + coins
    // pay for it), and leaving pays the score into the coins.
    Kill();
    ASSERT_TRUE(WaitFor([&] { return Shows(Level().loseScreen); }));
    EXPECT_EQ(Label("Screens/LoseScreen/Panel/Score"), "250");
    ASSERT_TRUE(Press("MenuButton"));
    ASSERT_TRUE(WaitFor([&] { return run->engine->GetScene().Name() == "Start"; }));
    EXPECT_EQ(Progress().Coins, coinsBefore + 250);
    EXPECT_EQ(Best(), 0);  // a level lost stores no score

    // The save on disk says the same.
    GameControl::Instance->Load();
    EXPECT_EQ(Progress().Coins, coinsBefore + 250);

    const std::vector<std::string> names = EventNames();
    const std::vector<std::string> want = {"LevelStarted", "GameOver", "BoughtContinueGame", "GameOver"};
    EXPECT_EQ(names, want);
    const auto events = Events();
    ASSERT_EQ(events.size(), want.size());
    // The parameters in their order: level, score (under "timeMoves"), wave.
    std::vector<std::string> keys;
    for (const auto& [k, v] : events[1]["parameters"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"levelNumber", "timeMoves", "waveNumber"}));
    EXPECT_EQ(events[1]["parameters"]["levelNumber"], 1);
    EXPECT_EQ(events[1]["parameters"]["timeMoves"], 450);
    EXPECT_EQ(events[3]["parameters"]["timeMoves"], 250);
}

TEST_F(LevelFlowTest, AContinueThatTheScoreCannotPayDoesNothing) {
    Start();
    ScoreManager::Instance->AddScore(30);
    Progress().Coins = 500;  // score and coins together could pay: the button stays
    Kill();
    ASSERT_TRUE(WaitFor([&] { return Shows(Level().loseScreen); }));
    ASSERT_TRUE(Press("ContinueButton"));
    ASSERT_TRUE(Press("ConfirmButton"));
    run->Play(120);
    EXPECT_TRUE(Shows(Level().loseScreen));
    EXPECT_TRUE(Level().m_IsGameOver);
    EXPECT_EQ(ScoreManager::Instance->GetScore(), 30);
    EXPECT_EQ(Progress().Coins, 500);
    EXPECT_EQ(Level().Continues(), 0);
}

TEST_F(LevelFlowTest, AReplayedLevelEndsOnTheWinScreenDoublesAndStoresHalf) {
    Start(100);
    EXPECT_TRUE(Level().m_HasWon);
    ScoreManager::Instance->AddScore(300);
    Kill();
    ASSERT_TRUE(WaitFor([&] { return Shows(Level().winScreen); }));
    EXPECT_FALSE(Level().m_IsGameOver);  // the win sequence does not end the game
    ASSERT_TRUE(WaitFor([&] { return Label("Screens/WinScreen/Panel/Score") == "300"; }));

    // The double-score button asks for an ad; with none to show it waits.
    ASSERT_TRUE(Press("DoubleScoreButton"));
    EXPECT_TRUE(AdManager::isClicked);
    EXPECT_EQ(ScoreManager::Instance->GetScore(), 300);
    // The ad network grants the reward: the label climbs to the doubled score.
    AdManager::manager->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(ScoreManager::Instance->GetScore(), 600);
    ASSERT_TRUE(WaitFor([&] { return Label("Screens/WinScreen/Panel/Score") == "600"; }));
    EXPECT_FALSE(run->engine->GetScene().FindByPath("Screens/WinScreen/Panel/DoubleScoreButton")->ActiveSelf());

    ASSERT_TRUE(Press("MenuButton"));
    ASSERT_TRUE(WaitFor([&] { return run->engine->GetScene().Name() == "Start"; }));
    EXPECT_EQ(Best(), 300);                       // half the doubled score
    EXPECT_EQ(Progress().Coins, coinsBefore + 600);  // the doubled score in full

    const std::vector<std::string> want = {"LevelStarted", "LevelCompleted", "Can double points",
                                           "Has doubled points"};
    EXPECT_EQ(EventNames(), want);
}

// With the ad network of a real run, the double-score button plays a video:
// watched to its end, its reward doubles the score; skipped, the score and
// the button stay.
TEST_F(LevelFlowTest, TheDoubleScoreButtonPlaysAVideoWhoseRewardDoubles) {
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "watched");
        ServicesConfig services;
        services.adNetwork.videoSeconds = 2.0f;
        run.reset();  // one engine at a time
        Start(100, services);
        ScoreManager::Instance->AddScore(300);
        Kill();
        ASSERT_TRUE(WaitFor([&] { return Shows(Level().winScreen); }));
        ASSERT_TRUE(WaitFor([&] { return Label("Screens/WinScreen/Panel/Score") == "300"; }));
        ASSERT_TRUE(Press("DoubleScoreButton"));
        adsdk::LocalAdNetwork& ads = run->services->Ads();
        ASSERT_TRUE(WaitFor([&] { return ads.VideoShowing(); }));
        SceneObject* button = run->engine->GetScene().FindByPath("Screens/WinScreen/Panel/DoubleScoreButton");
        if (skip) {
            ASSERT_TRUE(Press("AdSkipButton"));
            ASSERT_TRUE(WaitFor([&] { return !ads.VideoShowing(); }));
            run->Play(60);
            EXPECT_EQ(ScoreManager::Instance->GetScore(), 300);
            EXPECT_TRUE(button->ActiveSelf());
        } else {
            ASSERT_TRUE(WaitFor([&] { return ScoreManager::Instance->GetScore() == 600; }));
            ASSERT_TRUE(WaitFor([&] { return Label("Screens/WinScreen/Panel/Score") == "600"; }));
            EXPECT_FALSE(button->ActiveSelf());
            ASSERT_TRUE(WaitFor([&] { return !ads.VideoShowing(); }));  // it closes itself
        }
        EXPECT_EQ(ads.Shown(adsdk::AdKind::REWARDED), 1u);
        EXPECT_EQ(AdManager::rewardsGranted, skip ? 0u : 1u);
    }
}

TEST_F(LevelFlowTest, ThePauseScreenResumesAndQuits) {
    Start();
    ScoreManager::Instance->AddScore(120);
    run->systems->synthetic.Next().KeyDown(Key::ESCAPE);
    run->Play(1);
    run->systems->synthetic.Next().KeyUp(Key::ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return Shows(Level().m_pauseScreen); }));
    EXPECT_LT(run->engine->Time().TimeScale(), 1e-5f);

    ASSERT_TRUE(Press("ResumeButton"));
    ASSERT_TRUE(WaitFor([&] { return run->engine->Time().TimeScale() == 1.0f; }));
    ASSERT_TRUE(WaitFor([&] { return !Shows(Level().m_pauseScreen); }));

    run->systems->synthetic.Next().KeyDown(Key::ESCAPE);
    run->Play(1);
    run->systems->synthetic.Next().KeyUp(Key::ESCAPE);
    ASSERT_TRUE(Press("QuitButton"));
    ASSERT_TRUE(WaitFor([&] { return run->engine->GetScene().Name() == "Start"; }));
    EXPECT_FLOAT_EQ(run->engine->Time().TimeScale(), 1.0f);
    EXPECT_EQ(Progress().Coins, coinsBefore + 120);  // leaving pays the score, won or not
    EXPECT_EQ(Best(), 0);
}

TEST_F(LevelFlowTest, TheUnlockShowsTheBannerThroughASlowMotionDipAndPlayGoesOn) {
    Start();
    Level().UnlockNextLevel();  // what the wave director calls at the unlocking wave
    const Handle<SceneObject>& banner = Level().m_nextLevelText;
    ASSERT_TRUE(Shows(banner));
    run->Play(30);
    EXPECT_TRUE(banner->GetComponent<PanelAnimator>()->Visible());
    EXPECT_LT(run->engine->Time().TimeScale(), 0.9f);
    ASSERT_TRUE(WaitFor([&] { return !Shows(banner); }));
    ASSERT_TRUE(WaitFor([&] { return run->engine->Time().TimeScale() == 1.0f; }));
    EXPECT_TRUE(Level().m_HasWon);
    EXPECT_FALSE(Level().m_IsGameOver);
    EXPECT_TRUE(Level().m_topCanvas->ActiveSelf());
}

}  // namespace
}  // namespace bt
