// Animator: events, triggers, blend trees, root motion, Play.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "host/Log.h"
#include "host/TestEngine.h"
#include "host/animation/AnimationLibrary.h"
#include "host/animation/AnimationSystem.h"
#include "host/animation/Animator.h"

namespace bt {
namespace {

using nlohmann::json;

// Receives animation events by operation name.
class EventProbe : public Component {
public:
    // Operation names are the strings a clip's event gives as its "function". HitWith takes an
    // int, which the event's "arg" supplies, so one probe covers events with and without an
    // argument.
    static void Reflect(Fields<EventProbe>& f) {
        f.Operation("Hit", &EventProbe::Hit);
        f.Operation("HitWith", &EventProbe::HitWith);
    }
    void Hit() { ++hits; }
    void HitWith(int32_t v) { args.push_back(v); }
    int hits = 0;
    std::vector<int32_t> args;
};

// Takes the root motion over, as an enemy steering its agent does.
class MotionProbe : public Component {
public:
    static void Reflect(Fields<MotionProbe>&) {}
    glm::vec3 total{0.0f};
    float yaw = 0.0f;
    int calls = 0;
    // With read false the callback returns before it asks for the deltas.
    // RootMotionMovesTheObjectOnlyWhenAppliedAndUnclaimed uses this to show that being called is
    // not enough: reading the deltas is what claims the motion.
    bool read = true;

protected:
    // Sums the deltas over the updates, so a test can compare the total with speed times elapsed
    // time. glm::angle gives the size of a turn without its direction, so yaw adds up magnitudes
    // and cannot tell left from right.
    void OnAnimatorMoved() override {
        ++calls;
        if (!read) return;
        auto* a = GetComponent<Animator>();
        total += a->DeltaPosition();
        yaw += glm::degrees(glm::angle(a->DeltaRotation()));
    }
};

// Shared fixture: Make turns JSON into a controller, Rig builds a character around it, and the
// tests then drive the animator. Most call Evaluate with a chosen step for exact timing; those
// that call engine.Frames go through the AnimationSystem as a running game does.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is global while SetUp runs before each test, so the same names are
        // registered again and again when several tests share a process.
        ComponentRegistry::Global().Register<EventProbe>("EventProbe");
        ComponentRegistry::Global().Register<MotionProbe>("MotionProbe");
        RegisterAnimationComponents();
        Log::SetConsole(false);
    }
    void TearDown() override { Log::SetConsole(true); }

    // A controller over the clips given, from JSON.
    std::shared_ptr<const AnimatorController> Make(const json& clips, const json& controller) {
        // Load returns an empty string on success and a message otherwise. The entry holds the
        // file name used in messages, the name FindController looks up, and the data. EXPECT is
        // used here because gtest's ASSERT macros need a function that returns void.
        std::string err =
            library.Load({{"test", "Test", json{{"clips", clips}, {"controller", controller}}}});
        EXPECT_EQ(err, "");
        return library.FindController("Test");
    }

    // An object with an animator and a small rig: Hips > Arm.
    Animator* Rig(std::shared_ptr<const AnimatorController> c) {
        // Overwrites root, hips and arm, so after a second call they refer to the newer character.
        // A test that needs a probe on the first one must add it before calling Rig again.
        root = engine.GetScene().CreateObject("Character");
        hips = engine.GetScene().CreateObject("Hips", &root->GetTransform());
        // These local positions are the bind pose, and position tracks are offsets from it. A
        // track that moves Hips by 1 on y therefore gives y = 2, and one that moves Arm by 2 on x
        // gives 2.3.
        hips->GetTransform().SetLocalPosition({0, 1, 0});
        arm = engine.GetScene().CreateObject("Arm", &hips->GetTransform());
        arm->GetTransform().SetLocalPosition({0.3f, 0.5f, 0});
        auto* a = root->AddComponent<Animator>();
        a->SetController(std::move(c));
        return a;
    }

    test::TestEngine engine;
    // Built from the engine, so it has to be declared after it: members are constructed in
    // declaration order and destroyed in reverse, which keeps the engine alive for the system's
    // whole lifetime.
    AnimationSystem system{*engine};
    AnimationLibrary library;
    // The scene owns these objects. After DestroyImmediate(root) the pointers dangle until Rig
    // sets them again.
    SceneObject* root = nullptr;
    SceneObject* hips = nullptr;
    SceneObject* arm = nullptr;
};

// The smallest controller that plays a clip: one layer and one state, with no transition that
// could leave it. What a test then sees comes from the clip alone.
json OneState(const std::string& clip) {
    return {{"layers", {{{"name", "Base"}, {"states", {{{"name", "S"}, {"clip", clip}}}}}}}};
}

// One row of the event table. The clip is 1 s long, and eventTime is in seconds from its start.
struct EventCase {
    const char* name;
    bool loop;
    float eventTime;
    std::vector<float> steps;  // seconds per update
    int expected;
};

TEST_F(AnimatorTest, EventsFireOncePerPassOfTheirTime) {
    // The steps are sums of powers of two, so float time adds up exactly and "at its time" really
    // lands on 0.25. In the looping rows 3.5 s passes 0.25, 1.25, 2.25 and 3.25, four hits, and a
    // single step of 2.5 s still reports the three passes inside it. The one-shot rows run on for
    // 3 and 5 s, well past the clip's end, to show that no second hit follows.
    const EventCase cases[] = {
        {"before its time", true, 0.25f, {0.125f, 0.0625f}, 0},
        {"at its time", true, 0.25f, {0.125f, 0.125f, 0.125f}, 1},
        {"once per loop", true, 0.25f, std::vector<float>(28, 0.125f), 4},  // 3.5 s
        {"several loops in one update", true, 0.25f, {2.5f}, 3},
        {"at time zero on entry", true, 0.0f, {0.0625f}, 1},
        {"one-shot at its end, once", false, 1.0f, std::vector<float>(24, 0.125f), 1},
        {"one-shot, never again", false, 0.5f, std::vector<float>(40, 0.125f), 1},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row loads its own controller under the same name "Test", so it starts from an empty
        // library.
        library = AnimationLibrary{};
        auto ctl = Make(json::array({{{"name", "Beat"},
                                      {"length", 1.0},
                                      {"loop", c.loop},
                                      {"events", {{{"time", c.eventTime}, {"function", "Hit"}}}}}}),
                        OneState("Beat"));
        Animator* a = Rig(ctl);
        // The probe must be there before the first Evaluate, or the event at time zero, which
        // fires on entry, would have no receiver.
        auto* probe = root->AddComponent<EventProbe>();
        for (float dt : c.steps) a->Evaluate(dt);
        EXPECT_EQ(probe->hits, c.expected);
        // Removes the character so that the next row starts without it in the scene.
        engine.GetScene().DestroyImmediate(root);
    }
}

// Nothing here calls Evaluate: the frames drive the animator through the AnimationSystem. The clip
// loops every 0.5 s with its event at 0.1 s, so one second passes it at 0.1 and 0.6, giving two
// calls with 7.
TEST_F(AnimatorTest, EventPassesItsArgumentAndRunsInTheFrame) {
    auto ctl = Make(json::array({{{"name", "Beat"},
                                  {"length", 0.5},
                                  {"loop", true},
                                  {"events", {{{"time", 0.1}, {"function", "HitWith"}, {"arg", 7}}}}}}),
                    OneState("Beat"));
    Rig(ctl);
    auto* probe = root->AddComponent<EventProbe>();
    engine.Frames(60);  // one second of game time at 60 frames
    EXPECT_EQ(probe->args, (std::vector<int32_t>{7, 7}));
}

// A goes to B on the trigger, and B returns to A by exit time alone. exitTime is a fraction of the
// clip, so 1.0 means the end of B's 0.5 s clip. A duration of 0 switches without a fade.
json TriggerController() {
    return {{"parameters", {{{"name", "Go_t"}, {"type", "trigger"}}}},
            {"layers",
             {{{"name", "Base"},
               {"states", {{{"name", "A"}, {"clip", "Loop"}}, {{"name", "B"}, {"clip", "Once"}}}},
               {"transitions",
                {{{"from", "A"}, {"to", "B"}, {"duration", 0}, {"conditions", {{{"parameter", "Go_t"}}}}},
                 {{"from", "B"}, {"to", "A"}, {"duration", 0}, {"exitTime", 1.0}}}}}}}};
}

json LoopAndOnce() {
    return json::array({{{"name", "Loop"}, {"length", 1.0}, {"loop", true}},
                        {{"name", "Once"}, {"length", 0.5}, {"loop", false}}});
}

TEST_F(AnimatorTest, TriggerFiresItsTransitionAndIsConsumed) {
    Animator* a = Rig(Make(LoopAndOnce(), TriggerController()));
    a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("A"));
    a->SetTrigger("Go_t");
    // GetBool also reads triggers, which lets the test see whether one is still waiting.
    EXPECT_TRUE(a->GetBool("Go_t"));
    a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("B"));
    EXPECT_FALSE(a->GetBool("Go_t")) << "the transition consumes the trigger";
    // B plays out and returns to A, which stays: nothing set the trigger again.
    for (int i = 0; i < 10; ++i) a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("A"));
    EXPECT_EQ(a->GetCurrentStateName(), "A");
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionUsesIt) {
    Animator* a = Rig(Make(LoopAndOnce(), TriggerController()));
    // Play enters B directly, without a transition and without using up a trigger.
    a->Play("B");
    a->SetTrigger("Go_t");  // B has no transition on it
    a->Evaluate(0.2f);
    EXPECT_TRUE(a->IsInState("B"));
    EXPECT_TRUE(a->GetBool("Go_t"));
    // B has played 0.2 s of its 0.5 s, so its exit falls within these steps. The trigger set
    // during B is still waiting when A becomes current and sends the animator to B again, this
    // time consuming it.
    for (int i = 0; i < 4; ++i) a->Evaluate(0.1f);  // back in A, which takes it at once
    EXPECT_TRUE(a->IsInState("B"));
    EXPECT_FALSE(a->GetBool("Go_t"));
    a->SetTrigger("Go_t");
    // Set and reset with no update in between, so no transition gets to see the trigger. The
    // second of updates that follows lets B finish and gives A time to leave if it wrongly could.
    a->ResetTrigger("Go_t");
    EXPECT_FALSE(a->GetBool("Go_t"));
    for (int i = 0; i < 10; ++i) a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("A")) << "a reset trigger does not fire";
}

// The event at time zero serves as an entry counter, since it fires on entering Death. Dead_b is a
// bool and is not consumed, so its condition holds in all 20 updates; a transition that restarted
// its own target would raise the count each time.
TEST_F(AnimatorTest, AnyStateTransitionLeadingToTheCurrentStateKeepsIt) {
    auto ctl =
        Make(json::array({{{"name", "Die"},
                           {"length", 1.0},
                           {"loop", false},
                           {"events", {{{"time", 0.0}, {"function", "Hit"}}}}},
                          {{"name", "Loop"}, {"length", 1.0}, {"loop", true}}}),
             {{"parameters", {{{"name", "Dead_b"}, {"type", "bool"}}, {{"name", "N_int"}, {"type", "int"}}}},
              {"layers",
               {{{"name", "Base"},
                 {"states",
                  {{{"name", "Idle"}, {"clip", "Loop"}},
                   {{"name", "Death"}, {"clip", "Die"}},
                   {{"name", "Other"}, {"clip", "Loop"}}}},
                 {"anyState",
                  {{{"to", "Death"}, {"duration", 0}, {"conditions", {{{"parameter", "Dead_b"}}}}},
                   {{"to", "Other"},
                    {"duration", 0},
                    {"conditions", {{{"parameter", "N_int"}, {"mode", "greater"}, {"value", 1}}}}}}}}}}});
    Animator* a = Rig(ctl);
    auto* probe = root->AddComponent<EventProbe>();
    // Both any-state conditions hold from the start, as 2 is greater than 1. Death is listed first
    // and has to win, and once it is current the animator must not fall through to Other either.
    a->SetInteger("N_int", 2);
    a->SetBool("Dead_b", true);
    for (int i = 0; i < 20; ++i) a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("Death"));
    EXPECT_EQ(probe->hits, 1) << "the death state is not restarted while its condition holds";
}

// The pair holds the value given to Speed_f and the weight expected for the clip High; Low takes
// the rest.
class BlendTest : public AnimatorTest, public ::testing::WithParamInterface<std::pair<float, float>> {};

TEST_P(BlendTest, FloatParameterMixesTwoClips) {
    // A key is a time followed by x, y and z, with rotations in degrees. High is listed before Low
    // although its threshold is larger, so the blend cannot rely on children being written in
    // ascending order.
    auto ctl = Make(
        json::array(
            {{{"name", "Low"},
              {"length", 1.0},
              {"loop", true},
              {"tracks", {{{"bone", "Arm"}, {"position", {{0, 0, 0, 0}}}, {"rotation", {{0, 0, 0, 0}}}}}}},
             {{"name", "High"},
              {"length", 1.0},
              {"loop", true},
              {"tracks", {{{"bone", "Arm"}, {"position", {{0, 2, 0, 0}}}, {"rotation", {{0, 0, 90, 0}}}}}}}}),
        {{"parameters", {{{"name", "Speed_f"}, {"type", "float"}}}},
         {"layers",
          {{{"name", "Base"},
            {"states",
             {{{"name", "Move"},
               {"blend",
                {{"parameter", "Speed_f"},
                 {"children",
                  {{{"clip", "High"}, {"threshold", 1}}, {{"clip", "Low"}, {"threshold", 0}}}}}}}}}}}}});
    Animator* a = Rig(ctl);
    const auto [speed, mix] = GetParam();
    a->SetFloat("Speed_f", speed);
    // Both clips have a single key, so their poses do not change with time. The small step is
    // there to write the blended pose to the bones.
    a->Evaluate(0.01f);
    const Transform& t = arm->GetTransform();
    EXPECT_NEAR(t.LocalPosition().x, 0.3f + 2.0f * mix, 1e-4f);
    EXPECT_NEAR(t.LocalPosition().y, 0.5f, 1e-5f);
    // The wide tolerance leaves room for a normalised linear blend of quaternions, which does not
    // turn evenly: at weight 0.25 it gives about 21.6 degrees where an even turn gives 22.5.
    EXPECT_NEAR(glm::degrees(glm::angle(t.LocalRotation())), 90.0f * mix, 1.5f);
}

// The thresholds are 0 and 1. Values between them mix in proportion, and values outside, -1 and 3
// here, hold the nearest clip at full weight instead of extrapolating.
INSTANTIATE_TEST_SUITE_P(Weights, BlendTest,
                         ::testing::Values(std::pair{-1.0f, 0.0f}, std::pair{0.0f, 0.0f},
                                           std::pair{0.25f, 0.25f}, std::pair{0.5f, 0.5f},
                                           std::pair{1.0f, 1.0f}, std::pair{3.0f, 1.0f}));

// Left holds Hips at x = -1 and Right at x = 1, so the x position shows the fade's weight
// directly: 0 at the middle and 1 when R has taken over.
TEST_F(AnimatorTest, CrossFadeBlendsFromTheOldStateToTheNew) {
    auto ctl = Make(json::array({{{"name", "Left"},
                                  {"length", 1.0},
                                  {"loop", true},
                                  {"tracks", {{{"bone", "Hips"}, {"position", {{0, -1, 0, 0}}}}}}},
                                 {{"name", "Right"},
                                  {"length", 1.0},
                                  {"loop", true},
                                  {"tracks", {{{"bone", "Hips"}, {"position", {{0, 1, 0, 0}}}}}}}}),
                    {{"parameters", {{{"name", "Go_b"}, {"type", "bool"}}}},
                     {"layers",
                      {{{"name", "Base"},
                        {"states", {{{"name", "L"}, {"clip", "Left"}}, {{"name", "R"}, {"clip", "Right"}}}},
                        {"transitions",
                         {{{"from", "L"},
                           {"to", "R"},
                           {"duration", 0.5},
                           {"conditions", {{{"parameter", "Go_b"}}}}}}}}}}});
    Animator* a = Rig(ctl);
    a->SetBool("Go_b", true);
    // This update starts the fade. From here on IsInState already answers for the target R,
    // although L still has weight.
    a->Evaluate(0.01f);
    EXPECT_TRUE(a->IsInTransition());
    EXPECT_TRUE(a->IsInState("R"));
    // The fade lasts 0.5 s, and the 0.01 s step that started it does not count towards it. If it
    // did, x would be about 0.04 here, far outside the tolerance.
    a->Evaluate(0.25f);  // half way
    EXPECT_NEAR(hips->GetTransform().LocalPosition().x, 0.0f, 1e-4f);
    a->Evaluate(0.3f);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_NEAR(hips->GetTransform().LocalPosition().x, 1.0f, 1e-5f);
}

// Root motion of 2 units per second along the character's own z axis, with yawRate in degrees per
// second. The clip has no bone tracks, so it affects the root alone.
json Walker(float yawRate) {
    return json::array({{{"name", "Walk"},
                         {"length", 1.0},
                         {"loop", true},
                         {"rootMotion", {{"velocity", {0, 0, 2}}, {"yawRate", yawRate}}}}});
}

TEST_F(AnimatorTest, RootMotionGoesToTheComponentThatTakesItOver) {
    Animator* a = Rig(Make(Walker(30.0f), OneState("Walk")));
    // The turn shows that the delta arrives in world space: the clip moves along local z, but the
    // probe has to see it on x. Eight steps of 0.125 s make one second, hence 2 units and 30
    // degrees.
    root->GetTransform().SetRotation(EulerDegrees({0, 90, 0}));  // forward is +x
    auto* probe = root->AddComponent<MotionProbe>();
    for (int i = 0; i < 8; ++i) a->Evaluate(0.125f);
    EXPECT_EQ(probe->calls, 8);
    EXPECT_NEAR(probe->total.x, 2.0f, 1e-4f);
    EXPECT_NEAR(probe->total.z, 0.0f, 1e-4f);
    EXPECT_NEAR(probe->yaw, 30.0f, 1e-2f);
    // The object neither moves nor turns while the probe holds the motion. That is also why the
    // summed path stays straight along x in spite of the yaw rate.
    EXPECT_NEAR(glm::length(root->GetTransform().Position()), 0.0f, 1e-6f)
        << "the receiver moves the object itself";
}

TEST_F(AnimatorTest, RootMotionReceiversFollowComponentsComingAndGoing) {
    Animator* a = Rig(Make(Walker(0.0f), OneState("Walk")));
    // An update without receivers comes first, so the animator has to notice a component added
    // after it has already run.
    a->Evaluate(0.1f);  // nobody takes it yet
    auto* first = root->AddComponent<MotionProbe>();
    a->Evaluate(0.1f);
    EXPECT_EQ(first->calls, 1);
    auto* second = root->AddComponent<MotionProbe>();
    a->Evaluate(0.1f);
    EXPECT_EQ(first->calls, 2);
    EXPECT_EQ(second->calls, 1);
    // Gone at once, and its memory freed at the frame's end: never called again.
    engine.GetScene().DestroyImmediate(first);
    engine.Frames(1);
    // The frame just run also updates the animator through the system and calls the second probe,
    // so the count to compare with is taken afterwards.
    const int secondBefore = second->calls;
    a->Evaluate(0.1f);
    EXPECT_EQ(second->calls, secondBefore + 1);
    second->SetEnabled(false);
    a->Evaluate(0.1f);
    EXPECT_EQ(second->calls, secondBefore + 1);
}

// One row of the root motion table. The probe is present in all the rows; receiverReads decides
// whether it reads the deltas and so claims them.
struct RootCase {
    const char* name;
    bool apply;
    bool receiverReads;
    float expectedZ;
};

TEST_F(AnimatorTest, RootMotionMovesTheObjectOnlyWhenAppliedAndUnclaimed) {
    const RootCase cases[] = {
        {"applied, nobody takes it", true, false, 2.0f},
        {"applied, a receiver takes it", true, true, 0.0f},
        {"not applied", false, false, 0.0f},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.name);
        library = AnimationLibrary{};
        Animator* a = Rig(Make(Walker(0.0f), OneState("Walk")));
        a->SetApplyRootMotion(c.apply);
        root->AddComponent<MotionProbe>()->read = c.receiverReads;
        // Four steps of 0.25 s make one second at 2 units per second, so unclaimed motion puts the
        // root at z = 2.
        for (int i = 0; i < 4; ++i) a->Evaluate(0.25f);
        EXPECT_NEAR(root->GetTransform().Position().z, c.expectedZ, 1e-4f);
        engine.GetScene().DestroyImmediate(root);
    }
}

// Swing is 2 s long and moves Arm from 0 to 4 on x, with events at 0.5 s and 1.5 s. Starting at
// normalised time 0.5 means 1 s in: the offset is 2, the first event is already behind and the
// second still ahead.
TEST_F(AnimatorTest, PlayStartsAtTheNormalisedTimeGiven) {
    auto ctl = Make(
        json::array(
            {{{"name", "Swing"},
              {"length", 2.0},
              {"loop", false},
              {"tracks", {{{"bone", "Arm"}, {"position", {{0, 0, 0, 0}, {2, 4, 0, 0}}}}}},
              {"events", {{{"time", 0.5}, {"function", "Hit"}}, {{"time", 1.5}, {"function", "HitWith"}}}}},
             {{"name", "Rest"}, {"length", 1.0}, {"loop", true}}}),
        {{"layers",
          {{{"name", "Base"},
            {"states", {{{"name", "Rest"}, {"clip", "Rest"}}, {{"name", "Damage"}, {"clip", "Swing"}}}}}}}});
    Animator* a = Rig(ctl);
    auto* probe = root->AddComponent<EventProbe>();
    a->Play("Damage", 0, 0.5f);
    // Play takes effect at once: state and time can be read before the next Evaluate. The pose is
    // checked only after one.
    EXPECT_TRUE(a->IsInState("Damage"));
    EXPECT_FLOAT_EQ(a->GetNormalizedTime(), 0.5f);
    a->Evaluate(0.001f);
    EXPECT_NEAR(arm->GetTransform().LocalPosition().x, 0.3f + 2.0f, 0.01f);
    // Runs from about 1.0 s to just past 2.0 s and so over the event at 1.5 s once. That event has
    // no "arg", so only the number of calls is checked.
    for (int i = 0; i < 10; ++i) a->Evaluate(0.1f);
    EXPECT_EQ(probe->hits, 0) << "an event before the start time does not fire";
    EXPECT_EQ(probe->args.size(), 1u);

    // A finished one-shot goes on counting time, so the value lies just above 1 here. KEEP_TIME
    // must stay distinct from ordinary negative times such as the -1 below, which restarts the
    // state.
    a->Play("Damage", 0, Animator::KEEP_TIME);  // already playing: left alone
    EXPECT_GT(a->GetNormalizedTime(), 1.0f);
    a->Play("Damage", 0, -1.0f);  // a negative time starts it over
    EXPECT_FLOAT_EQ(a->GetNormalizedTime(), 0.0f);
    // Passes the event at 0.5 s, which shows that a restarted state fires its events afresh.
    a->Evaluate(0.6f);
    EXPECT_EQ(probe->hits, 1);
}

struct TurnCase {
    const char* name;
    json rotation;       // the Arm's rotation channel
    glm::vec3 expected;  // Euler degrees after 0.25 s of a 1 s clip
};

// All combinations of moving axes are covered, so a channel that handles some of them separately
// still has to agree with the full Euler rotation. In "an axis only between keys" y is 0 at the
// first and last key and 80 at 0.5 s, hence 40 at 0.25 s. In the wave row one cycle per clip peaks
// at a quarter of it, adding the full 20 degrees to the keyed x.
TEST_F(AnimatorTest, RotationChannelsTurnEveryAxisTheyMoveInOrder) {
    const TurnCase cases[] = {
        {"x only", {{0, 30, 0, 0}}, {30, 0, 0}},
        {"y only", {{0, 0, 40, 0}}, {0, 40, 0}},
        {"z only", {{0, 0, 0, -50}}, {0, 0, -50}},
        {"x and z", {{0, 30, 0, -50}}, {30, 0, -50}},
        {"y and z", {{0, 0, 40, -50}}, {0, 40, -50}},
        {"x and y", {{0, 30, 40, 0}}, {30, 40, 0}},
        {"all three", {{0, 30, 40, -50}}, {30, 40, -50}},
        {"none", {{0, 0, 0, 0}}, {0, 0, 0}},
        {"an axis only between keys", {{0, 30, 0, 0}, {0.5, 30, 80, 0}, {1, 30, 0, 0}}, {30, 40, 0}},
        {"keys on x, a wave on y",
         {{"keys", {{0, 30, 0, 0}}}, {"wave", {{"amplitude", {0, 20, 0}}, {"cycles", 1}}}},
         {30, 20, 0}},
    };
    // A bind rotation with three different angles makes the order of multiplication matter. The
    // channel's rotation goes on the right of it, in the bone's own space.
    const glm::quat bind = EulerDegrees({10, 20, 30});
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        library = AnimationLibrary{};
        Animator* a = Rig(Make(json::array({{{"name", "Hold"},
                                             {"length", 1.0},
                                             {"loop", true},
                                             {"tracks", {{{"bone", "Arm"}, {"rotation", c.rotation}}}}}}),
                               OneState("Hold")));
        // Set after the controller is assigned but before the first Evaluate; the expected result
        // counts this rotation as the bind pose.
        arm->GetTransform().SetLocalRotation(bind);
        a->Evaluate(0.25f);
        const glm::quat want = glm::normalize(bind * EulerDegrees(c.expected));
        const glm::quat got = arm->GetTransform().LocalRotation();
        // q and -q are the same rotation, so the expected value takes the sign of the result
        // before the components are compared.
        const float sign = glm::dot(got, want) < 0.0f ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], sign * want[i], 1e-5f) << i;
        engine.GetScene().DestroyImmediate(root);
    }
}

TEST_F(AnimatorTest, RebindReturnsToDefaultsAndTheBindPose) {
    auto ctl =
        Make(json::array({{{"name", "Up"},
                           {"length", 1.0},
                           {"loop", true},
                           {"tracks", {{{"bone", "Hips"}, {"position", {{0, 0, 1, 0}}}}}}},
                          {{"name", "Still"}, {"length", 1.0}, {"loop", true}}}),
             {{"parameters", {{{"name", "Up_b"}, {"type", "bool"}, {"default", false}}}},
              {"layers",
               {{{"name", "Base"},
                 {"defaultState", "Still"},
                 {"states", {{{"name", "Still"}, {"clip", "Still"}}, {{"name", "Up"}, {"clip", "Up"}}}},
                 {"transitions",
                  {{{"from", "Still"},
                    {"to", "Up"},
                    {"duration", 0},
                    {"conditions", {{{"parameter", "Up_b"}}}}}}}}}}});
    Animator* a = Rig(ctl);
    a->SetBool("Up_b", true);
    // The first update switches to Up, and the others repeat its offset. y stays at 1 + 1 = 2
    // because the offset is added to the bind pose, not to the pose of the update before.
    for (int i = 0; i < 3; ++i) a->Evaluate(0.1f);
    EXPECT_NEAR(hips->GetTransform().LocalPosition().y, 2.0f, 1e-5f);
    // Rebind restores state, parameters and bones by itself: the three checks after it run before
    // any further Evaluate.
    a->Rebind();
    EXPECT_TRUE(a->IsInState("Still"));
    EXPECT_FALSE(a->GetBool("Up_b"));
    EXPECT_NEAR(hips->GetTransform().LocalPosition().y, 1.0f, 1e-5f);
    a->Evaluate(0.1f);
    EXPECT_NEAR(hips->GetTransform().LocalPosition().y, 1.0f, 1e-5f)
        << "the bind pose did not pick up the animated pose";
}

TEST_F(AnimatorTest, UnknownParametersAreIgnoredWithOneWarning) {
    Animator* a = Rig(Make(LoopAndOnce(), TriggerController()));
    // Created after the rig, so the capture holds nothing logged while the controller was loaded
    // and assigned.
    LogCapture log;
    a->SetBool("Missing_b", true);
    // Go_t exists but is a trigger. Writing a float to it must not set it, which the GetBool below
    // confirms.
    a->SetFloat("Go_t", 1.0f);  // wrong type
    EXPECT_FALSE(a->GetBool("Missing_b"));
    EXPECT_FALSE(a->GetBool("Go_t"));
    // One line in total for the two rejected writes and the read of the missing name.
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Both characters share one controller, yet their playback is independent: time and state belong
// to the animator. 40 frames are about 0.67 s, enough for the menu's 0.5 s clip to reach the event
// at its end.
TEST_F(AnimatorTest, UnscaledAnimatorRunsWhileTheGameIsPaused) {
    auto ctl = Make(json::array({{{"name", "Beat"},
                                  {"length", 0.5},
                                  {"loop", false},
                                  {"events", {{{"time", 0.5}, {"function", "Hit"}}}}}}),
                    OneState("Beat"));
    Animator* scaled = Rig(ctl);
    auto* scaledProbe = root->AddComponent<EventProbe>();
    Animator* menu = Rig(ctl);
    menu->unscaledTime = true;
    auto* menuProbe = root->AddComponent<EventProbe>();
    engine->Time().SetTimeScale(GameTime::PAUSED_SCALE);
    engine.Frames(40);
    EXPECT_EQ(menuProbe->hits, 1);
    EXPECT_EQ(scaledProbe->hits, 0);
    // Compared with a small bound rather than zero, so the test does not depend on a paused clock
    // standing perfectly still.
    EXPECT_LT(scaled->GetNormalizedTime(), 0.001f);
}

struct BadController {
    const char* name;
    json controller;
    const char* reason;
};

TEST_F(AnimatorTest, BrokenControllersAreRejectedWithTheReason) {
    const json clips = LoopAndOnce();
    // Wraps the states in a controller that is otherwise valid, with a float F and a trigger T for
    // the conditions to name. extra is merged into the layer, which is how the rows add their
    // "anyState" list.
    auto layer = [](json states, json extra = json::object()) {
        json l = {{"name", "Base"}, {"states", std::move(states)}};
        l.update(extra);
        return json{
            {"parameters", {{{"name", "F"}, {"type", "float"}}, {{"name", "T"}, {"type", "trigger"}}}},
            {"layers", {l}}};
    };
    // Each row aims at one fault. The unknown target, for example, has an exit time, so it is not
    // rejected for lacking a condition first. reason is a fragment of the message, which leaves
    // the rest of the wording free.
    const BadController cases[] = {
        {"unknown clip", layer({{{"name", "A"}, {"clip", "Nope"}}}), "no clip named 'Nope'"},
        {"unknown parameter",
         layer({{{"name", "A"}}}, {{"anyState", {{{"to", "A"}, {"conditions", {{{"parameter", "X"}}}}}}}}),
         "no parameter 'X'"},
        {"float compared for equality",
         layer({{{"name", "A"}}},
               {{"anyState",
                 {{{"to", "A"}, {"conditions", {{{"parameter", "F"}, {"mode", "equals"}, {"value", 1}}}}}}}}),
         "only \"greater\" and \"less\""},
        {"transition that can never be taken", layer({{{"name", "A"}}}, {{"anyState", {{{"to", "A"}}}}}),
         "needs conditions or an exit time"},
        {"unknown target", layer({{{"name", "A"}}}, {{"anyState", {{{"to", "B"}, {"exitTime", 1}}}}}),
         "unknown state 'B'"},
        {"blend by a trigger",
         layer({{{"name", "A"},
                 {"blend", {{"parameter", "T"}, {"children", {{{"clip", "Loop"}, {"threshold", 0}}}}}}}}),
         "is not a float parameter"},
        {"no layers", json{{"layers", json::array()}}, "'layers'"},
    };
    for (const BadController& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationLibrary lib;
        const std::string err =
            lib.Load({{"bad.json", "Bad", json{{"clips", clips}, {"controller", c.controller}}}});
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the file name.
        EXPECT_EQ(err.rfind("bad.json", 0), 0u) << err;
        // A failed load leaves no half-built controller behind to be found.
        EXPECT_EQ(lib.FindController("Bad"), nullptr);
    }
}

}  // namespace
}  // namespace bt
