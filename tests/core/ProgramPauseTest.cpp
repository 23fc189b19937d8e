// The program's pause requests (focus lost, Esc or Start): the level's own
// rule decides what they do.

#include <gtest/gtest.h>

#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/TimeController.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

using Request = GameManager::PauseRequest;

// Drives GameManager::RequestPauseFromProgram and watches its effect on the engine's time scale.
// The fixture puts an event bus, a time controller and a game manager in the scene, and a listener
// counts GAME_PAUSED events in pauses. The three managers are singletons, so they are reset before
// their components are created and again after the test.
class ProgramPauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        GameManager::Instance.Reset();
        EventManager::Instance.Reset();
        TimeController::Instance.Reset();
        e.GetScene().CreateObject("Bus")->AddComponent<EventManager>();
        // A speed-up of 0.25 s is 15 frames, well inside the 60 frames the resume test waits.
        e.GetScene().CreateObject("Time")->AddComponent<TimeController>()->m_speedUpLength = 0.25f;
        gm = e.GetScene().CreateObject("Level")->AddComponent<GameManager>();
        EventManager::Instance->AddListener(
            EVENT_TYPE::GAME_PAUSED,
            OnEvent(EventManager::Instance.Get(), [this](EVENT_TYPE, Component*, const EventParam&) { ++pauses; }));
        e.Frames(1);
    }
    void TearDown() override {
        GameManager::Instance.Reset();
        EventManager::Instance.Reset();
        TimeController::Instance.Reset();
    }
    // Compares against the paused scale instead of zero, since a paused game keeps a tiny positive
    // time scale.
    bool Paused() { return e->Time().TimeScale() <= GameTime::PAUSED_SCALE; }
    // Gives the level a hidden pause screen, which changes what a second toggle does.
    void WithPauseScreen() {
        SceneObject* screen = e.GetScene().CreateObject("PauseScreen");
        screen->SetActive(false);
        gm->m_pauseScreen = screen;
    }

    test::TestEngine e;
    GameManager* gm = nullptr;
    int pauses = 0;
};

TEST_F(ProgramPauseTest, ALevelInPlayPausesOnceWhateverTheRequest) {
    for (Request r : {Request::FOCUS_LOST, Request::TOGGLE}) {
        // Puts the level back in play for the second request, which would otherwise start out
        // paused by the first.
        e->Time().SetTimeScale(1.0f);
        pauses = 0;
        GameManager::RequestPauseFromProgram(r);
        EXPECT_TRUE(Paused());
        // Losing the focus again while paused neither resumes nor pauses twice.
        GameManager::RequestPauseFromProgram(Request::FOCUS_LOST);
        e.Frames(30);
        EXPECT_TRUE(Paused());
        EXPECT_EQ(pauses, 1);
    }
}

TEST_F(ProgramPauseTest, ToggleResumesOnlyALevelWithoutAPauseScreen) {
    GameManager::RequestPauseFromProgram(Request::TOGGLE);
    // With no pause screen assigned, the second toggle starts the ramp back to normal time.
    GameManager::RequestPauseFromProgram(Request::TOGGLE);
    e.Frames(60);  // the speed-up runs on real time
    EXPECT_FLOAT_EQ(e->Time().TimeScale(), 1.0f);

    // The level runs at normal speed again here, so the next toggle is a pause and shows the
    // screen.
    WithPauseScreen();
    GameManager::RequestPauseFromProgram(Request::TOGGLE);
    EXPECT_TRUE(gm->m_pauseScreen->ActiveSelf());
    GameManager::RequestPauseFromProgram(Request::TOGGLE);  // the screen's button resumes
    e.Frames(60);
    EXPECT_TRUE(Paused());
}

TEST_F(ProgramPauseTest, ALevelThatIsOverOrAbsentIsLeftAlone) {
    // With the game over, neither kind of request may change the time scale or post an event.
    gm->m_IsGameOver = true;
    for (Request r : {Request::FOCUS_LOST, Request::TOGGLE}) GameManager::RequestPauseFromProgram(r);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(pauses, 0);

    // The frame completes the removal, after which a request must cope with having no level at
    // all.
    e.GetScene().Destroy(gm->Owner());
    e.Frames(1);
    GameManager::RequestPauseFromProgram(Request::TOGGLE);
    EXPECT_FALSE(Paused());
}

}  // namespace
}  // namespace bt
