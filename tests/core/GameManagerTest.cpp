// The level controller: win and lose paths, scores and coins, the radio,
// burning scenery and the pause.

#include <gtest/gtest.h>

#include <limits>

#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "core/ScoreManager.h"
#include "core/TimeController.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"
#include "progress/SceneOpener.h"

namespace bt {
namespace {

class FakeWaves : public Component, public IWaveDirector {
public:
    int32_t wave = 4;
    float difficulty = 0.5f;
    bool maxWaveText = false;
    int32_t CurrentWave() const override { return wave; }
    float CurrentNormalDifficulty() const override { return difficulty; }
    // The same spot each time, with the identity rotation (glm takes w first), so anything placed
    // through this call doesn't depend on random draws.
    void GetRandomTransform(glm::vec3& p, glm::quat& r) override {
        p = glm::vec3(3, 0, 4);
        r = glm::quat(1, 0, 0, 0);
    }
    void SwitchMaxWaveText(bool on) override { maxWaveText = on; }

protected:
    // Published as the real director publishes itself.
    void OnCreate() override { Published<IWaveDirector>::Set(this); }
};

// Counts the calls made to an end screen. MakeLevel puts one on the win object and one on the lose
// object, so a test can tell which of the two was opened.
class Screen : public Component, public IGameOverScreen {
public:
    int inits = 0, closes = 0;
    void Initialize() override { ++inits; }
    void CloseScreen() override { ++closes; }
};

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        RegisterProgressComponents();
        // The Instance handles are static and outlast the engine of the previous test, so all of
        // them are emptied before the first component here is added.
        for (auto* h : {&GameManager::Instance}) h->Reset();
        EventManager::Instance.Reset();
        GameControl::Instance.Reset();
        ScoreManager::Instance.Reset();
        TimeController::Instance.Reset();
        ObjectPooler::Instance.Reset();
        e->Scenes().RegisterBuilder("Start", [](Scene&) { return std::string(); });
        e.GetScene().CreateObject("Bus")->AddComponent<EventManager>();
        gc = e.GetScene().CreateObject("GameControl")->AddComponent<GameControl>();
        // World and level count from 1 here, while the stored arrays count from 0: world 1, level
        // 2 is worldStates[0].scores[1].
        gc->activeWorld = 1;
        gc->activeLevel = 2;
        score = e.GetScene().CreateObject("Score")->AddComponent<ScoreManager>();
        auto* tc = e.GetScene().CreateObject("Time")->AddComponent<TimeController>();
        // Keeps the slow motion short; the waits of 60 and 120 frames in the tests have to cover
        // it.
        tc->m_slomoLength = 0.5f;
        e.GetScene().CreateObject("Pool")->AddComponent<ObjectPooler>();
        waves = e.GetScene().CreateObject("Waves")->AddComponent<FakeWaves>();
        radio = e->Templates().Add("Radio", nlohmann::json::parse(R"({"name": "Radio", "tag": "Radio"})"));
        fire = e->Templates().Add("Fire", nlohmann::json::parse(R"({"name": "Fire", "tag": "Fire"})"));
    }
    // Builds the level on an inactive object, so that the prefabs, screens and canvas are in place
    // before GameManager starts running. Activating it and running one frame completes the start.
    // Whatever decides the starting state, such as an earlier score in gc, must be set before this
    // call. Each call replaces gm, winScreen and loseScreen.
    GameManager* MakeLevel() {
        SceneObject* o = e.GetScene().CreateObject("Level");
        o->SetActive(false);
        o->AddComponent<SceneOpener>();
        gm = o->AddComponent<GameManager>();
        gm->m_radioPrefab = radio;
        gm->m_FireEffect = fire;
        SceneObject* win = e.GetScene().CreateObject("Win");
        win->SetActive(false);
        winScreen = win->AddComponent<Screen>();
        SceneObject* lose = e.GetScene().CreateObject("Lose");
        lose->SetActive(false);
        loseScreen = lose->AddComponent<Screen>();
        gm->winScreen = win;
        gm->loseScreen = lose;
        gm->m_topCanvas = e.GetScene().CreateObject("Top");
        o->SetActive(true);
        e.Frames(1);
        return gm;
    }
    // The float payload marks a real death and leaves m_isPlayerDead true; the same event without
    // a payload ends play but leaves it false. Needs MakeLevel first, since gm is the sender.
    void KillPlayer() { EventManager::Instance->PostNotification(EVENT_TYPE::PLAYER_DEAD, gm, EventParam(0.0f)); }
    // Matches by tag, not by object name; the radio template uses the same text for both.
    int Count(const char* name) {
        std::vector<SceneObject*> all;
        e.GetScene().FindObjectsWithTag(name, all);
        return static_cast<int>(all.size());
    }
    // Owns the scene and the templates, so the raw pointers below are good only as long as it
    // lives.
    test::TestEngine e;
    GameControl* gc = nullptr;
    ScoreManager* score = nullptr;
    FakeWaves* waves = nullptr;
    GameManager* gm = nullptr;
    Screen *winScreen = nullptr, *loseScreen = nullptr;
    const Template *radio = nullptr, *fire = nullptr;
};

TEST_F(GameManagerTest, DyingBeforeTheUnlockShowsTheLoseScreenAndStoresNoScore) {
    MakeLevel();
    EXPECT_FALSE(gm->m_HasWon);
    score->AddScore(30);
    bool sawWin = false;
    // The bus itself owns this listener, so it stays callable for the whole test. The lambda
    // writes to a local by reference, so nothing may post WIN once the test body has returned.
    EventManager::Instance->AddListener(EVENT_TYPE::WIN, OnEvent(EventManager::Instance.Get(), [&](EVENT_TYPE, Component*, const EventParam&) { sawWin = true; }));
    KillPlayer();
    EXPECT_TRUE(gm->m_IsGameOver);
    EXPECT_TRUE(gm->m_isPlayerDead);
    e.Frames(60);
    EXPECT_EQ(loseScreen->inits, 1);
    EXPECT_TRUE(loseScreen->Owner()->ActiveSelf());
    EXPECT_FALSE(gm->m_topCanvas->ActiveSelf());
    EXPECT_FALSE(sawWin);
    // Read before leaving, because the score is paid out by GoToMainMenu and not at death: 30
    // points become 30 coins although no score is stored.
    const int32_t coins = gc->Coins;
    gm->GoToMainMenu();
    EXPECT_EQ(gc->GetScore(1, 2), 0);
    EXPECT_EQ(gc->Coins, coins + 30);
    EXPECT_EQ(e->Time().TimeScale(), 1.0f);
}

TEST_F(GameManagerTest, AReplayedLevelCountsAsWonAndKeepsTheBetterScore) {
    // An earlier score for this level is what makes GameManager start as won. The 40 points earned
    // below are fewer than 50, so 50 must survive.
    gc->worldStates[0].scores[1] = 50;
    MakeLevel();
    EXPECT_TRUE(gm->m_HasWon);
    EXPECT_TRUE(waves->maxWaveText);
    bool sawWin = false;
    EventManager::Instance->AddListener(EVENT_TYPE::WIN, OnEvent(EventManager::Instance.Get(), [&](EVENT_TYPE, Component*, const EventParam&) { sawWin = true; }));
    score->AddScore(40);
    KillPlayer();
    EXPECT_TRUE(sawWin);  // posted inside the call
    EXPECT_FALSE(gm->m_IsGameOver);
    e.Frames(120);
    EXPECT_EQ(winScreen->inits, 1);
    gm->GoToMainMenu();
    EXPECT_EQ(gc->GetScore(1, 2), 50);
}

TEST_F(GameManagerTest, ADoubledScoreStoresHalfAndPaysInFull) {
    MakeLevel();
    score->AddScore(100);
    // Without the unlock the level would count as lost and the stored score would stay 0.
    gm->UnlockNextLevel();
    // 100 becomes 200: the coins get all 200, but the stored score is 200 / 2 = 100, so doubling
    // can't raise a record.
    score->DoubleScore();
    const int32_t coins = gc->Coins;
    gm->GoToMainMenu();
    EXPECT_EQ(gc->GetScore(1, 2), 100);
    EXPECT_EQ(gc->Coins, coins + 200);
}

TEST_F(GameManagerTest, LeavingALevelAddsTheScoreToTheCoinsWithoutWrapping) {
    MakeLevel();
    // The sum is 4,000,000,000, beyond the int32_t maximum of 2,147,483,647, so the coins must
    // stop at that maximum instead of turning negative.
    score->AddScore(2'000'000'000);
    gc->Coins = 2'000'000'000;
    gm->GoToMainMenu();
    EXPECT_EQ(gc->Coins, std::numeric_limits<int32_t>::max());
}

TEST_F(GameManagerTest, ASecondLeaveWhileTheMenuLoadsPaysNothingMore) {
    MakeLevel();
    score->AddScore(120);
    gc->Coins = 1000;
    // No frame runs between the three calls, so the first load is still pending. Only the first
    // call pays: 1000 + 120 = 1120, where a second payment would give 1240.
    gm->GoToMainMenu();
    gm->PlayNextLevel();  // the win screen's other button, pressed before the menu is in
    gm->GoToMainMenu();
    EXPECT_EQ(gc->Coins, 1120);
}

TEST_F(GameManagerTest, OneRadioAtATime) {
    MakeLevel();
    waves->difficulty = 0.5f;  // below 1: every kill places one when none lies there
    for (int i = 0; i < 5; ++i) EventManager::Instance->PostNotification(EVENT_TYPE::ENEMY_DEAD, waves, EventParam(1.0f));
    EXPECT_EQ(Count("Radio"), 1);
    // Only the flag is cleared and the old radio object stays in the scene, which is why the next
    // count is 2 and not 1.
    gm->m_IsRadioAvaliable = false;  // collected
    EventManager::Instance->PostNotification(EVENT_TYPE::ENEMY_DEAD, waves, EventParam(1.0f));
    EXPECT_EQ(Count("Radio"), 2);
    // With difficulty 3, one kill in 24 places one.
    gm->m_IsRadioAvaliable = false;
    waves->difficulty = 3.9f;
    int kills = 0;
    // The cap ends the loop even if no radio ever appears.
    while (!gm->m_IsRadioAvaliable && kills < 10000) {
        EventManager::Instance->PostNotification(EVENT_TYPE::ENEMY_DEAD, waves, EventParam(1.0f));
        ++kills;
    }
    EXPECT_GT(kills, 1);
}

TEST_F(GameManagerTest, BurningSceneryStaysListedForFifteenSeconds) {
    MakeLevel();
    SceneObject* tree = e.GetScene().CreateObject("Tree");
    EventManager::Instance->PostNotification(EVENT_TYPE::ENVIRONMENT_ON_FIRE, waves, EventParam(Handle<SceneObject>(tree)));
    EXPECT_TRUE(gm->IsOnFire(tree));
    // At 60 frames a second this is 840 frames, or 14 s. The 62 frames further down bring it to
    // 902, just past the 900 that make 15 s.
    e.Frames(60 * 14);
    EXPECT_TRUE(gm->IsOnFire(tree));
    e.Frames(62);
    EXPECT_FALSE(gm->IsOnFire(tree));
}

TEST_F(GameManagerTest, PausePostsBeforeShowingTheScreenAndStoppingTime) {
    MakeLevel();
    SceneObject* pause = e.GetScene().CreateObject("Pause");
    pause->SetActive(false);
    gm->m_pauseScreen = pause;
    // Both start at the opposite of what is expected, so the test also fails if the event is never
    // posted.
    bool screenAtPost = true;
    float scaleAtPost = 0.0f;
    EventManager::Instance->AddListener(EVENT_TYPE::GAME_PAUSED, OnEvent(EventManager::Instance.Get(), [&](EVENT_TYPE, Component*, const EventParam&) {
        screenAtPost = pause->ActiveSelf();
        scaleAtPost = e->Time().TimeScale();
    }));
    gm->Pause();
    EXPECT_FALSE(screenAtPost);
    EXPECT_EQ(scaleAtPost, 1.0f);
    EXPECT_TRUE(pause->ActiveSelf());
    EXPECT_FLOAT_EQ(e->Time().TimeScale(), 1e-6f);
}

TEST_F(GameManagerTest, APauseDuringTheEndSequenceCannotStrandIt) {
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won);
        if (gm != nullptr) {  // the previous case's level goes, and its slow motion
            // Removed at once, since no frame runs before MakeLevel builds the next level and the
            // old controller must not answer the coming events as well.
            e.GetScene().DestroyImmediate(gm->Owner());
            GameManager::Instance.Reset();
            e->Time().SetTimeScale(1.0f);
        }
        MakeLevel();
        // Set by hand because no score is stored for this level, and before KillPlayer, since the
        // death picks the win or lose path from it.
        gm->m_HasWon = won;
        SceneObject* pause = e.GetScene().CreateObject("Pause");
        pause->SetActive(false);
        gm->m_pauseScreen = pause;
        KillPlayer();
        e.Frames(2);
        gm->Pause();  // the HUD's button, pressed during the slow-down
        EXPECT_FALSE(pause->ActiveSelf());
        e.Frames(120);
        const Screen* shown = won ? winScreen : loseScreen;
        EXPECT_EQ(shown->inits, 1);  // the end screen still comes
    }
}

TEST_F(GameManagerTest, ContinueResumesAfterTheSpeedUpWithHowPlayEnded) {
    MakeLevel();
    // No payload, so play ends without a death. That is what the false carried by CONTINUE_GAME
    // reports later.
    EventManager::Instance->PostNotification(EVENT_TYPE::PLAYER_DEAD, gm);  // the infestation timer
    EXPECT_FALSE(gm->m_isPlayerDead);
    e.Frames(60);
    int continues = 0;
    bool byDeath = true;
    EventManager::Instance->AddListener(EVENT_TYPE::CONTINUE_GAME, OnEvent(EventManager::Instance.Get(), [&](EVENT_TYPE, Component*, const EventParam& p) {
        ++continues;
        byDeath = std::get<bool>(p);
    }));
    // The screen closes within the call, but CONTINUE_GAME waits until time is back at full speed,
    // so the count is still 0 right after it.
    gm->ContinueGame();
    EXPECT_FALSE(gm->m_IsGameOver);
    EXPECT_EQ(loseScreen->closes, 1);
    EXPECT_EQ(continues, 0);
    e.Frames(120);
    EXPECT_EQ(continues, 1);
    EXPECT_FALSE(byDeath);
    EXPECT_EQ(e->Time().TimeScale(), 1.0f);
}

}  // namespace
}  // namespace bt
