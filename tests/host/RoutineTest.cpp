// Timed routines and scheduled operations.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <random>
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


// ---- which routines a frame resumes, and in what order ----------------------

// One kind of wait, as a routine step: each case below starts routines
// that wait in one of these ways and logs where they went on.
enum class WaitKind { GAME, REAL, FRAME, SIGNAL };

class Logger : public Component {
public:
    static void Reflect(Fields<Logger>&) {}
    std::vector<std::string>* log = nullptr;
    std::vector<uint64_t>* frames = nullptr;  // frame counts at which each step ran
    RoutineSignal* signal = nullptr;
    Routine Waits(std::string name, WaitKind kind, float seconds) {
        switch (kind) {
            case WaitKind::GAME: co_await WaitSeconds{seconds}; break;
            case WaitKind::REAL: co_await WaitRealSeconds{seconds}; break;
            case WaitKind::FRAME: co_await WaitFrame{}; break;
            case WaitKind::SIGNAL: co_await WaitSignal{signal}; break;
        }
        if (log) log->push_back(name);
        if (frames) frames->push_back(GetScene().GetEngine().Time().FrameCount());
    }
    // Destroys another object at once from inside the routine step.
    Routine Kills(SceneObject* victim) {
        co_await WaitFrame{};
        if (log) log->push_back("kill");
        GetScene().DestroyImmediate(victim);
    }
    // Runs a callable at its first frame step (before the frame's routines).
    std::function<void(Logger&)> onFrame;
    void OnFrame() override {
        if (onFrame) {
            auto f = std::move(onFrame);
            onFrame = nullptr;
            f(*this);
        }
    }
};

Routine AwaitThen(Logger* self, RoutineHandle other, std::string name) {
    co_await other;
    self->log->push_back(name);
}

class RoutineOrderTest : public ::testing::Test {
protected:
    void SetUp() override { ComponentRegistry::Global().Register<Logger>("TestLogger"); }
    Logger* Make(const char* name) {
        Logger* l = e.GetScene().CreateObject(name)->AddComponent<Logger>();
        l->log = &log;
        l->signal = &signal;
        return l;
    }
    test::TestEngine e;
    std::vector<std::string> log;
    RoutineSignal signal;
};

// Routines due in the same frame resume in the order they were started,
// whatever queue they waited in and however their wake times compare.
TEST_F(RoutineOrderTest, RoutinesDueInOneFrameResumeInStartOrder) {
    struct Case {
        const char* name;
        WaitKind kind;
        float seconds;
    };
    // All over by the next frame (1/60 s); wake times fall against start order.
    const Case cases[] = {
        {"game-late", WaitKind::GAME, 0.016f}, {"frame", WaitKind::FRAME, 0.0f},
        {"real", WaitKind::REAL, 0.012f},      {"signal", WaitKind::SIGNAL, 0.0f},
        {"game-mid", WaitKind::GAME, 0.008f},  {"real-early", WaitKind::REAL, 0.001f},
        {"game-early", WaitKind::GAME, 0.0f},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Logger* l = Make(c.name);
        l->StartRoutine(l->Waits(c.name, c.kind, c.seconds));
        expected.push_back(c.name);
    }
    signal.set = true;
    EXPECT_TRUE(log.empty());
    e.Frames(1);
    EXPECT_EQ(log, expected);
}

// Many routines with scattered waits: each frame's wakers come in start
// order, and the same draw of waits wakes the same routines in every frame.
TEST_F(RoutineOrderTest, ScatteredWaitsWakeInStartOrderEveryFrame) {
    std::mt19937 draw(7);
    std::uniform_real_distribution<float> seconds(0.0f, 0.4f);
    std::vector<uint64_t> frames;
    const int n = 200;
    std::vector<double> due;
    for (int i = 0; i < n; ++i) {
        Logger* l = Make("s");
        l->frames = &frames;
        const float w = seconds(draw);
        l->StartRoutine(l->Waits(std::to_string(i), i % 3 == 0 ? WaitKind::REAL : WaitKind::GAME, w));
        due.push_back(static_cast<double>(w));
    }
    e.Frames(40);
    ASSERT_EQ(log.size(), static_cast<size_t>(n));
    const double dt = e->Time().DeltaTime();
    for (size_t k = 0; k < log.size(); ++k) {
        const int i = std::stoi(log[k]);
        // The first frame after the start whose clock reaches the wait's end.
        const uint64_t woke = frames[k];
        const double end = due[static_cast<size_t>(i)];
        ASSERT_GE(woke, 1u);
        EXPECT_GE(static_cast<double>(woke) * dt + 1e-6, end) << "routine " << i << " woke early";
        if (woke > 1) {
            EXPECT_LT(static_cast<double>(woke - 1) * dt, end + 1e-6) << "routine " << i << " woke late";
        }
        if (k > 0 && frames[k - 1] == woke) {
            EXPECT_LT(std::stoi(log[k - 1]), i) << "frame " << woke << " out of start order";
        }
    }
}

// Routines that wait again and again with a few lengths (as enemies step
// their chase), more lengths than the scheduler keeps in order by length,
// mixed with one-off waits: every step ends in the first frame whose clock
// reaches it, and the steps of one frame run in start order.
Routine Repeats(Logger* self, int id, float seconds, int times, std::vector<std::pair<int, uint64_t>>* steps,
                std::vector<double>* ends) {
    Engine& engine = self->GetScene().GetEngine();
    for (int k = 0; k < times; ++k) {
        ends->push_back(engine.Time().Time() + seconds);
        const size_t mine = ends->size() - 1;
        co_await WaitSeconds{seconds};
        steps->push_back({id, engine.Time().FrameCount()});
        // The step that ended: its wait's end, and the clock that let it go.
        (*ends)[mine] = (*ends)[mine] - engine.Time().Time();
    }
}

TEST_F(RoutineOrderTest, RepeatedWaitsOfAFewLengthsWakeOnTimeInStartOrder) {
    const float lengths[] = {0.25f, 0.3f, 0.5f, 0.1f, 0.7f, 0.05f};  // more than the lanes
    std::mt19937 draw(11);
    std::uniform_real_distribution<float> oneOff(0.0f, 0.6f);
    std::vector<std::pair<int, uint64_t>> steps;
    std::vector<double> slack;  // per step: wait end minus the clock it woke at (<= 0, > -dt)
    const int n = 120;
    for (int i = 0; i < n; ++i) {
        Logger* l = Make("r");
        const bool repeats = i % 4 != 3;
        const float seconds = repeats ? lengths[static_cast<size_t>(i) % std::size(lengths)] : oneOff(draw);
        l->StartRoutine(Repeats(l, i, seconds, repeats ? 12 : 1, &steps, &slack));
        if (i % 10 == 9) e.Frames(1);  // they start over several frames
    }
    e.Frames(600);
    const double dt = e->Time().DeltaTime();
    size_t expected = 0;
    for (int i = 0; i < n; ++i) expected += i % 4 != 3 ? 12 : 1;
    ASSERT_EQ(steps.size(), expected);
    ASSERT_EQ(slack.size(), expected);
    for (size_t k = 0; k < slack.size(); ++k) {
        EXPECT_LE(slack[k], 1e-6) << "step " << k << " woke before its wait ended";
        EXPECT_GT(slack[k], -dt - 1e-6) << "step " << k << " woke a frame late";
    }
    for (size_t k = 1; k < steps.size(); ++k) {
        if (steps[k - 1].second == steps[k].second) {
            EXPECT_LT(steps[k - 1].first, steps[k].first) << "frame " << steps[k].second << " out of start order";
        }
    }
}

// A wait begun before the frame's routine step (in a frame callback) or
// inside it (by a routine) is never over in that same step, even if it is
// zero long: it goes on in the next frame's step, and not later.
TEST_F(RoutineOrderTest, AZeroWaitBegunInAFrameGoesOnInTheNextFrame) {
    struct Case {
        const char* name;
        WaitKind kind;
    };
    const Case cases[] = {{"game", WaitKind::GAME}, {"real", WaitKind::REAL}, {"frame", WaitKind::FRAME}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> frames;
        uint64_t started = 0;
        // From a frame callback.
        Logger* a = Make("a");
        a->frames = &frames;
        a->onFrame = [&, kind = c.kind](Logger& self) {
            started = self.GetScene().GetEngine().Time().FrameCount();
            self.StartRoutine(self.Waits("from-frame", kind, 0.0f));
        };
        e.Frames(2);  // its first frame step runs on the frame after it was made
        ASSERT_NE(started, 0u);
        e.Frames(2);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], started + 1);
        // From a routine step: the starter's wait ends at once.
        frames.clear();
        Logger* b = Make("b");
        b->frames = &frames;
        struct Starter {
            static Routine Run(Logger* self, WaitKind kind, uint64_t* at) {
                co_await WaitSeconds{0.0f};
                *at = self->GetScene().GetEngine().Time().FrameCount();
                self->StartRoutine(self->Waits("from-routine", kind, 0.0f));
            }
        };
        b->StartRoutine(Starter::Run(b, c.kind, &started));
        e.Frames(4);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], started + 1);
        e.GetScene().DestroyImmediate(a->Owner());
        e.GetScene().DestroyImmediate(b->Owner());
    }
}

// Waits of zero or less seconds, begun while the game clock stands still
// (paused) or runs, in a frame callback or between frames: each goes on in
// the routine step of the first frame after it began, never the same one
// and never later, even though its wake time equals the clock then.
TEST_F(RoutineOrderTest, ZeroAndNegativeWaitsGoOnInTheNextFrameEvenWhenPaused) {
    struct Case {
        const char* name;
        WaitKind kind;
        float seconds;
        float scale;
        bool fromFrame;  // begun in a frame callback, else between frames
    };
    const Case cases[] = {
        {"game zero, paused, in a frame", WaitKind::GAME, 0.0f, 0.0f, true},
        {"game negative, paused, in a frame", WaitKind::GAME, -0.5f, 0.0f, true},
        {"game zero, paused, between frames", WaitKind::GAME, 0.0f, 0.0f, false},
        {"game negative, running, in a frame", WaitKind::GAME, -0.5f, 1.0f, true},
        {"game negative, running, between frames", WaitKind::GAME, -0.5f, 1.0f, false},
        {"real negative, in a frame", WaitKind::REAL, -0.5f, 1.0f, true},
        {"real negative, between frames", WaitKind::REAL, -0.5f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e->Time().SetTimeScale(c.scale);
        e.Frames(1);
        std::vector<uint64_t> frames;
        Logger* l = Make("z");
        l->frames = &frames;
        e.Frames(1);  // its first frame step is behind it
        uint64_t began = 0;
        auto begin = [&, k = c](Logger& self) {
            began = self.GetScene().GetEngine().Time().FrameCount();
            self.StartRoutine(self.Waits("z", k.kind, k.seconds));
        };
        if (c.fromFrame) {
            l->onFrame = begin;
        } else {
            begin(*l);
        }
        e.Frames(3);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], began + 1);
        e.GetScene().DestroyImmediate(l->Owner());
    }
    e->Time().SetTimeScale(1.0f);
}

// A routine whose owner is destroyed never runs again, whatever it waits
// on, even when the owner goes in the very routine step in which its wait
// is over (a routine started earlier kills it), and nothing of it is kept.
TEST_F(RoutineOrderTest, ARoutineWhoseOwnerDiedNeverRuns) {
    const WaitKind kinds[] = {WaitKind::GAME, WaitKind::REAL, WaitKind::FRAME, WaitKind::SIGNAL};
    for (WaitKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        log.clear();
        signal.set = false;
        Logger* killer = Make("killer");
        Logger* victim = Make("victim");
        killer->StartRoutine(killer->Kills(victim->Owner()));
        RoutineHandle victims = victim->StartRoutine(victim->Waits("victim-ran", kind, 0.0f));
        // One waiting for the victim's routine: that never finishes now, so it waits on.
        Logger* other = Make("other");
        RoutineHandle waiter = other->StartRoutine(AwaitThen(other, victims, "other-ran"));
        signal.set = true;
        e.Frames(1);
        EXPECT_EQ(log, std::vector<std::string>{"kill"});
        e.Frames(30);
        EXPECT_EQ(log, std::vector<std::string>{"kill"});
        EXPECT_TRUE(waiter.IsRunning());
        e.GetScene().DestroyImmediate(killer->Owner());
        e.GetScene().DestroyImmediate(other->Owner());
        e.Frames(1);
        EXPECT_EQ(e->Routines().LiveRoutines(), 0u);
    }
    // Owner destroyed at the end of the next frame, before any of its waits
    // is over: on time, on a signal, and for another object's routine that
    // finishes after that.
    log.clear();
    signal.set = false;
    Logger* doomed = Make("doomed");
    doomed->StartRoutine(doomed->Waits("game-ran", WaitKind::GAME, 0.05f));
    doomed->StartRoutine(doomed->Waits("real-ran", WaitKind::REAL, 0.05f));
    doomed->StartRoutine(doomed->Waits("signal-ran", WaitKind::SIGNAL, 0.0f));
    Runner* inner = e.GetScene().CreateObject("inner")->AddComponent<Runner>();
    doomed->StartRoutine(AwaitThen(doomed, inner->StartRoutine(inner->Inner()), "outer-ran"));
    e.GetScene().Destroy(doomed->Owner());
    e.Frames(2);
    signal.set = true;
    e.Frames(30);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(inner->steps.back(), "inner-end");
    e.GetScene().DestroyImmediate(inner->Owner());
    e.Frames(1);
    EXPECT_EQ(e->Routines().LiveRoutines(), 0u);
}

// A routine that stops its own component's routines and then waits on (or
// starts the next one and ends, as the enemies' state routines do) never
// runs that wait's continuation, and is let go.
TEST_F(RoutineOrderTest, ARoutineThatStoppedItselfNeverGoesOn) {
    Logger* l = Make("l");
    struct Self {
        static Routine Run(Logger* self, WaitKind kind) {
            self->StopAllRoutines();
            switch (kind) {
                case WaitKind::GAME: co_await WaitSeconds{0.0f}; break;
                case WaitKind::REAL: co_await WaitRealSeconds{0.0f}; break;
                case WaitKind::FRAME: co_await WaitFrame{}; break;
                case WaitKind::SIGNAL: co_await WaitSignal{self->signal}; break;
            }
            self->log->push_back("went-on");
        }
    };
    for (WaitKind kind : {WaitKind::GAME, WaitKind::REAL, WaitKind::FRAME, WaitKind::SIGNAL}) {
        l->StartRoutine(Self::Run(l, kind));
    }
    signal.set = true;
    e.Frames(5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e->Routines().LiveRoutines(), 0u);
}

// Game waits follow the time scale they are waited under; real waits do not.
TEST_F(RoutineOrderTest, GameWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
    struct Case {
        float scale;
        WaitKind kind;
        uint64_t frames;  // frames after the start until it goes on
    };
    // 0.5 s is 30 frames of 1/60 s at scale 1.
    const Case cases[] = {{1.0f, WaitKind::GAME, 30}, {0.5f, WaitKind::GAME, 60}, {2.0f, WaitKind::GAME, 15},
                          {0.5f, WaitKind::REAL, 30}, {2.0f, WaitKind::REAL, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " kind " << static_cast<int>(c.kind));
        e->Time().SetTimeScale(c.scale);
        e.Frames(1);  // the new scale is in the frame times from now on
        std::vector<uint64_t> frames;
        Logger* l = Make("t");
        l->frames = &frames;
        const uint64_t start = e->Time().FrameCount();
        l->StartRoutine(l->Waits("t", c.kind, 0.5f));
        e.Frames(static_cast<int>(c.frames) + 3);
        ASSERT_EQ(frames.size(), 1u);
        // Float frame times may put the end one frame either side of the exact count.
        EXPECT_NEAR(static_cast<double>(frames[0] - start), static_cast<double>(c.frames), 1.0);
        e.GetScene().DestroyImmediate(l->Owner());
    }
    e->Time().SetTimeScale(1.0f);
}

// Operations due in one frame run in the order they were scheduled, and an
// operation scheduled to come before those already waiting is not held up.
TEST_F(RoutineTest, ScheduledOperationsDueTogetherRunInScheduleOrder) {
    std::vector<int> ran;
    r->ScheduleCall("late", 1.0f, [&] { ran.push_back(1); });
    r->ScheduleCall("early", 0.25f, [&] { ran.push_back(2); });
    r->ScheduleCall("b", 0.48f, [&] { ran.push_back(3); });
    r->ScheduleCall("a", 0.47f, [&] { ran.push_back(4); });
    e.Frames(16);
    EXPECT_EQ(ran, std::vector<int>{2});
    e.Frames(15);
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 4}));
    e.Frames(30);
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_FALSE(r->IsInvoking());
}

}  // namespace
}  // namespace bt
