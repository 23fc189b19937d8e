// The scene opener's loading screen.

#include <gtest/gtest.h>

#include "host/Log.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "progress/SceneOpener.h"

namespace bt {
namespace {

// The fixture registers two scenes, loads "Here" and builds an opener in it with its screen,
// slider, text and fade panel wired by hand. Each test calls OpenScene, steps the engine frame by
// frame, and looks for the "Arrived" object, which only the builder of "There" creates, to tell
// whether the switch has happened.
class SceneOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        e->Scenes().RegisterBuilder("Here", [](Scene&) { return std::string(); });
        e->Scenes().RegisterBuilder("There", [](Scene& s) {
            s.CreateObject("Arrived");
            return std::string();
        });
        ASSERT_EQ(e->LoadScene("Here"), "");
        SceneObject* o = e.GetScene().CreateObject("Opener");
        opener = o->AddComponent<SceneOpener>();
        screen = e.GetScene().CreateObject("Loading");
        screen->SetActive(false);
        opener->m_loadingScreen = screen;
        opener->m_loadingSlider = e.GetScene().CreateObject("Bar")->AddComponent<Slider>();
        opener->m_loadingText = e.GetScene().CreateObject("Pct")->AddComponent<Text>();
        opener->m_fadePanel = e.GetScene().CreateObject("Fade")->AddComponent<Image>();
        opener->m_progressBarSpeed = 0.5f;
        opener->m_fadeSpeed = 2.0f;
        opener->m_fadeColor = glm::vec4(0, 0, 0, 1);
    }
    test::TestEngine e;
    SceneOpener* opener = nullptr;
    SceneObject* screen = nullptr;
};

TEST_F(SceneOpenerTest, TheBarNeverJumpsAndShowsFullBeforeTheSwitch) {
    opener->OpenScene("There");
    EXPECT_TRUE(screen->ActiveSelf());
    std::string lastText;
    float lastAlpha = 1.0f;
    int frames = 0;
    while (e.GetScene().Find("Arrived") == nullptr && frames < 1000) {
        // Text and alpha are read before the frame runs, so when the loop ends lastText holds what
        // was shown just before the switching frame. The 1000 frame cap ends the loop if the
        // switch never comes.
        lastText = opener->m_loadingText->text;
        const float a = opener->m_fadePanel->color.a;
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, lastAlpha);
        lastAlpha = a;
        e.Frames(1);
        ++frames;
    }
    ASSERT_NE(e.GetScene().Find("Arrived"), nullptr);
    // 0.5 bar units per game second: at least 2 s, i.e. 120 frames.
    EXPECT_GE(frames, 120);
    EXPECT_LE(frames, 125);
    EXPECT_EQ(lastText, "100%");
}

TEST_F(SceneOpenerTest, SlowedTimeSlowsTheBar) {
    e->Time().SetTimeScale(0.5f);
    opener->OpenScene("There");
    // At half speed the bar needs 2 / 0.5 = 4 real seconds, or 240 frames. After 130 frames it is
    // only a little past half, though at normal speed the switch would be done by now; 260 frames
    // are enough.
    e.Frames(130);
    EXPECT_EQ(e.GetScene().Find("Arrived"), nullptr);
    e.Frames(130);
    EXPECT_NE(e.GetScene().Find("Arrived"), nullptr);
}

TEST_F(SceneOpenerTest, AnUnknownSceneClosesTheLoadingScreenAndStaysHere) {
    LogCapture log;
    opener->OpenScene("Nowhere 7");
    // Well past the 120 or so frames a full bar takes, so a late switch or a late close would show
    // up here.
    e.Frames(300);
    EXPECT_FALSE(screen->ActiveSelf());
    EXPECT_EQ(e.GetScene().Name(), "Here");
    EXPECT_NE(e.GetScene().Find("Opener"), nullptr);
    bool named = false;
    for (const std::string& l : log.Lines()) named |= l.find("\"Nowhere 7\"") != std::string::npos;
    EXPECT_TRUE(named);
    // The opener still works afterwards.
    opener->OpenScene("There");
    EXPECT_TRUE(screen->ActiveSelf());
    e.Frames(200);
    EXPECT_NE(e.GetScene().Find("Arrived"), nullptr);
}

}  // namespace
}  // namespace bt
