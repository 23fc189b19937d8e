// Timed routines and scheduled operations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestEngine.h"
#include "host/Scene.h"

namespace bt {
namespace {

class Runner : public Component {
public:
    static void Reflect(Fields<Runner>& f) { f.Operation("Ping", &Runner::Ping); }
    std::vector<std::string> steps;
    int pings = 0;
    void Ping() { ++pings; }

    Routine Steps() {
        steps.push_back("start");
        co_await WaitFrame{};
        steps.push_back("frame");
        co_await WaitSeconds{1.0f};
        steps.push_back("game");
    }
    Routine RealWait(float s) {
        co_await WaitRealSeconds{s};
        steps.push_back("real");
    }
    Routine GameWait(float s) {
        co_await WaitSeconds{s};
        steps.push_back("game");
    }
    Routine Inner() {
        steps.push_back("inner-start");
        co_await WaitFrame{};
        co_await WaitFrame{};
        steps.push_back("inner-end");
    }
    Routine Outer(Runner* other) {
        steps.push_back("outer-start");
        co_await other->StartRoutine(other->Inner());
        steps.push_back("outer-after");
    }
    Routine Immediate() {
        steps.push_back("immediate");
        co_return;
    }
    std::vector<double> ticks;  // game times at which Ticker woke
    Routine Ticker(float period) {
        for (;;) {
            co_await WaitSeconds{period};
            ticks.push_back(GetScene().GetEngine().Time().Time());
        }
    }
    Routine WaitsForSignal(std::shared_ptr<const RoutineSignal> signal) {
        steps.push_back("waiting");
        co_await WaitSignal{signal.get()};
        steps.push_back("signalled");
    }
    Routine WaitsForImmediate() {
        co_await StartRoutine(Immediate());
        steps.push_back("went-on");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<Runner>("TestRunner");
        obj = e.GetScene().CreateObject("r");
        r = obj->AddComponent<Runner>();
    }
    test::TestEngine e;
    SceneObject* obj = nullptr;
    Runner* r = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
    r->StartRoutine(r->Steps());
    EXPECT_EQ(r->steps, std::vector<std::string>{"start"});
    e.Frames(1);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"start", "frame"}));
    e.Frames(59);  // 59/60 s of game time after the wait began
    EXPECT_EQ(r->steps.size(), 2u);
    e.Frames(2);
    EXPECT_EQ(r->steps.back(), "game");
}

TEST_F(RoutineTest, GameWaitsStandStillWhenPausedWhileRealWaitsGoOn) {
    e->Time().SetTimeScale(1e-6f);
    r->StartRoutine(r->GameWait(0.5f));
    r->StartRoutine(r->RealWait(0.5f));
    e.Frames(31);
    EXPECT_EQ(r->steps, std::vector<std::string>{"real"});
    e->Time().SetTimeScale(1.0f);
    e.Frames(31);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, WaitingForAnotherRoutineResumesInTheFrameItFinishes) {
    SceneObject* o2 = e.GetScene().CreateObject("r2");
    auto* other = o2->AddComponent<Runner>();
    r->StartRoutine(r->Outer(other));
    EXPECT_EQ(r->steps, std::vector<std::string>{"outer-start"});
    EXPECT_EQ(other->steps, std::vector<std::string>{"inner-start"});
    e.Frames(1);
    EXPECT_EQ(r->steps.size(), 1u);
    e.Frames(1);
    EXPECT_EQ(other->steps.back(), "inner-end");
    EXPECT_EQ(r->steps.back(), "outer-after");
}

// Outside work (an HTTP reply) is handed back through PostToMainThread and
// sets the signal; the routine goes on in that frame's routine step, and only
// then. A signal set before the wait does not wait at all.
TEST_F(RoutineTest, ASignalWaitResumesInTheFrameTheSignalIsSet) {
    auto signal = std::make_shared<RoutineSignal>();
    r->StartRoutine(r->WaitsForSignal(signal));
    e.Frames(5);
    EXPECT_EQ(r->steps, std::vector<std::string>{"waiting"});
    e->PostToMainThread(obj, [signal] { signal->set = true; });
    e.Frames(1);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"waiting", "signalled"}));
    EXPECT_EQ(e->Routines().RunningCount(r), 0);

    auto already = std::make_shared<RoutineSignal>();
    already->set = true;
    r->steps.clear();
    r->StartRoutine(r->WaitsForSignal(already));
    EXPECT_EQ(r->steps, (std::vector<std::string>{"waiting", "signalled"}));
}

TEST_F(RoutineTest, AWaitForARoutineThatEndedAtOnceGoesOnAtOnce) {
    r->StartRoutine(r->WaitsForImmediate());
    EXPECT_EQ(r->steps, (std::vector<std::string>{"immediate", "went-on"}));
}

TEST_F(RoutineTest, StoppingEndsRoutinesAndTheirWaitersStayWaiting) {
    SceneObject* o2 = e.GetScene().CreateObject("r2");
    auto* other = o2->AddComponent<Runner>();
    RoutineHandle outer = r->StartRoutine(r->Outer(other));
    other->StopAllRoutines();
    e.Frames(5);
    EXPECT_EQ(other->steps, std::vector<std::string>{"inner-start"});
    // The waiter never goes on, but stays stoppable.
    EXPECT_EQ(r->steps, std::vector<std::string>{"outer-start"});
    EXPECT_TRUE(outer.IsRunning());
    r->StopAllRoutines();
    EXPECT_FALSE(outer.IsRunning());
    EXPECT_FALSE(outer.IsDone());
}

TEST_F(RoutineTest, DeactivatingTheObjectEndsItsRoutinesButDisablingDoesNot) {
    r->StartRoutine(r->Steps());
    r->SetEnabled(false);
    e.Frames(1);
    EXPECT_EQ(r->steps.back(), "frame");
    obj->SetActive(false);
    obj->SetActive(true);
    e.Frames(120);
    EXPECT_EQ(r->steps.back(), "frame");
    EXPECT_EQ(e->Routines().RunningCount(r), 0);
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
    r->StartRoutine(r->Steps());
    e.GetScene().Destroy(obj);
    e.Frames(1);
    e.Frames(120);
    EXPECT_EQ(e->Routines().LiveRoutines(), 0u);
}

// Many timed routines, some of them stopped and others started on the way
// (the scheduler's list is compacted round the sleepers): each wakes on the
// first frame its wait is over, never earlier and never a frame later.
TEST_F(RoutineTest, TimedWaitsWakeOnTimeWhileOthersComeAndGo) {
    std::vector<Runner*> runners;
    auto add = [&](int i) {
        Runner* x = e.GetScene().CreateObject("t")->AddComponent<Runner>();
        x->StartRoutine(x->Ticker(0.05f + 0.037f * static_cast<float>(i % 7)));
        runners.push_back(x);
    };
    for (int i = 0; i < 30; ++i) add(i);
    for (int f = 0; f < 240; ++f) {
        e.Frames(1);
        if (f == 40 || f == 130) {
            for (size_t i = 0; i < runners.size(); i += 3) runners[i]->StopAllRoutines();
        }
        if (f == 70) {
            for (int i = 30; i < 40; ++i) add(i);
        }
    }
    const double frame = e->Time().DeltaTime();
    int checked = 0;
    for (size_t i = 0; i < runners.size(); ++i) {
        const std::vector<double>& t = runners[i]->ticks;
        const double period = 0.05 + 0.037 * static_cast<double>(static_cast<int>(i) % 7);
        for (size_t k = 1; k < t.size(); ++k) {
            ASSERT_GE(t[k] - t[k - 1], period - 1e-6) << "runner " << i << " woke early at tick " << k;
            ASSERT_LT(t[k] - t[k - 1], period + frame + 1e-6) << "runner " << i << " woke late at tick " << k;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
    // The stopped ones stopped: the first runner lost its routine at frame 40.
    EXPECT_LT(runners[0]->ticks.size(), runners[1]->ticks.size());
}

TEST_F(RoutineTest, ScheduledOperationsRunOnGameTimeAndCancelTogether) {
    r->Invoke("Ping", 0.5f);
    r->Invoke("Ping", 1.0f);
    EXPECT_TRUE(r->IsInvoking());
    e.Frames(29);
    EXPECT_EQ(r->pings, 0);
    e.Frames(2);
    EXPECT_EQ(r->pings, 1);
    r->CancelInvoke();
    e.Frames(60);
    EXPECT_EQ(r->pings, 1);
    EXPECT_FALSE(r->IsInvoking());
    // Slowed time slows them too.
    e->Time().SetTimeScale(0.5f);
    r->Invoke("Ping", 0.5f);
    e.Frames(55);
    EXPECT_EQ(r->pings, 1);
    e.Frames(10);
    EXPECT_EQ(r->pings, 2);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothing) {
    obj->SetActive(false);
    RoutineHandle h = r->StartRoutine(r->Steps());
    EXPECT_FALSE(h.Valid());
    EXPECT_TRUE(r->steps.empty());
}

}  // namespace
}  // namespace bt
