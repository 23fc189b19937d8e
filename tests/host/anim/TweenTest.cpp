// Tweens: timing in real and game time, easing, completion, shaking.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "host/Log.h"
#include "host/TestEngine.h"
#include "host/tween/Easing.h"
#include "host/tween/Tween.h"

namespace bt {
namespace {

// The camera's fly sequence in small: out, shake, back, done.
class FlyProbe : public Component {
public:
    // The "oncomplete" strings in the tweens below name these operations, so a renamed entry here
    // must be renamed in those strings too.
    static void Reflect(Fields<FlyProbe>& f) {
        f.Operation("Shake", &FlyProbe::Shake);
        f.Operation("MoveBack", &FlyProbe::MoveBack);
        f.Operation("Done", &FlyProbe::Done);
        f.Operation("Count", &FlyProbe::Count);
    }
    void Shake() {
        // Frame numbers double as flags: 0 means "not reached yet", which the sampling loop of the
        // completion test relies on.
        shakeFrame = Frame();
        // Started from inside the completion of the move before it. No "time" is given, so the
        // shake runs for the default second, as the move back does.
        Tween::ShakePosition(*Owner(), Tween::Hash("amount", glm::vec3(0.3f), "ignoretimescale", true,
                                                   "oncomplete", "MoveBack"));
    }
    void MoveBack() {
        backFrame = Frame();
        Tween::MoveTo(*Owner(), Tween::Hash("position", home, "easetype", "easeInOutBack", "ignoretimescale",
                                            true, "oncomplete", "Done"));
    }
    void Done() {
        doneFrame = Frame();
        ++done;
    }
    // Adds instead of assigning, so a completion that ran twice with 3 would show as 6.
    void Count(int32_t by) { count += by; }
    uint64_t Frame() const { return GetScene().GetEngine().Time().FrameCount(); }

    glm::vec3 home{0.0f};
    uint64_t shakeFrame = 0, backFrame = 0, doneFrame = 0;
    int done = 0;
    int count = 0;
};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<FlyProbe>("FlyProbe");
        obj = engine.GetScene().CreateObject("Camera Rig");
        probe = obj->AddComponent<FlyProbe>();
    }
    // The order of these two matters: the tween system is built on the engine, so it must be
    // declared after it, and is then destroyed before it.
    test::TestEngine engine;
    TweenSystem tweens{*engine};
    // Plain pointers to what the scene created; the fixture does not delete them.
    SceneObject* obj = nullptr;
    FlyProbe* probe = nullptr;
};

TEST_F(TweenTest, RealTimeTweenFinishesOnTimeWhileTheGameIsPaused) {
    // The scale holds for the whole engine, so the two moves differ just in "ignoretimescale".
    engine->Time().SetTimeScale(GameTime::PAUSED_SCALE);
    SceneObject* slow = engine.GetScene().CreateObject("Slow");
    ASSERT_TRUE(Tween::MoveTo(*obj, Tween::Hash("position", glm::vec3(10, 0, 0), "easetype", "linear",
                                                "ignoretimescale", true, "oncomplete", "Done")));
    ASSERT_TRUE(Tween::MoveTo(*slow, Tween::Hash("position", glm::vec3(10, 0, 0), "easetype", "linear")));
    // At 60 frames a second this is half of the default one second: 10 * 30 / 60 = 5.
    engine.Frames(30);
    EXPECT_NEAR(obj->GetTransform().Position().x, 5.0f, 0.01f);
    // A small bound instead of zero leaves room for a paused scale that is tiny but not exactly 0.
    EXPECT_LT(slow->GetTransform().Position().x, 1e-3f);
    // Frame 59, one short of the end: x is about 9.83 and the completion must not have run.
    engine.Frames(29);
    EXPECT_EQ(probe->done, 0);
    EXPECT_LT(obj->GetTransform().Position().x, 10.0f);
    // Frame 61. The spare frame absorbs rounding in the summed frame times.
    engine.Frames(2);
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(obj->GetTransform().Position(), glm::vec3(10, 0, 0)) << "lands exactly on the end";
    EXPECT_FALSE(Tween::IsTweening(*obj));
    EXPECT_TRUE(Tween::IsTweening(*slow));
}

TEST_F(TweenTest, EveryEasingStartsAndEndsExactly) {
    // Relies on the enumerators running from 0 without gaps and COUNT coming last; a new easing is
    // then covered without a change here.
    for (int i = 0; i < static_cast<int>(EaseType::COUNT); ++i) {
        const auto type = static_cast<EaseType>(i);
        SCOPED_TRACE(EaseTypeName(type));
        // Compared exactly, not within a tolerance: a curve that ends at 0.9999 would leave a move
        // just off its target.
        EXPECT_EQ(Ease(type, 0.0f), 0.0f);
        EXPECT_EQ(Ease(type, 1.0f), 1.0f);
        EXPECT_EQ(ParseEaseType(EaseTypeName(type)), type);
        // No jump at the ends: values just inside lie close to the ends.
        EXPECT_NEAR(Ease(type, 1e-4f), 0.0f, 0.02f);
        EXPECT_NEAR(Ease(type, 1.0f - 1e-4f), 1.0f, 0.02f);
    }
}

TEST_F(TweenTest, InOutBackOvershootsAtBothEnds) {
    // Each bound starts at the opposite end of the range, so the samples at 0 and 1 already
    // replace both.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i <= 100; ++i) {
        const float v = Ease(EaseType::EASE_IN_OUT_BACK, static_cast<float>(i) / 100.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -0.05f);
    EXPECT_GT(hi, 1.05f);
    EXPECT_NEAR(Ease(EaseType::EASE_IN_OUT_BACK, 0.5f), 0.5f, 1e-6f);
    // In-out sine is (1 - cos(pi t)) / 2, at a quarter (1 - 0.7071068) / 2 = 0.1464466.
    EXPECT_NEAR(Ease(EaseType::EASE_IN_OUT_SINE, 0.25f), 0.1464466f, 1e-5f);
    // Out quad is 1 - (1 - t)^2, half way 1 - 0.25 = 0.75.
    EXPECT_NEAR(Ease(EaseType::EASE_OUT_QUAD, 0.5f), 0.75f, 1e-6f);
}

TEST_F(TweenTest, EasingNamesAreMatchedLoosely) {
    // Case, hyphens and underscores make no difference to the match.
    for (const char* name : {"easeInOutBack", "easeinoutback", "ease-in-out-back", "EASE_IN_OUT_BACK"}) {
        EXPECT_EQ(ParseEaseType(name), EaseType::EASE_IN_OUT_BACK) << name;
    }
    EXPECT_FALSE(ParseEaseType("wobbly").has_value());
}

TEST_F(TweenTest, CompletionRunsOnceAndMayStartTheNextTween) {
    probe->home = glm::vec3(0, 0, 0);
    // The 240 frames below are 4 real seconds but just 0.4 game seconds, so a link of the chain
    // that ran in game time would not finish.
    engine->Time().SetTimeScale(0.1f);  // slow motion does not stretch real-time tweens
    ASSERT_TRUE(Tween::MoveTo(*obj, Tween::Hash("position", glm::vec3(4, 0, 8), "easetype", "easeInOutBack",
                                                "oncomplete", "Shake", "ignoretimescale", true)));
    glm::vec3 shakeMin(1e9f), shakeMax(-1e9f);
    for (int i = 0; i < 240; ++i) {
        // One frame at a time, because the extremes of the shake have to be sampled at every
        // position it takes.
        engine.Frames(1);
        // True from the frame the shake starts until the frame before the move back starts, so
        // neither move widens the measured range.
        if (probe->shakeFrame != 0 && probe->backFrame == 0) {
            shakeMin = glm::min(shakeMin, obj->GetTransform().Position());
            shakeMax = glm::max(shakeMax, obj->GetTransform().Position());
        }
    }
    EXPECT_EQ(probe->done, 1);
    // The tolerance grows by a frame with each link, since every completion may fall a frame late
    // and the next tween starts from there.
    EXPECT_NEAR(static_cast<double>(probe->shakeFrame), 60.0, 1.0);
    EXPECT_NEAR(static_cast<double>(probe->backFrame), 120.0, 2.0);
    EXPECT_NEAR(static_cast<double>(probe->doneFrame), 180.0, 3.0) << "three one-second tweens";
    EXPECT_EQ(obj->GetTransform().Position(), glm::vec3(0.0f));
    // The shake stayed within its amount around the point it started from.
    EXPECT_GE(shakeMin.x, 4.0f - 0.3f - 1e-5f);
    // Starting from (4, 0, 8) with an amount of 0.3, x may not go below 3.7 nor z above 8.3; the
    // 1e-5 allows for float rounding.
    EXPECT_LE(shakeMax.z, 8.0f + 0.3f + 1e-5f);
    EXPECT_GT(shakeMax.x - shakeMin.x, 0.05f) << "it did shake";
}

TEST_F(TweenTest, ShakeReturnsToItsStart) {
    // A start away from the origin tells a return to the start from a reset to zero.
    obj->GetTransform().SetPosition({1, 2, 3});
    ASSERT_TRUE(
        Tween::ShakePosition(*obj, Tween::Hash("amount", glm::vec3(1, 0, 1), "time", 0.5, "islocal", true)));
    bool moved = false;
    // Half a second is 30 frames, so all 29 samples fall inside the shake.
    for (int i = 0; i < 29; ++i) {
        engine.Frames(1);
        const glm::vec3 p = obj->GetTransform().Position();
        // One differing frame is enough, as a single offset may happen to be close to zero.
        moved = moved || p != glm::vec3(1, 2, 3);
        // The amount is 0 on y, so y has to stay exactly as it was, while x may range from 0 to 2.
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_LE(std::abs(p.x - 1.0f), 1.0f);
    }
    EXPECT_TRUE(moved);
    engine.Frames(2);
    EXPECT_EQ(obj->GetTransform().Position(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(Tween::IsTweening(*obj));
}

TEST_F(TweenTest, StopEndsWithoutCompletionAndANewMoveReplacesTheOld) {
    ASSERT_TRUE(Tween::MoveTo(*obj, Tween::Hash("position", glm::vec3(5, 0, 0), "oncomplete", "Done")));
    engine.Frames(10);
    Tween::Stop(*obj);
    EXPECT_FALSE(Tween::IsTweening(*obj));
    const glm::vec3 stoppedAt = obj->GetTransform().Position();
    // The stopped move had 50 frames left; 70 would have brought it to its end and called Done.
    engine.Frames(70);
    EXPECT_EQ(obj->GetTransform().Position(), stoppedAt);
    EXPECT_EQ(probe->done, 0);

    ASSERT_TRUE(Tween::MoveTo(*obj, Tween::Hash("position", glm::vec3(5, 0, 0), "oncomplete", "Done")));
    engine.Frames(10);
    // Replaces a move that is 10 frames in. It takes half a second, and its completion passes 3 to
    // Count.
    ASSERT_TRUE(Tween::MoveTo(
        *obj, Tween::Hash("x", -5, "time", 0.5f, "oncomplete", "Count", "oncompleteparams", 3)));
    // Longer than the 30 frames of the new move and the 50 left of the old one, so a surviving old
    // move would have shown itself in done.
    engine.Frames(90);
    EXPECT_EQ(probe->done, 0) << "the replaced move never completes";
    EXPECT_EQ(probe->count, 3);
    EXPECT_EQ(obj->GetTransform().Position().x, -5.0f);
    EXPECT_EQ(obj->GetTransform().Position().y, stoppedAt.y) << "only the axis given moves";
}

TEST_F(TweenTest, DelayPathAndCallbacks) {
    int called = 0;
    // From the origin the path has two legs of 2 units each, so its first point lies at half its
    // length.
    const std::vector<glm::vec3> path = {{0, 0, 2}, {2, 0, 2}};
    ASSERT_TRUE(Tween::MoveTo(*obj, Tween::Hash("path", path, "time", 0.5f, "delay", 0.5f, "easetype",
                                                "linear", "oncomplete", TweenCallback{obj, [&called] { ++called; }})));
    // The delay of 0.5 s is 30 frames; this stops one short of it.
    engine.Frames(29);
    EXPECT_EQ(obj->GetTransform().Position(), glm::vec3(0.0f)) << "still waiting out the delay";
    // Frame 45 is 15 frames into the 30 of the motion, which is half way. The tolerance covers a
    // frame of travel, 4 / 30 = 0.13 units.
    engine.Frames(16);
    const glm::vec3 mid = obj->GetTransform().Position();
    EXPECT_NEAR(mid.z, 2.0f, 0.25f) << "passes the first point half way";
    // Frame 65, past the end at 60. The callback refers to a local, so it has to fall due while
    // this body still runs.
    engine.Frames(20);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(obj->GetTransform().Position(), glm::vec3(2, 0, 2));
}

TEST_F(TweenTest, BadArgumentsAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        TweenArgs args;
        // A part of the message that must appear in it, so the rest of the wording may change.
        const char* reason;
    };
    const Case cases[] = {
        {"unknown easing", Tween::Hash("position", glm::vec3(1), "easetype", "wobbly"),
         "unknown easing 'wobbly'"},
        {"unknown argument", Tween::Hash("position", glm::vec3(1), "colour", 1), "unknown argument 'colour'"},
        {"no target", Tween::Hash("time", 2), "needs"},
        {"negative time", Tween::Hash("position", glm::vec3(1), "time", -1), "'time'"},
        {"wrong type", Tween::Hash("position", "there"), "'position'"},
    };
    // The console setting is global and has to be turned on again below. The checks in between are
    // EXPECTs, because a failed ASSERT would return with it still off.
    Log::SetConsole(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TweenStart s = Tween::MoveTo(*obj, c.args);
        EXPECT_FALSE(s);
        EXPECT_NE(s.error.find(c.reason), std::string::npos) << s.error;
    }
    Log::SetConsole(true);
    // A refused start leaves no tween behind.
    EXPECT_FALSE(Tween::IsTweening(*obj));
}

// Starts moves of other objects; their completions reach back into it.
class Mover : public Component {
public:
    // Offers no operations: its completions are callables, not names.
    static void Reflect(Fields<Mover>&) {}
    // A failed ASSERT here leaves just this method, not the calling test. The counter behind calls
    // must outlive the move, as the completion writes through the pointer.
    void Move(SceneObject& what, float time, int* calls, std::function<void()> also = {}) {
        ASSERT_TRUE(Tween::MoveTo(what, Tween::Hash("position", glm::vec3(3, 0, 0), "time", time, "easetype", "linear",
                                                    "oncomplete", TweenCallback{this, [this, calls, also] {
                                                        ++landed;  // reads freed memory if called late
                                                        ++*calls;
                                                        // Calling an empty std::function would throw, and
                                                        // most callers pass none.
                                                        if (also) also();
                                                    }})));
    }
    int landed = 0;
};

// A completion whose owner is gone when it falls due is never called: the
// callable's owner (a component, or its object) destroyed at once, at the end
// of the frame, or by another completion of the same frame; an operation's
// named receiver destroyed, which is not sent to the tweened object instead.
TEST_F(TweenTest, CompletionOfAGoneOwnerIsNeverCalled) {
    ComponentRegistry::Global().Register<Mover>("Mover");
    enum class Gone { NONE, COMPONENT_NOW, COMPONENT_AT_FRAME_END, OBJECT_AT_FRAME_END, BY_EARLIER_COMPLETION };
    const struct {
        const char* name;
        Gone gone;
        int calls;
    } cases[] = {
        {"owner lives", Gone::NONE, 1},
        {"owner component destroyed at once", Gone::COMPONENT_NOW, 0},
        {"owner component destroyed at the end of a frame", Gone::COMPONENT_AT_FRAME_END, 0},
        {"owner's object destroyed", Gone::OBJECT_AT_FRAME_END, 0},
        {"owner destroyed by a completion due the same frame", Gone::BY_EARLIER_COMPLETION, 0},
    };
    Scene& scene = engine.GetScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* starter = scene.CreateObject("Starter");
        Mover* owner = starter->AddComponent<Mover>();
        SceneObject* moved = scene.CreateObject("Moved");
        int calls = 0;
        int earlierCalls = 0;
        if (c.gone == Gone::BY_EARLIER_COMPLETION) {
            // Started first, so due first in the frame both end in.
            SceneObject* other = scene.CreateObject("Other");
            Mover* first = scene.CreateObject("First")->AddComponent<Mover>();
            // Both moves last 0.5 s and start in the same frame, so this destroys the second owner
            // when its own completion is already due.
            first->Move(*other, 0.5f, &earlierCalls, [&scene, owner] { scene.DestroyImmediate(owner); });
        }
        owner->Move(*moved, 0.5f, &calls);
        // 10 of the 30 frames, so the owner goes while its move is under way.
        engine.Frames(10);
        switch (c.gone) {
            case Gone::COMPONENT_NOW:
                scene.DestroyImmediate(owner);
                break;
            case Gone::COMPONENT_AT_FRAME_END:
                scene.Destroy(owner);
                break;
            case Gone::OBJECT_AT_FRAME_END:
                scene.Destroy(starter);
                break;
            case Gone::NONE:
            case Gone::BY_EARLIER_COMPLETION:
                break;
        }
        // Frame 50 in all, well past the end at 30.
        engine.Frames(40);
        EXPECT_EQ(moved->GetTransform().Position(), glm::vec3(3, 0, 0)) << "the move itself runs to its end";
        EXPECT_EQ(calls, c.calls);
        // Shows that the earlier completion did run, and with it the destruction this case is
        // about.
        if (c.gone == Gone::BY_EARLIER_COMPLETION) {
            EXPECT_EQ(earlierCalls, 1);
        }
        // In the other cases the owner is destroyed by now and the pointer must not be read.
        if (c.gone == Gone::NONE) {
            EXPECT_EQ(owner->landed, 1);
        }
        EXPECT_EQ(tweens.ActiveCount(), 0u);
    }

    // The operation's named receiver is gone: not redirected to the tweened
    // object, whose probe offers the same operation.
    SceneObject* listener = scene.CreateObject("Listener");
    FlyProbe* named = listener->AddComponent<FlyProbe>();
    ASSERT_TRUE(Tween::MoveTo(*obj, Tween::Hash("position", glm::vec3(1), "time", 0.5f, "oncompletetarget",
                                                static_cast<Component*>(named), "oncomplete", "Done")));
    engine.Frames(10);
    // From here on named dangles, so the check below reads the other probe, the one a redirected
    // call would reach.
    scene.Destroy(named);
    engine.Frames(40);
    EXPECT_FALSE(Tween::IsTweening(*obj));
    EXPECT_EQ(probe->done, 0) << "the tweened object's own probe";
}

TEST_F(TweenTest, CallableWithoutALiveOwnerIsRefused) {
    Log::SetConsole(false);
    // Refused when the tween is started, not silently dropped when it falls due.
    const TweenStart s = Tween::MoveTo(*obj, Tween::Hash("position", glm::vec3(1), "oncomplete",
                                                         TweenCallback{nullptr, [] {}}));
    Log::SetConsole(true);
    EXPECT_FALSE(s);
    EXPECT_NE(s.error.find("owner"), std::string::npos) << s.error;
}

TEST_F(TweenTest, DestroyedTargetDropsItsTween) {
    SceneObject* other = engine.GetScene().CreateObject("Other");
    // The receiver is the fixture's object, which lives on, so a missing Done can be put down to
    // the tweened object going, not the receiver.
    ASSERT_TRUE(Tween::MoveTo(
        *other, Tween::Hash("position", glm::vec3(1), "oncompletetarget", obj, "oncomplete", "Done")));
    engine.Frames(5);
    engine.GetScene().Destroy(other);
    // Frame 85, well past the 60 the move would have taken.
    engine.Frames(80);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(probe->done, 0);
}

}  // namespace
}  // namespace bt
