// Slow motion ramps, snapping, pausing.

#include <gtest/gtest.h>

#include "core/TimeController.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Starts the controller's routines from its own component, as callers do.
class Caller : public Component {
public:
    // Set only after the inner routine has run to its end, so it stays false if that routine is
    // stopped halfway.
    bool done = false;
    Routine Run(Routine inner) {
        co_await StartRoutine(std::move(inner));
        done = true;
    }
};

// Gives each test a controller with a 1 s slow-down and a 0.5 s speed-up, and a separate component
// that awaits its routines. At 60 frames a second a slow-down step is 1/60 and a speed-up step
// 1/30.
class TimeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimeController::Instance.Reset();
        e->Time().SetFixedDeltaTime(0.02f);
        tc = e.GetScene().CreateObject("Time")->AddComponent<TimeController>();
        tc->m_slomoLength = 1.0f;
        tc->m_speedUpLength = 0.5f;
        caller = e.GetScene().CreateObject("Caller")->AddComponent<Caller>();
        e.Frames(1);  // first frame reads the start step
    }
    GameTime& T() { return e->Time(); }
    test::TestEngine e;
    TimeController* tc = nullptr;
    Caller* caller = nullptr;
};

TEST_F(TimeControllerTest, SlowDownRampsOnRealTimeThenSnaps) {
    EXPECT_FLOAT_EQ(tc->m_startingFixedDeltaTime, 0.02f);
    caller->StartRoutine(caller->Run(tc->DoSlowDownIncrementCO(0.05f)));
    // The first adjustment happens inside the call.
    EXPECT_NEAR(T().TimeScale(), 1.0f - 1.0f / 60.0f, 1e-5f);
    int frames = 1;
    float last = T().TimeScale();
    // The frame limit keeps a ramp that never ends from hanging the test.
    while (!caller->done && frames < 200) {
        e.Frames(1);
        ++frames;
        // The frame that finishes the ramp snaps to the target, so its larger step is left out of
        // the check.
        if (!caller->done) {
            EXPECT_NEAR(last - T().TimeScale(), 1.0f / 60.0f, 1e-4f);
            last = T().TimeScale();
        }
    }
    ASSERT_TRUE(caller->done);
    // Ramp ends once the scale is at most 0.1: (1 - 0.1) * 60 = 54 frames.
    EXPECT_NEAR(frames, 55, 1);
    EXPECT_FLOAT_EQ(T().TimeScale(), 0.05f);
    // The physics step shrinks with the time scale: 0.05 * 0.02 = 0.001 s.
    EXPECT_FLOAT_EQ(T().FixedDeltaTime(), 0.05f * 0.02f);
}

TEST_F(TimeControllerTest, SlowDownFromSlowedFirstJumpsToNormalAndEndsAtOnceWhenAlreadyLow) {
    tc->SlowDownInstantly(0.3f);
    EXPECT_FLOAT_EQ(T().FixedDeltaTime(), 0.006f);
    caller->StartRoutine(caller->Run(tc->DoSlowDownIncrementCO(0.2f)));
    EXPECT_GT(T().TimeScale(), 0.95f);  // back at 1, then one step down
    // A ramp towards a factor the scale is already at ends at once.
    tc->SlowDownInstantly(0.1f);
    // Stops the ramp begun above, so that it cannot disturb the check that follows.
    tc->StopAllRoutines();
    // A new caller has its own done flag, apart from the first caller whose ramp was cut off.
    Caller* c2 = e.GetScene().CreateObject("C2")->AddComponent<Caller>();
    // The scale 0.1 is still above the factor 0.08 but already low enough to end the ramp, so done
    // is set within the call, without a frame.
    c2->StartRoutine(c2->Run(tc->SlownDownCO(0.08f)));
    EXPECT_TRUE(c2->done);
}

TEST_F(TimeControllerTest, ResumeFromPauseRampsUpToExactlyOne) {
    tc->Pause();
    EXPECT_FLOAT_EQ(T().TimeScale(), 1e-6f);
    caller->StartRoutine(caller->Run(tc->DoSlowDownAndSpeedUpCO(1e-6f)));
    int frames = 1;
    while (!caller->done && frames < 200) {
        e.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(caller->done);
    // 0.5 real seconds at 60 frames a second.
    EXPECT_NEAR(frames, 31, 1);
    // Compared exactly: a ramp that stopped just short of 1 would leave the game slightly slow for
    // good.
    EXPECT_EQ(T().TimeScale(), 1.0f);
    EXPECT_EQ(T().FixedDeltaTime(), 0.02f);
}

TEST_F(TimeControllerTest, PauseStopsARampAndKeepsTheStepLength) {
    caller->StartRoutine(caller->Run(tc->DoSlowDownIncrementCO(0.05f)));
    e.Frames(10);
    // Taken in the middle of the ramp, when the step is already below 0.02.
    const float step = T().FixedDeltaTime();
    tc->Pause();
    e.Frames(100);
    EXPECT_FLOAT_EQ(T().TimeScale(), 1e-6f);
    // Pause changes the time scale alone. The step keeps its value from the ramp instead of
    // shrinking by 1e-6.
    EXPECT_FLOAT_EQ(T().FixedDeltaTime(), step);
    // The stopped ramp never completes, so the caller waiting on it is not resumed.
    EXPECT_FALSE(caller->done);
    // Leaving restores normal time at once.
    tc->SpeedUpInstantly();
    EXPECT_EQ(T().TimeScale(), 1.0f);
    EXPECT_EQ(T().FixedDeltaTime(), 0.02f);
}

TEST_F(TimeControllerTest, RampsOfNoLengthAreInstant) {
    // Zero and negative lengths would give an endless or backward step if divided by, so both must
    // skip the ramp and jump to the end value.
    for (const float length : {0.0f, -0.5f}) {
        SCOPED_TRACE(length);
        tc->m_slomoLength = length;
        tc->m_speedUpLength = length;
        Caller* down = e.GetScene().CreateObject("Down")->AddComponent<Caller>();
        down->StartRoutine(down->Run(tc->DoSlowDownIncrementCO(0.2f)));
        EXPECT_TRUE(down->done);
        EXPECT_FLOAT_EQ(T().TimeScale(), 0.2f);
        EXPECT_FLOAT_EQ(T().FixedDeltaTime(), 0.2f * 0.02f);
        Caller* up = e.GetScene().CreateObject("Up")->AddComponent<Caller>();
        // The scale is 0.2 from the slow-down above, and the call must bring it back to 1 before
        // it returns.
        up->StartRoutine(up->Run(tc->DoSlowDownAndSpeedUpCO(0.05f)));
        EXPECT_TRUE(up->done);
        EXPECT_FLOAT_EQ(T().TimeScale(), 1.0f);
        EXPECT_FLOAT_EQ(T().FixedDeltaTime(), 0.02f);
        // A few more frames show that no leftover ramp moves the scale afterwards.
        e.Frames(3);
        EXPECT_FLOAT_EQ(T().TimeScale(), 1.0f);
    }
}

}  // namespace
}  // namespace bt
