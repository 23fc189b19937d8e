// Animator culling: an animator that no camera sees keeps its states, events
// and root motion but leaves its bones alone, and shows its current pose the
// moment it is seen again.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "host/Log.h"
#include "host/TestEngine.h"
#include "host/Transform.h"
#include "host/animation/AnimationLibrary.h"
#include "host/animation/AnimationSystem.h"
#include "host/animation/Animator.h"

namespace bt {
namespace {

using nlohmann::json;

// Records what an animator reports to its object: the clips' step events and the callback after
// each move. With takesMotion set it also picks up the root motion itself.
class StepProbe : public Component {
public:
    static void Reflect(Fields<StepProbe>& f) { f.Operation("Step", &StepProbe::Step); }
    void Step() { ++steps; }
    int steps = 0;
    int moves = 0;
    // Selects who moves the object. When false the callback just counts, and the animator applies
    // the motion to the root.
    bool takesMotion = false;
    glm::vec3 taken{0.0f};

protected:
    void OnAnimatorMoved() override {
        ++moves;
        // Reading the delta inside the callback is what takes the motion over. It is the one
        // difference between the two modes, and the first test below expects the root to stay at
        // the origin with it and to travel more than one unit without it.
        if (takesMotion) taken += GetComponent<Animator>()->DeltaPosition();
    }
};

// Exact equality of two placements: both animators run the same arithmetic.
::testing::AssertionResult SamePlacement(const Transform& a, const Transform& b) {
    if (a.LocalPosition() == b.LocalPosition() && a.LocalRotation() == b.LocalRotation() &&
        a.LocalScale() == b.LocalScale()) {
        return ::testing::AssertionSuccess();
    }
    const glm::vec3 pa = a.LocalPosition(), pb = b.LocalPosition();
    const glm::quat ra = a.LocalRotation(), rb = b.LocalRotation();
    return ::testing::AssertionFailure() << "position (" << pa.x << ", " << pa.y << ", " << pa.z << ") vs (" << pb.x
                                         << ", " << pb.y << ", " << pb.z << "), rotation (" << ra.w << ", " << ra.x
                                         << ", " << ra.y << ", " << ra.z << ") vs (" << rb.w << ", " << rb.x << ", "
                                         << rb.y << ", " << rb.z << ")";
}

// An axis-aligned box as a view volume.
ViewVolume Box(glm::vec3 lo, glm::vec3 hi) {
    // Each plane holds an inward normal and an offset, so the sum of normal times point plus
    // offset is positive inside. With lo.x = -5 the first plane is (1, 0, 0, 5): a point at x = -7
    // gives -2, which a sphere of radius 2.5 still bridges.
    ViewVolume v;
    v.planes = {glm::vec4(1, 0, 0, -lo.x), glm::vec4(-1, 0, 0, hi.x), glm::vec4(0, 1, 0, -lo.y),
                glm::vec4(0, -1, 0, hi.y), glm::vec4(0, 0, 1, -lo.z), glm::vec4(0, 0, -1, hi.z)};
    return v;
}

// Plain pointers into one test character. The scene owns the objects and components, so they are
// invalid once the root is destroyed.
struct Character {
    SceneObject* root = nullptr;
    SceneObject* hips = nullptr;
    SceneObject* arm = nullptr;
    Animator* animator = nullptr;
    StepProbe* probe = nullptr;
};

// Provides a small walk and swing controller and builds characters from it. Tests make twins that
// differ in their culling mode and drive them alike, so that a difference between them comes from
// culling.
class AnimatorCullingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<StepProbe>("StepProbe");
        RegisterAnimationComponents();
        // A setting shared by the whole process, so TearDown has to switch it on again for the
        // tests that follow.
        Log::SetConsole(false);
        // Walk: looping, root motion, a swinging arm and bobbing hips, a step
        // event. Swing: a one-shot the trigger starts, back to Walk at its end.
        const json clips = json::parse(R"([
            {"name": "Walk", "length": 0.8, "loop": true,
             "rootMotion": {"velocity": [0.2, 0, 1.5], "yawRate": 25},
             "tracks": [
                {"bone": "Arm", "rotation": {"wave": {"offset": [-60, 0, 5], "amplitude": [25, 0, 4], "cycles": 1}}},
                {"bone": "Hips", "position": {"keys": [[0, 0, 0, 0], [0.4, 0, 0.05, 0], [0.8, 0, 0, 0]], "smooth": true}}],
             "events": [{"time": 0.3, "function": "Step"}]},
            {"name": "Swing", "length": 0.5, "loop": false,
             "rootMotion": {"velocity": [0, 0, 0.4]},
             "tracks": [{"bone": "Arm", "rotation": [[0, -150, 0, 0], [0.25, -20, 10, 0], [0.5, -60, 0, 0]]}],
             "events": [{"time": 0.2, "function": "Step"}]}
        ])");
        // The trigger starts the swing with a 0.1 s blend. The way back has no condition: at exit
        // time 1.0, the end of the 0.5 s clip, it blends to the walk over 0.15 s.
        const json controller = json::parse(R"({
            "parameters": [{"name": "Attack_t", "type": "trigger"}],
            "layers": [{
                "name": "Base",
                "states": [{"name": "Walk", "clip": "Walk"}, {"name": "Swing", "clip": "Swing"}],
                "transitions": [
                    {"from": "Walk", "to": "Swing", "duration": 0.1, "conditions": [{"parameter": "Attack_t"}]},
                    {"from": "Swing", "to": "Walk", "duration": 0.15, "exitTime": 1.0}]
            }]
        })");
        ASSERT_EQ(library.Load({{"test", "Walker", json{{"clips", clips}, {"controller", controller}}}}), "");
    }
    void TearDown() override { Log::SetConsole(true); }

    Character Make(const std::string& name, AnimatorCullingMode mode, bool takesMotion) {
        Scene& s = engine.GetScene();
        Character c;
        c.root = s.CreateObject(name);
        c.hips = s.CreateObject("Hips", &c.root->GetTransform());
        c.hips->GetTransform().SetLocalPosition({0, 1, 0});
        c.arm = s.CreateObject("Arm", &c.hips->GetTransform());
        c.arm->GetTransform().SetLocalPosition({0.3f, 0.5f, 0});
        // A rotation that the clips never produce. The walk keeps the arm's x angle between -85
        // and -35 degrees and the swing between -150 and -20, so a posed arm always differs from
        // this -10.
        c.arm->GetTransform().SetLocalRotation(EulerDegrees({-10, 0, 0}));
        c.animator = c.root->AddComponent<Animator>();
        c.animator->cullingMode = mode;
        c.animator->applyRootMotion = true;
        c.probe = c.root->AddComponent<StepProbe>();
        c.probe->takesMotion = takesMotion;
        // Comes last, when the culling mode, the root motion flag and the receiver are already in
        // place.
        c.animator->SetController(library.FindController("Walker"));
        return c;
    }

    test::TestEngine engine;
    // Refers to the engine, so it has to be declared after it and is destroyed first.
    AnimationSystem system{*engine};
    AnimationLibrary library;
};

TEST_F(AnimatorCullingTest, CulledAnimatorRunsStatesEventsAndRootMotionLikeAnAlwaysAnimatingOne) {
    // Both ways of using root motion are covered, since the animator writes to the root itself in
    // one of them and must do so even when it leaves the bones alone.
    for (const bool takesMotion : {false, true}) {
        SCOPED_TRACE(takesMotion ? "a receiver takes the motion" : "the animator applies the motion");
        Character always = Make("Always", AnimatorCullingMode::ALWAYS_ANIMATE, takesMotion);
        Character culled = Make("Culled", AnimatorCullingMode::CULL_UPDATE_TRANSFORMS, takesMotion);
        // The bind pose, read before the first frame. The culled twin's bones must still have
        // exactly these values after every update.
        const glm::vec3 hipsBind = culled.hips->GetTransform().LocalPosition();
        const glm::quat armBind = culled.arm->GetTransform().LocalRotation();
        int posedFrames = 0;
        for (int frame = 0; frame < 150; ++frame) {
            // The second trigger comes 60 frames, or 1 s, after the first. The 0.5 s swing and its
            // blends are over by then, so it starts from the walk again.
            if (frame == 40 || frame == 100) {
                always.animator->SetTrigger("Attack_t");
                culled.animator->SetTrigger("Attack_t");
            }
            engine.Frames(1);  // headless: no renderer, so nothing is seen
            // The comparisons are exact and made on every frame, so the first difference stops the
            // test and names its frame.
            ASSERT_EQ(culled.animator->GetCurrentStateName(), always.animator->GetCurrentStateName()) << frame;
            ASSERT_EQ(culled.animator->GetNormalizedTime(), always.animator->GetNormalizedTime()) << frame;
            ASSERT_EQ(culled.animator->IsInTransition(), always.animator->IsInTransition()) << frame;
            ASSERT_TRUE(SamePlacement(culled.root->GetTransform(), always.root->GetTransform())) << frame;
            ASSERT_EQ(culled.animator->DeltaPosition(), always.animator->DeltaPosition()) << frame;
            ASSERT_EQ(culled.animator->DeltaRotation(), always.animator->DeltaRotation()) << frame;
            ASSERT_EQ(culled.hips->GetTransform().LocalPosition(), hipsBind) << "culled bones stay put, " << frame;
            ASSERT_EQ(culled.arm->GetTransform().LocalRotation(), armBind) << "culled bones stay put, " << frame;
            // Shows that the controller really moves the arm. Without this, the unchanged bones of
            // the culled twin could just mean that the clips do nothing.
            if (always.arm->GetTransform().LocalRotation() != armBind) ++posedFrames;
        }
        EXPECT_EQ(posedFrames, 150) << "the always-animating twin poses every frame";
        // The states have advanced but the bones have not followed, and the animator remembers
        // that it owes them a pose.
        EXPECT_TRUE(culled.animator->PoseBehind());
        // One callback per frame, whether or not the bones are posed.
        EXPECT_EQ(culled.probe->moves, 150);
        EXPECT_EQ(culled.probe->moves, always.probe->moves);
        // 2.5 s of walking and two swings: several steps of each.
        EXPECT_GE(always.probe->steps, 4);
        EXPECT_EQ(culled.probe->steps, always.probe->steps);
        EXPECT_EQ(culled.probe->taken, always.probe->taken);
        if (takesMotion) {
            EXPECT_GT(culled.probe->taken.z, 1.0f);
            // The receiver took the motion and did not apply it, so the root never left the
            // origin.
            EXPECT_EQ(culled.root->GetTransform().Position(), glm::vec3(0.0f));
        } else {
            EXPECT_GT(glm::length(culled.root->GetTransform().Position()), 1.0f);
        }
        // Removed at once, so the next round does not run with the characters of this one.
        engine.GetScene().DestroyImmediate(always.root);
        engine.GetScene().DestroyImmediate(culled.root);
    }
}

// Takes a culled animator through unseen, seen, unseen and seen again, comparing its bones with
// those of a twin that always animates. It covers both ways of coming into view: a new view placed
// around the character, and a character moving into the view already set.
TEST_F(AnimatorCullingTest, CulledAnimatorShowsItsCurrentPoseTheMomentItIsSeen) {
    // With the motion taken by the probe, both roots stay at the origin and inside the first box
    // for as long as the test needs.
    Character always = Make("Always", AnimatorCullingMode::ALWAYS_ANIMATE, true);
    Character culled = Make("Culled", AnimatorCullingMode::CULL_UPDATE_TRANSFORMS, true);
    const ViewVolume round = Box(glm::vec3(-5.0f), glm::vec3(5.0f));
    const ViewVolume elsewhere = Box({50, -5, 50}, {60, 5, 60});
    const auto samePose = [&] {
        // Compares local placements, so where the two roots stand makes no difference.
        return SamePlacement(culled.arm->GetTransform(), always.arm->GetTransform()) &&
               SamePlacement(culled.hips->GetTransform(), always.hips->GetTransform());
    };
    const glm::quat armBind = culled.arm->GetTransform().LocalRotation();

    engine.Frames(25);
    always.animator->SetTrigger("Attack_t");
    culled.animator->SetTrigger("Attack_t");
    // Three frames are 0.05 s, half of the 0.1 s blend. Catching up must therefore reproduce a mix
    // of two clips, which is harder than posing a single state.
    engine.Frames(3);  // cross-fading into the swing
    ASSERT_TRUE(culled.animator->IsInTransition());
    ASSERT_EQ(culled.arm->GetTransform().LocalRotation(), armBind);
    // Proves that the poses differ beforehand, so the match below cannot be a coincidence.
    ASSERT_FALSE(samePose());

    // Seen between updates (the renderer sets the view before it draws):
    // posed from the current state at once.
    system.SetView(round);
    // No frame runs between setting the view and these checks, so SetView itself has to pose the
    // animators that have come into view.
    EXPECT_FALSE(culled.animator->PoseBehind());
    EXPECT_TRUE(samePose()) << "posed on the frame it came into view";
    for (int frame = 0; frame < 30; ++frame) {
        engine.Frames(1);
        ASSERT_TRUE(samePose()) << "posed every update while seen, " << frame;
    }

    // Out of view again: the bones keep the last pose shown.
    system.SetView(elsewhere);
    // The last pose shown while in view, which the bones must now hold.
    const glm::quat frozen = culled.arm->GetTransform().LocalRotation();
    int differing = 0;
    for (int frame = 0; frame < 30; ++frame) {
        engine.Frames(1);
        ASSERT_EQ(culled.arm->GetTransform().LocalRotation(), frozen) << frame;
        if (always.arm->GetTransform().LocalRotation() != frozen) ++differing;
    }
    // Not required for all 30 frames, because the moving arm may pass through the frozen rotation.
    EXPECT_GT(differing, 20);

    // Seen by the view of the next update (no catch-up call): posed in it.
    system.SetView(elsewhere);
    // Clearing the view must leave nothing seen, as opposed to falling back to the last view or to
    // seeing everything.
    system.ClearView();
    engine.Frames(1);
    EXPECT_EQ(culled.arm->GetTransform().LocalRotation(), frozen) << "no view, nothing seen";
    system.SetView(elsewhere);
    // Moved after SetView on purpose. When the view was set the character still stood at the
    // origin, outside the box, so the pose has to come from the next update, which finds it inside
    // at (55, 0, 55).
    culled.root->GetTransform().SetPosition({55, 0, 55});
    always.root->GetTransform().SetPosition({55, 0, 55});
    engine.Frames(1);
    EXPECT_TRUE(samePose());
}

// Places the view far from the character and requires the arm to change on every frame. Ten frames
// are a small part of the 0.8 s walk loop.
TEST_F(AnimatorCullingTest, AnimatorThatAlwaysAnimatesIgnoresTheView) {
    Character always = Make("Always", AnimatorCullingMode::ALWAYS_ANIMATE, true);
    system.SetView(Box(glm::vec3(50.0f), glm::vec3(60.0f)));
    glm::quat last = always.arm->GetTransform().LocalRotation();
    for (int frame = 0; frame < 10; ++frame) {
        engine.Frames(1);
        ASSERT_NE(always.arm->GetTransform().LocalRotation(), last) << frame;
        last = always.arm->GetTransform().LocalRotation();
        ASSERT_FALSE(always.animator->PoseBehind());
    }
}

// Records the zombie's strike event with the frame it came in.
class StrikeCounter : public Component {
public:
    static void Reflect(Fields<StrikeCounter>& f) { f.Operation("GiveDamage", &StrikeCounter::GiveDamage); }
    // Stores the frame number instead of a count, so comparing two lists also checks that the
    // strikes fell on the same frames.
    void GiveDamage() { strikes.push_back(GetScene().GetEngine().Time().FrameCount()); }
    std::vector<uint64_t> strikes;
    int moves = 0;
    glm::vec3 taken{0.0f};
    // The identity rotation; the first argument is w.
    glm::quat turned{1.0f, 0.0f, 0.0f, 0.0f};

protected:
    // Takes the motion over, as the enemy's movement does.
    void OnAnimatorMoved() override {
        ++moves;
        const Animator* a = GetComponent<Animator>();
        // The motion is summed here and not applied to the object, so the two enemies keep the
        // places that decide whether they are seen.
        taken += a->DeltaPosition();
        // Multiplied on the right, so each new turn is applied relative to the direction reached
        // so far.
        turned = turned * a->DeltaRotation();
    }
};

// An enemy's animator as the shipped templates configure it, one in view and
// one out of it, driven alike through walking, chasing, attacks, a burn and
// idling: both run the same states, times, root motion and events at every
// frame; only the seen one poses its bones. Play never depends on the view.
TEST(AnimatorViewTest, EnemyAnimatorPlaysTheSameInAndOutOfView) {
    ComponentRegistry::Global().Register<StrikeCounter>("StrikeCounter");
    RegisterAnimationComponents();
    const std::filesystem::path source(BT_SOURCE_DIR);
    std::ifstream in(source / "data" / "templates" / "enemies" / "normal.json");
    // Parsing without exceptions: a missing or malformed file gives a discarded value, which the
    // next line reports.
    const json templates = json::parse(in, nullptr, false);
    ASSERT_FALSE(templates.is_discarded());
    // The reflected fields of the animator, used below to fill it from the template just as data
    // would.
    const ClassInfo* info = ComponentRegistry::Global().Find("Animator");
    ASSERT_NE(info, nullptr);

    for (const json& t : templates) {
        const std::string kind = t.at("object").value("name", "");
        SCOPED_TRACE(kind);
        // Stays null if the template's root has no Animator, and the is_object check below then
        // fails with the template's name in the trace.
        json fields;
        for (const json& c : t.at("object").value("components", json::array())) {
            if (c.value("type", "") == "Animator") fields = c.at("fields");
        }
        ASSERT_TRUE(fields.is_object());

        test::TestEngine engine;
        AnimationSystem system{*engine};
        ASSERT_EQ(system.LoadDirectory(source / "data" / "animation"), "");
        BindContext ctx;
        // Fields such as the controller are given by name, and binding asks this function for the
        // resource. The animation data therefore has to be loaded before an enemy is made.
        ctx.findResource = [&](std::type_index type, std::string_view name) {
            return engine->GetResources().LoadAny(type, name);
        };
        struct Enemy {
            SceneObject* root = nullptr;
            SceneObject* arm = nullptr;
            Animator* animator = nullptr;
            StrikeCounter* probe = nullptr;
        };
        const auto make = [&](const char* name, glm::vec3 at) {
            Scene& s = engine.GetScene();
            Enemy e;
            e.root = s.CreateObject(name);
            e.root->GetTransform().SetPosition(at);
            SceneObject* torso = s.CreateObject("Torso", &e.root->GetTransform());
            torso->GetTransform().SetLocalPosition({0, 1, 0});
            s.CreateObject("Head", &torso->GetTransform());
            // This rig does not use the LeftArm naming of the other tests' humanoid. The count of
            // posed frames below shows that the arm is driven all the same.
            e.arm = s.CreateObject("ArmL", &torso->GetTransform());
            s.CreateObject("ArmR", &torso->GetTransform());
            s.CreateObject("LegL", &e.root->GetTransform());
            s.CreateObject("LegR", &e.root->GetTransform());
            // Inactive while its components are added and filled, so the animator starts with the
            // template's fields already set.
            e.root->SetActive(false);
            e.animator = e.root->AddComponent<Animator>();
            // An expectation and not an assert, because GoogleTest's fatal asserts return without
            // a value and this lambda returns an Enemy.
            EXPECT_EQ(BindFields(e.animator, info->fields, fields, ctx), "");
            e.probe = e.root->AddComponent<StrikeCounter>();
            e.root->SetActive(true);
            return e;
        };
        Enemy seen = make("Seen", glm::vec3(0.0f));
        // Far outside the view box, which reaches 10 units from the origin, even with the culling
        // radius added.
        Enemy unseen = make("Unseen", glm::vec3(200.0f, 0.0f, 200.0f));
        ASSERT_NE(seen.animator->Controller(), nullptr);
        // The comparison below means something only if the template asks for culling; otherwise
        // the unseen twin would be posed too.
        ASSERT_EQ(seen.animator->cullingMode, AnimatorCullingMode::CULL_UPDATE_TRANSFORMS);
        system.SetView(Box(glm::vec3(-10.0f), glm::vec3(10.0f)));
        // Confirms the setup through the same query and radius constant before the long run
        // starts.
        ASSERT_TRUE(system.Sees(seen.root->GetTransform().Position(), Animator::CULL_RADIUS));
        ASSERT_FALSE(system.Sees(unseen.root->GetTransform().Position(), Animator::CULL_RADIUS));

        // What the movement code sets, frame by frame.
        const auto drive = [](Animator& a, int frame) {
            if (frame == 0) a.SetFloat("Speed_f", 0.5f);
            if (frame == 60) a.SetBool("Chase_b", true);
            if (frame == 70) a.SetFloat("Speed_f", 0.85f);
            if (frame == 130) a.SetBool("Attack_b", true);
            // The burn starts during the attack and outlasts it: both are set from frame 190 to
            // 260, and the burn alone goes on to 320.
            if (frame == 190) a.SetBool("OnFire_b", true);
            if (frame == 260) a.SetBool("Attack_b", false);
            if (frame == 300) a.SetTrigger("TakeDamage_t");
            if (frame == 320) a.SetBool("OnFire_b", false);
            if (frame == 380) a.SetBool("Attack_b", true);
            // Four parameters change in one frame, so both twins have to pick the same transition
            // out of several that become possible at once.
            if (frame == 450) {
                a.SetBool("Attack_b", false);
                a.SetBool("Chase_b", false);
                a.SetInteger("Idle_int", 2);
                a.SetBool("Idle_b", true);
            }
            if (frame == 520) a.SetBool("Idle_b", false);
        };
        const glm::quat armBind = unseen.arm->GetTransform().LocalRotation();
        int posed = 0;
        std::vector<std::string> states;
        for (int frame = 0; frame < 600; ++frame) {
            drive(*seen.animator, frame);
            drive(*unseen.animator, frame);
            engine.Frames(1);
            // Checks every layer, as the layers above the base have states and times of their own.
            for (int l = 0; l < seen.animator->LayerCount(); ++l) {
                ASSERT_EQ(unseen.animator->GetCurrentStateName(l), seen.animator->GetCurrentStateName(l))
                    << "layer " << l << ", frame " << frame;
                ASSERT_EQ(unseen.animator->GetNormalizedTime(l), seen.animator->GetNormalizedTime(l))
                    << "layer " << l << ", frame " << frame;
                ASSERT_EQ(unseen.animator->IsInTransition(l), seen.animator->IsInTransition(l))
                    << "layer " << l << ", frame " << frame;
            }
            ASSERT_EQ(unseen.animator->StepSeconds(), seen.animator->StepSeconds()) << frame;
            ASSERT_EQ(unseen.animator->DeltaPosition(), seen.animator->DeltaPosition()) << frame;
            ASSERT_EQ(unseen.animator->DeltaRotation(), seen.animator->DeltaRotation()) << frame;
            ASSERT_EQ(unseen.probe->moves, seen.probe->moves) << frame;
            ASSERT_EQ(unseen.probe->taken, seen.probe->taken) << frame;
            // Exact equality, although the sums grow over 600 frames: the twins must run the same
            // arithmetic in the same order.
            ASSERT_EQ(unseen.probe->turned, seen.probe->turned) << frame;
            ASSERT_EQ(unseen.probe->strikes, seen.probe->strikes) << frame;
            ASSERT_EQ(unseen.arm->GetTransform().LocalRotation(), armBind) << "out of view: not posed, " << frame;
            if (seen.arm->GetTransform().LocalRotation() != armBind) ++posed;
            // Keeps one entry per run of equal states, so the list shows the path through the
            // controller and not its frames.
            if (states.empty() || states.back() != seen.animator->GetCurrentStateName(0))
                states.push_back(seen.animator->GetCurrentStateName(0));
        }
        // The run went through the controller's states and did strike.
        EXPECT_EQ(seen.probe->moves, 600);
        EXPECT_GE(seen.probe->strikes.size(), 3u);
        EXPECT_GT(glm::length(seen.probe->taken), 1.0f);
        EXPECT_GE(states.size(), 5u) << "walk, chase, attack, ..., idle, walk";
        // A little below 600, which leaves room for frames where the clip happens to meet the bind
        // rotation.
        EXPECT_GT(posed, 500) << "the seen one is posed";
        EXPECT_TRUE(unseen.animator->PoseBehind());
    }
}

// One sphere and whether the view should see it. A radius of 0 tests a bare point.
struct SphereCase {
    const char* name;
    glm::vec3 centre;
    float radius;
    bool seen;
};

// Builds volumes from two matrices with known geometry and checks spheres on both sides of their
// edges. The interesting cases have their centre outside and differ in whether the radius bridges
// the gap.
TEST(ViewVolumeTest, HoldsWhatTheViewProjectionShows) {
    // A box view: 20 wide, 10 high, from 0.1 to 50 in front of an eye at
    // z = -20 looking along +z, so world z in [-19.9, 30].
    const glm::mat4 box = glm::ortho(-10.0f, 10.0f, -5.0f, 5.0f, 0.1f, 50.0f) *
                          glm::lookAt(glm::vec3(0, 0, -20), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    // A perspective view from above and behind the origin, as the game's camera.
    const glm::mat4 persp = glm::perspective(glm::radians(50.0f), 16.0f / 9.0f, 0.3f, 400.0f) *
                            glm::lookAt(glm::vec3(0, 15, -12), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    // In the box view the right edge is at x = 10, so a centre at 12 lies 2 outside and a radius
    // of 2.5 reaches in. The top is at y = 5: a centre at 8 lies 3 outside and stays unseen.
    const struct {
        const char* view;
        glm::mat4 viewProjection;
        std::vector<SphereCase> cases;
    } views[] = {
        {"box",
         box,
         {{"centre", {0, 0, 0}, 0.0f, true},
          {"above the top", {0, 7, 0}, 0.0f, false},
          {"above the top, reaching in", {0, 7, 0}, 2.5f, true},
          {"above the top, out of reach", {0, 8, 0}, 2.5f, false},
          {"right side, reaching in", {12, 0, 0}, 2.5f, true},
          {"left side, out of reach", {-13, 0, 0}, 2.5f, false},
          {"behind the eye", {0, 0, -25}, 2.5f, false},
          {"past the far plane", {0, 0, 35}, 2.5f, false},
          {"past the far plane, reaching in", {0, 0, 31}, 2.5f, true}}},
        {"perspective",
         persp,
         {{"looked at", {0, 0, 0}, 2.5f, true},
          {"further ahead, in view", {0, 0, 12}, 2.5f, true},
          {"far ahead, above the top edge", {0, 0, 60}, 2.5f, false},
          {"behind the camera", {0, 15, -30}, 2.5f, false},
          {"far off to the side", {80, 0, 0}, 2.5f, false}}},
    };
    for (const auto& v : views) {
        // For the perspective view, the camera looks about 51 degrees down and shows 25 degrees
        // above that line, so its top edge still points some 26 degrees down. It meets the ground
        // near z = 18, which is why z = 12 is seen and z = 60 is not.
        const ViewVolume volume = ViewVolume::FromViewProjection(v.viewProjection);
        for (const SphereCase& c : v.cases) {
            SCOPED_TRACE(std::string(v.view) + ": " + c.name);
            // The cases that reach in by less than their radius require true distances to the
            // planes, so the planes must have normals of unit length.
            EXPECT_EQ(volume.Sees(c.centre, c.radius), c.seen);
        }
    }
}

// A system without a view sees nothing, however large the sphere. Culled animators in a headless
// run are therefore left unposed.
TEST(ViewVolumeTest, SystemSeesNothingWithoutAView) {
    test::TestEngine engine;
    AnimationSystem system{*engine};
    // Constructing the system is enough to make it the one found for its engine.
    EXPECT_EQ(AnimationSystem::Of(*engine), &system);
    EXPECT_FALSE(system.Sees(glm::vec3(0.0f), 1000.0f)) << "headless: no renderer set a view";
    system.SetView(Box(glm::vec3(-1.0f), glm::vec3(1.0f)));
    EXPECT_TRUE(system.Sees(glm::vec3(0.0f), 0.0f));
    system.ClearView();
    EXPECT_FALSE(system.Sees(glm::vec3(0.0f), 0.0f));
}

// Binds JSON values to the field directly, without a scene. Unknown names and values that are not
// strings must be refused with a message.
TEST(AnimatorCullingDataTest, CullingModeIsReadByName) {
    RegisterAnimationComponents();
    const ClassInfo* info = ComponentRegistry::Global().Find("Animator");
    ASSERT_NE(info, nullptr);
    const FieldInfo* field = info->FindField("cullingMode");
    ASSERT_NE(field, nullptr);
    const struct {
        json value;
        bool ok;
        // Matters for accepted values; the refused ones leave it at its default.
        AnimatorCullingMode mode;
    } cases[] = {
        {"cullUpdateTransforms", true, AnimatorCullingMode::CULL_UPDATE_TRANSFORMS},
        {"alwaysAnimate", true, AnimatorCullingMode::ALWAYS_ANIMATE},
        {"cullCompletely", false, {}},
        {1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Animator a;
        // Starts from the mode that is not expected, so a bind that reports success without
        // writing the field is noticed.
        a.cullingMode = c.mode == AnimatorCullingMode::ALWAYS_ANIMATE ? AnimatorCullingMode::CULL_UPDATE_TRANSFORMS
                                                                      : AnimatorCullingMode::ALWAYS_ANIMATE;
        const AnimatorCullingMode before = a.cullingMode;
        BindContext ctx;
        const std::string err = field->bind(static_cast<void*>(&a), c.value, ctx);
        if (c.ok) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(a.cullingMode, c.mode);
        } else {
            // The message has to quote an accepted name, so whoever edits the data can see what is
            // allowed.
            EXPECT_NE(err.find("\"cullUpdateTransforms\""), std::string::npos) << err;
            // A refused value must leave the field as it was.
            EXPECT_EQ(a.cullingMode, before);
        }
    }
}

// Checks the shipped data, not the code: an enemy template that forgets the culling mode would
// still play correctly but would pose its bones out of view.
TEST(AnimatorCullingDataTest, EveryEnemyAnimatorIsCulled) {
    const std::filesystem::path dir = std::filesystem::path(BT_SOURCE_DIR) / "data" / "templates" / "enemies";
    for (const char* file : {"normal.json", "special.json"}) {
        SCOPED_TRACE(file);
        std::ifstream in(dir / file);
        const json templates = json::parse(in, nullptr, false);
        ASSERT_FALSE(templates.is_discarded());
        // Counted so that a file in which the walk finds no animator fails instead of passing with
        // nothing checked.
        int animators = 0;
        // A std::function, because the lambda calls itself through the captured name to reach
        // nested children.
        const std::function<void(const json&)> visit = [&](const json& object) {
            for (const json& c : object.value("components", json::array())) {
                if (c.value("type", "") != "Animator") continue;
                ++animators;
                // A missing entry reads as an empty string, so it fails like a wrong value, and
                // the object's name is printed.
                EXPECT_EQ(c.value("fields", json::object()).value("cullingMode", ""), "cullUpdateTransforms") << object.value("name", "");
            }
            for (const json& child : object.value("children", json::array())) visit(child);
        };
        for (const json& t : templates) visit(t.at("object"));
        EXPECT_GT(animators, 0);
    }
}

}  // namespace
}  // namespace bt
