// The in-level screens built from their templates: the win screen's
// count-up and double-score request, the lose screen's paid continue, the
// pause screen's resume and quit, and the next-level banner's slow-motion dip.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdsComponents.h"
#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/ScoreManager.h"
#include "core/TimeController.h"
#include "host/GameTime.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/UiComponents.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"
#include "progress/SceneOpener.h"
#include "ui/GameUiComponents.h"
#include "ui/LoseScreen.h"
#include "ui/NextLevelText.h"
#include "ui/PauseScreen.h"
#include "ui/WinScreen.h"
#include "ui/WinScreenCharacter.h"

namespace bt {
namespace {

// Counts the banner requests that reach the ad controller.
class FakeBanners : public Component, public IAdBanners {
public:
    // One count for each banner kind. ShowBannerAd is left uncounted, so a plain banner request
    // never shows up in the numbers the quit test compares.
    int videoBanners = 0, banners = 0;
    int32_t AdPackageType() const override { return 0; }
    void ShowBannerAd() override {}
    void ShowBannerBtAd() override { ++banners; }
    void ShowBannerVideoBtAd() override { ++videoBanners; }

protected:
    // Publishes itself when the component is created, so adding it to a scene object is all a test
    // has to do before requests arrive here.
    void OnCreate() override { Published<IAdBanners>::Set(this); }
};

// The four screens as the level places them: under one full-screen canvas,
// the pause screen given the banner.
const char* SCREENS = R"([
  {"name": "Screens", "layer": "UI",
   "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "sortOrder": 10}},
                  {"type": "GraphicRaycaster"}],
   "children": [
     {"template": "NextLevelText", "active": false},
     {"template": "PauseScreen", "active": false,
      "components": [{"type": "PauseScreen", "fields": {"m_nextLevelText": {"ref": "Screens/NextLevelText"}}}]},
     {"template": "WinScreen", "active": false},
     {"template": "LoseScreen", "active": false}
   ]}
])";

// Fixture for the screen cases. SetUp builds the four screens switched off and a level controller
// wired to them; a case then opens a screen through that controller or directly with ShowWin and
// ShowLose, runs frames, and reads labels, active flags and logged events.
class ScreensTest : public ::testing::Test {
protected:
    // The order matters: component types are registered before any JSON is built, templates are
    // loaded before SCREENS names them, and the screens exist before MakeLevel looks them up.
    void SetUp() override {
        RegisterCoreComponents();
        RegisterProgressComponents();
        RegisterUiComponents();
        RegisterAdsComponents();
        RegisterGameUiComponents();
        // These references are static and outlive a test, so they are cleared before new objects
        // are created. Otherwise a case could start with a pointer into the previous test's scene,
        // or with isClicked still true.
        GameManager::Instance.Reset();
        EventManager::Instance.Reset();
        GameControl::Instance.Reset();
        ScoreManager::Instance.Reset();
        TimeController::Instance.Reset();
        AdManager::manager.Reset();
        AdManager::isClicked = false;
        // The loader returns its error as text, so comparing with an empty string stops the test
        // here and prints the reason.
        ASSERT_EQ(e->Templates().LoadDirectory(std::string(BT_SOURCE_DIR) + "/data/templates/ui"), "");
        e->Scenes().RegisterBuilder("Start", [](Scene&) { return std::string(); });
        Scene& s = e.GetScene();
        s.CreateObject("Bus")->AddComponent<EventManager>();
        gc = s.CreateObject("GameControl")->AddComponent<GameControl>();
        gc->activeWorld = 1;
        gc->activeLevel = 1;
        score = s.CreateObject("Score")->AddComponent<ScoreManager>();
        tc = s.CreateObject("Time")->AddComponent<TimeController>();
        // The lengths are the seconds a change of 1 in the time scale takes: 0.5 gives a fall of 2
        // per second, 1.0 a rise of 1 per second. The frame count expected of the banner depends
        // on both.
        tc->m_slomoLength = 0.5f;
        tc->m_speedUpLength = 1.0f;
        std::vector<SceneObject*> roots;
        ASSERT_EQ(s.BuildFromJson(nlohmann::json::parse(SCREENS), "screens", &roots), "");
        // SCREENS has a single root object, and Find resolves its paths from there.
        screens = roots.at(0);
        MakeLevel();
    }
    // A level controller over the screens (a level leaves only once: a case
    // that leaves again needs a new one).
    void MakeLevel() {
        // The old controller is destroyed at once and the static reference cleared before the next
        // one is created, so the two never exist side by side. On the first call there is nothing
        // to remove.
        if (gm != nullptr) {
            e.GetScene().DestroyImmediate(gm->Owner());
            GameManager::Instance.Reset();
        }
        SceneObject* level = e.GetScene().CreateObject("Level");
        // The object stays inactive while its components are added and its fields set, so the
        // controller already has its four screens when it is activated. The frame afterwards lets
        // it start before a case uses it.
        level->SetActive(false);
        level->AddComponent<SceneOpener>();
        gm = level->AddComponent<GameManager>();
        gm->winScreen = Find("WinScreen");
        gm->loseScreen = Find("LoseScreen");
        gm->m_pauseScreen = Find("PauseScreen");
        gm->m_nextLevelText = Find("NextLevelText");
        level->SetActive(true);
        e.Frames(1);
    }
    // Takes a path below the Screens root, such as WinScreen/Panel/Score, and also finds objects
    // that are switched off. An unknown path gives null, which Label does not check: it needs an
    // existing object with a Text on it.
    SceneObject* Find(const std::string& path) {
        Transform* t = screens->GetTransform().Find(path);
        return t != nullptr ? t->Owner() : nullptr;
    }
    std::string Label(const std::string& path) { return Find(path)->GetComponent<Text>()->text; }
    // The analytics events sent so far, by name.
    std::vector<std::string> Events() {
        // Events may still be buffered, so they are flushed before the file is read. The file
        // holds one JSON object per line and is read from the start on every call.
        e->Analytics().Flush();
        std::vector<std::string> names;
        std::ifstream in(e->Analytics().FilePath());
        for (std::string line; std::getline(in, line);) names.push_back(nlohmann::json::parse(line)["name"]);
        return names;
    }
    // Counts over the whole test so far, not since the last call. A loop over cases therefore
    // compares with a count taken earlier, or checks the total at the end.
    int Count(const std::string& name) {
        int n = 0;
        for (const auto& ev : Events()) n += ev == name;
        return n;
    }
    // The score is set before Initialize, which takes the final score from it. No frame runs here,
    // so the caller still sees the first label of the count-up.
    WinScreen* ShowWin(int32_t levelScore) {
        score->m_score = levelScore;
        SceneObject* o = Find("WinScreen");
        o->SetActive(true);
        auto* w = o->GetComponent<WinScreen>();
        w->Initialize();
        return w;
    }
    // Score and coins are both set before Initialize, because their sum decides whether the
    // continue button is shown. This overwrites the coins the GameControl held.
    LoseScreen* ShowLose(int32_t levelScore, int32_t coins) {
        score->m_score = levelScore;
        gc->Coins = coins;
        SceneObject* o = Find("LoseScreen");
        o->SetActive(true);
        auto* l = o->GetComponent<LoseScreen>();
        l->Initialize();
        e.Frames(2);  // the player sees it before pressing
        return l;
    }
    // Owns the scene that the pointers below borrow from. A pointer is dead once its object is
    // destroyed, as score is at the end of the double-score test. A dot reaches the test helper,
    // an arrow the engine behind it.
    test::TestEngine e;
    SceneObject* screens = nullptr;
    GameControl* gc = nullptr;
    ScoreManager* score = nullptr;
    TimeController* tc = nullptr;
    GameManager* gm = nullptr;
};

TEST_F(ScreensTest, EveryTemplateInstanceResolvesItsRequiredLinks) {
    for (const char* name : {"WinScreen", "LoseScreen", "PauseScreen", "NextLevelText"}) {
        SceneObject* o = Find(name);
        ASSERT_NE(o, nullptr) << name;
        o->SetActive(true);
        std::vector<Component*> all;
        // Collects the components of the whole subtree, so a link left empty on a nested button or
        // label is caught as well as one on the screen's root.
        o->GetComponentsInChildren<Component>(all, true);
        for (Component* c : all) {
            const ClassInfo* info = ComponentRegistry::Global().Find(c->TypeName());
            ASSERT_NE(info, nullptr);
            EXPECT_TRUE(UnsetRequiredFields(c, info->fields).empty()) << name << " " << c->TypeName();
        }
        EXPECT_NE(o->GetComponent<PanelAnimator>(), nullptr) << name;
        o->SetActive(false);
    }
    // The pause screen cannot go without its banner: placed without one, the
    // build stops with one line.
    auto bare = nlohmann::json::parse(R"([{"template": "PauseScreen", "name": "Bare"}])");
    // The error text has to name the field, so that whoever placed the template can tell which
    // link is missing.
    const std::string err = e.GetScene().BuildFromJson(bare, "bare");
    EXPECT_NE(err.find("m_nextLevelText"), std::string::npos) << err;
}

TEST_F(ScreensTest, TheWinScoreCountsUpOneStepPerFrameWhateverTheTimeScale) {
    struct Case {
        int32_t score;
        std::vector<std::string> labels;  // at the start, then after each frame
    };
    // The step is 50 and the first one is taken inside Initialize. For 120 the label runs 50, 100,
    // 150, passing the target, and the next frame sets it to exactly 120. A score of 0 shows 0
    // from the start.
    const Case cases[] = {{0, {"0", "0"}}, {120, {"50", "100", "150", "120", "120"}}};
    for (const Case& c : cases) {
        // Set before the screen opens, so a count-up driven by scaled time would fall behind the
        // expected labels.
        e->Time().SetTimeScale(GameTime::PAUSED_SCALE);  // the slowed end of a level, or less
        WinScreen* w = ShowWin(c.score);
        EXPECT_EQ(w->m_finalScore, c.score);
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(Label("WinScreen/Panel/Score"), c.labels[i]) << c.score << " step " << i;
            e.Frames(1);
        }
        // The routine must have ended by itself, not merely stopped changing the label.
        EXPECT_EQ(e->Routines().RunningCount(w), 0) << c.score;
        // Closes the screen so that the next case activates it afresh, and restores the time scale
        // that this case lowered.
        w->Deactivate();
        e->Time().SetTimeScale(1.0f);
    }
    // One event per showing, and the showing with a score of 0 counts too.
    EXPECT_EQ(Count("Can double points"), 2);
}

TEST_F(ScreensTest, ADoubledScoreClimbsFromTheOldScore) {
    WinScreen* w = ShowWin(900);
    // 900 takes 18 steps of 50, the first already taken in ShowWin, so 20 frames are enough to
    // finish.
    e.Frames(20);
    ASSERT_EQ(Label("WinScreen/Panel/Score"), "900");
    // The first argument is the new total, the second the value to climb from. The first step is
    // taken within the call, so the label reads 950 before any frame runs.
    w->AddScore(1800, 900);
    std::vector<int> seen{std::stoi(Label("WinScreen/Panel/Score"))};
    for (int i = 0; i < 20; ++i) {
        e.Frames(1);
        seen.push_back(std::stoi(Label("WinScreen/Panel/Score")));
    }
    EXPECT_EQ(seen[0], 950);
    // The last index checked is 17, where 950 + 50 * 17 gives 1800. The frames after that are
    // covered by the check on the final label.
    for (size_t i = 1; i < 18; ++i) EXPECT_EQ(seen[i], 950 + 50 * static_cast<int>(i)) << i;
    EXPECT_EQ(seen.back(), 1800);
}

TEST_F(ScreensTest, DoubleScoreAsksForTheAdEvenWhenNoneIsLoaded) {
    auto* ads = e.GetScene().CreateObject("Ads")->AddComponent<AdManager>();
    WinScreen* w = ShowWin(900);
    // States the precondition: the press below must send its request although no ad is ready.
    ASSERT_FALSE(AdManager::isLoaded);
    Find("WinScreen/Panel/DoubleScoreButton")->GetComponent<Button>()->Press();
    EXPECT_EQ(Count("Has doubled points"), 1);
    // The amount requested is the level score itself, so adding it as the reward doubles the
    // score: 900 + 900 = 1800.
    EXPECT_EQ(ads->coinsToAdd, 900);
    EXPECT_EQ(ads->rewardType, REWARD_TYPE::DOUBLESCORE);
    EXPECT_TRUE(AdManager::isClicked);
    EXPECT_EQ(score->GetScore(), 900);  // nothing changes before the reward
    // The reward reaches this screen: the label climbs, the button goes.
    ads->RewardPlayerAfterWatchingAd();
    EXPECT_EQ(score->GetScore(), 1800);
    EXPECT_EQ(Label("WinScreen/Panel/Score"), "950");
    EXPECT_FALSE(Find("WinScreen/Panel/DoubleScoreButton")->ActiveSelf());
    e.Frames(30);
    EXPECT_EQ(Label("WinScreen/Panel/Score"), "1800");
    // Without a level score keeper the button does nothing.
    e.GetScene().DestroyImmediate(score->Owner());
    // Both values are cleared first, so that a request made by the next call would be visible.
    // DoubleScore is called directly because its button is already hidden.
    AdManager::isClicked = false;
    ads->coinsToAdd = 0;
    w->DoubleScore();
    EXPECT_EQ(Count("Has doubled points"), 1);
    EXPECT_FALSE(AdManager::isClicked);
    EXPECT_EQ(ads->coinsToAdd, 0);
}

TEST_F(ScreensTest, TheContinueIsOfferedOnScorePlusCoinsButPaidFromTheScoreAlone) {
    // Two separate expectations, because two sums are tested. With 150 and 50 the total is 200, so
    // the button shows, but 150 alone cannot pay; with 150 and 49 the total is 199 and the button
    // is hidden.
    struct Case {
        int32_t score, coins;
        bool buttonShown, continues;
    };
    // Price 200. Score and coins that just reach it keep the button; a score that
    // just reaches it pays.
    const Case cases[] = {{30, 500, true, false},  {10, 0, false, false}, {150, 50, true, false},
                          {150, 49, false, false}, {250, 0, true, true},  {250, 1000, true, true},
                          {200, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + "/" + std::to_string(c.coins));
        const std::filesystem::path save = gc->SaveFilePath();
        // Any earlier save is removed, so a file found after the press can only have been written
        // during this case.
        std::filesystem::remove(save);
        // The controller and the event log carry over from case to case, so both counts are
        // compared as differences.
        const int continuesBefore = gm->Continues();
        const int boughtBefore = Count("BoughtContinueGame");
        // Set by hand because the screen is opened directly here, not through a death; a
        // successful continue has to clear it.
        gm->m_IsGameOver = true;
        LoseScreen* l = ShowLose(c.score, c.coins);
        EXPECT_EQ(Label("LoseScreen/Panel/Score"), std::to_string(c.score));
        EXPECT_EQ(Find("LoseScreen/Panel/ContinueButton")->ActiveSelf(), c.buttonShown);
        if (c.buttonShown) {
            Find("LoseScreen/Panel/ContinueButton")->GetComponent<Button>()->Press();
            EXPECT_TRUE(Find("LoseScreen/Panel/ContinuePopup")->ActiveSelf());
            EXPECT_EQ(Label("LoseScreen/Panel/ContinuePopup/Box/Price"), "200 分");
            auto* confirm = Find("LoseScreen/Panel/ContinuePopup/Box/ConfirmButton")->GetComponent<Button>();
            // Greyed out exactly when the score alone cannot pay.
            EXPECT_EQ(confirm->interactable, c.continues);
            // Pressed in both kinds of case. Where the score is too low the press must change
            // nothing, and the method is then called directly to show that its own check refuses
            // as well.
            confirm->Press();
            // The rule holds whatever calls it, the greyed button aside.
            if (!c.continues) l->ApplyContinuGame();
        }
        EXPECT_EQ(gc->Coins, c.coins);  // coins are never spent
        EXPECT_EQ(gm->Continues() - continuesBefore, c.continues ? 1 : 0);
        EXPECT_EQ(Count("BoughtContinueGame") - boughtBefore, c.continues ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(save), c.continues);
        if (c.continues) {
            // A score of 250 leaves 50, and one of exactly 200 leaves 0.
            EXPECT_EQ(score->GetScore(), c.score - 200);
            EXPECT_FALSE(gm->m_IsGameOver);
            // Closed by the level controller; it plays out and switches off.
            e.Frames(60);
            EXPECT_FALSE(l->Owner()->ActiveSelf());
            EXPECT_FALSE(Find("LoseScreen/Panel/ContinuePopup")->ActiveSelf());
        } else {
            EXPECT_EQ(score->GetScore(), c.score);
            EXPECT_TRUE(gm->m_IsGameOver);
            // The popup was opened only in cases that showed the button, so the same flag tells
            // whether it should still be open after a refused payment.
            EXPECT_EQ(Find("LoseScreen/Panel/ContinuePopup")->ActiveSelf(), c.buttonShown);  // stays open
            l->Deactivate();
        }
        // The cases share one screen, and one that hid the button would otherwise leave it off for
        // the next.
        Find("LoseScreen/Panel/ContinueButton")->SetActive(true);
    }
}

TEST_F(ScreensTest, ResumingBringsTimeBackAndClosesAShowingBanner) {
    for (bool bannerShowing : {false, true}) {
        SCOPED_TRACE(bannerShowing);
        SceneObject* banner = Find("NextLevelText");
        if (bannerShowing) banner->SetActive(true);
        gm->Pause();
        ASSERT_TRUE(Find("PauseScreen")->ActiveSelf());
        ASSERT_EQ(e->Time().TimeScale(), GameTime::PAUSED_SCALE);
        e.Frames(2);  // the player sees it before pressing
        Find("PauseScreen/Panel/ResumeButton")->GetComponent<Button>()->Press();
        // Checked before any frame runs, so the banner has to go within the press itself. The time
        // scale and the panel's closing are given 90 frames to finish.
        EXPECT_FALSE(banner->ActiveSelf());  // at once
        e.Frames(90);
        EXPECT_EQ(e->Time().TimeScale(), 1.0f);
        EXPECT_FALSE(Find("PauseScreen")->ActiveSelf());  // played out
    }
}

TEST_F(ScreensTest, QuittingAsksForBannersItselfOnlyWithTheBannerShowing) {
    auto* ads = e.GetScene().CreateObject("Ads")->AddComponent<FakeBanners>();
    // The number includes the request made by Pause. The counters are zeroed after Pause, so the
    // press itself should give one less: 1 without the banner, 2 with it.
    struct Case {
        bool bannerShowing;
        int requests;  // each of the two banner kinds
    };
    for (const Case& c : {Case{false, 2}, Case{true, 3}}) {
        SCOPED_TRACE(c.bannerShowing);
        MakeLevel();
        SceneObject* banner = Find("NextLevelText");
        banner->SetActive(c.bannerShowing);
        gm->Pause();  // asks once itself
        ads->banners = ads->videoBanners = 0;
        Find("PauseScreen/Panel/QuitButton")->GetComponent<Button>()->Press();
        // Leaving asks once; the screen asks once more only over the banner.
        EXPECT_EQ(ads->banners, c.requests - 1);
        EXPECT_EQ(ads->videoBanners, c.requests - 1);
        EXPECT_FALSE(banner->ActiveSelf());
        // No frame has run since the press, so quitting has to restore time immediately, unlike
        // resuming, which the test above gives frames to finish.
        EXPECT_EQ(e->Time().TimeScale(), 1.0f);
        Find("PauseScreen")->GetComponent<PauseScreen>()->Deactivate();
    }
}

TEST_F(ScreensTest, TheBannerDipsTimeThenSwitchesItselfOff) {
    SceneObject* banner = Find("NextLevelText");
    gm->UnlockNextLevel();
    ASSERT_TRUE(banner->ActiveSelf());
    auto* anim = banner->GetComponent<PanelAnimator>();
    float lowest = 1.0f;
    // Becomes true if the panel has finished closing while time is still below half speed, which
    // shows that its animation does not wait for time to recover.
    bool playedOutWhileSlow = false;
    int frames = 0;
    // The limit makes a banner that never closes fail the check below instead of looping forever.
    while (banner->ActiveSelf() && frames < 600) {
        e.Frames(1);
        ++frames;
        const float scale = e->Time().TimeScale();
        // Sampled after each frame, so the 0.1 itself may not be seen. At 60 frames a second a
        // rise of 1 per second adds about 0.017, giving a lowest sample near 0.117, inside the
        // tolerance of 0.02.
        lowest = std::min(lowest, scale);
        if (!anim->IsOpen() && scale < 0.5f) playedOutWhileSlow = true;
    }
    EXPECT_FALSE(banner->ActiveSelf());
    // Snapped to 0.1; the speed-up's first step runs in that same frame.
    EXPECT_NEAR(lowest, 0.1f, 0.02f);
    EXPECT_TRUE(playedOutWhileSlow);
    EXPECT_EQ(e->Time().TimeScale(), 1.0f);
    EXPECT_GT(frames, 30);  // 0.45 s down at 2/s, 0.9 s up at 1/s
}

TEST_F(ScreensTest, CloseTextEndsTheBannerAtOnce) {
    SceneObject* banner = Find("NextLevelText");
    banner->SetActive(true);
    e.Frames(5);
    auto* text = banner->GetComponent<NextLevelText>();
    // Without a routine running at this point, the count of 0 after CloseText would prove nothing.
    ASSERT_GT(e->Routines().RunningCount(text), 0);
    text->CloseText();
    EXPECT_FALSE(banner->ActiveSelf());
    EXPECT_EQ(e->Routines().RunningCount(text), 0);
}

TEST_F(ScreensTest, TheLevelControllerShowsTheTemplatesWinScreenAndItsButtonsLeave) {
    // The next level is unlocked before the death is posted, and the win screen is the one
    // expected to come up.
    gm->UnlockNextLevel();
    score->m_score = 120;
    EventManager::Instance->PostNotification(EVENT_TYPE::PLAYER_DEAD, gm, EventParam(0.0f));
    // Long enough for the controller to bring up the screen and for the label to count to 120.
    e.Frames(200);
    ASSERT_TRUE(Find("WinScreen")->ActiveSelf());
    EXPECT_EQ(Label("WinScreen/Panel/Score"), "120");
    // Leaving pays the level score into the coins, so the balance is taken just before the first
    // press.
    const int32_t coins = gc->Coins;
    Find("WinScreen/Panel/NextLevelButton")->GetComponent<Button>()->Press();
    EXPECT_TRUE(gc->PlayNextLevel);
    EXPECT_EQ(gc->Coins, coins + 120);
    // The screen stays up while the menu loads; pressing again pays nothing more.
    e.Frames(1);
    Find("WinScreen/Panel/MenuButton")->GetComponent<Button>()->Press();
    Find("WinScreen/Panel/NextLevelButton")->GetComponent<Button>()->Press();
    EXPECT_EQ(gc->Coins, coins + 120);
}

TEST_F(ScreensTest, TheLoseScreensMenuButtonLeavesOncePerShowing) {
    score->m_score = 70;
    const int32_t coins = gc->Coins;
    // Switched on without calling Initialize, unlike ShowLose, so the coins keep their value and
    // the button must work from activation alone.
    Find("LoseScreen")->SetActive(true);
    e.Frames(2);
    Button* menu = Find("LoseScreen/Panel/MenuButton")->GetComponent<Button>();
    menu->Press();
    e.Frames(1);
    // A second payment would bring the balance to coins + 140 instead of coins + 70.
    menu->Press();
    EXPECT_EQ(gc->Coins, coins + 70);
}

TEST_F(ScreensTest, TheWinScreenCharacterWearsTheChosenCharacterAndPlaysItsEvents) {
    SceneObject* o = e.GetScene().CreateObject("Character");
    // Kept inactive until the renderer, effect, clips and chosen mesh are in place, because the
    // character takes its mesh once it is activated.
    o->SetActive(false);
    auto* body = e.GetScene().CreateObject("Body", &o->GetTransform())->AddComponent<MeshRenderer>();
    body->SetMeshName("character_default");
    auto* audio = o->AddComponent<AudioSource>();
    auto* effect = o->AddComponent<ParticleSystem>();
    // Keeps activation from starting the effect, so when it plays later, PlayEffect must have
    // started it.
    effect->playOnEnable = false;
    auto* c = o->AddComponent<WinScreenCharacter>();
    c->m_renderer = body;
    c->m_partSys = effect;
    // 800 samples at a rate of 8000 last 0.1 s. No frame runs between the call and the check, so
    // the clip cannot have ended by then.
    c->m_reloadClip = std::make_shared<AudioClip>("reload", 8000, std::vector<float>(800, 0.1f));
    c->m_shotClip = std::make_shared<AudioClip>("shot", 8000, std::vector<float>(400, 0.2f));
    gc->characterStats.activeCharacterMesh = "character_soldier";
    o->SetActive(true);
    e.Frames(1);
    EXPECT_EQ(body->MeshName(), "character_soldier");
    c->PlayReloadClip();
    EXPECT_EQ(audio->clip, c->m_reloadClip);
    EXPECT_TRUE(audio->IsPlaying());
    c->PlayShootClip();
    EXPECT_EQ(audio->clip, c->m_shotClip);
    EXPECT_FALSE(effect->IsPlaying());
    c->PlayEffect();
    EXPECT_TRUE(effect->IsPlaying());
}

}  // namespace
}  // namespace bt
