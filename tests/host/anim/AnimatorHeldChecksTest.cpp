// Animator: a transition check that found nothing and a state's blend are
// held while the state and the parameters stay; every change of a parameter
// a condition or a blend reads must still act on the very next update.

#include <cstdint>
#include <memory>
#include <random>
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

// Counts events and sums the root motion it takes over.
class HeldProbe : public Component {
public:
    static void Reflect(Fields<HeldProbe>& f) { f.Operation("Hit", &HeldProbe::Hit); }
    void Hit() { ++hits; }
    int hits = 0;
    glm::vec3 moved{0.0f};

protected:
    void OnAnimatorMoved() override { moved += GetComponent<Animator>()->DeltaPosition(); }
};

// A zombie-like controller: a locomotion blend by Speed_f, an attack with an
// exit time back, idles picked by an integer from any state, and a flinch
// layer on a trigger. The Noise parameters are read by nothing.
json Clips() {
    const auto clip = [](const char* name, double length, bool loop, double speed, double eventAt) {
        json c = {{"name", name},
                  {"length", length},
                  {"loop", loop},
                  {"rootMotion", {{"velocity", {0, 0, speed}}}}};
        if (eventAt >= 0.0) c["events"] = {{{"time", eventAt}, {"function", "Hit"}}};
        return c;
    };
    return json::array({clip("Idle", 2.2, true, 0.0, -1), clip("Walk", 1.6, true, 0.8, 0.4),
                        clip("Run", 0.8, true, 2.5, 0.2), clip("Attack", 1.0, true, 0.1, 0.45),
                        clip("Idle 1", 2.8, true, 0.0, 1.0), clip("Idle 2", 3.2, true, 0.0, -1),
                        clip("Flinch", 0.4, false, 0.0, 0.1)});
}

json Controller() {
    const auto cond = [](const char* p, const char* mode, json value = nullptr) {
        json c = {{"parameter", p}};
        if (mode != nullptr) c["mode"] = mode;
        if (!value.is_null()) c["value"] = value;
        return c;
    };
    return {
        {"parameters",
         {{{"name", "Speed_f"}, {"type", "float"}, {"default", 0}},
          {{"name", "Attack_b"}, {"type", "bool"}},
          {{"name", "Idle_b"}, {"type", "bool"}},
          {{"name", "Idle_int"}, {"type", "int"}, {"default", 0}},
          {{"name", "Hit_t"}, {"type", "trigger"}},
          {{"name", "Noise_f"}, {"type", "float"}},
          {{"name", "Noise_i"}, {"type", "int"}},
          {{"name", "Noise_b"}, {"type", "bool"}}}},
        {"layers",
         {{{"name", "Base"},
           {"defaultState", "Locomotion"},
           {"states",
            {{{"name", "Locomotion"},
              {"blend",
               {{"parameter", "Speed_f"},
                {"children",
                 {{{"clip", "Idle"}, {"threshold", 0}},
                  {{"clip", "Walk"}, {"threshold", 0.5}},
                  {{"clip", "Run"}, {"threshold", 1.5}}}}}}},
             {{"name", "Attack"}, {"clip", "Attack"}},
             {{"name", "Idle 1"}, {"clip", "Idle 1"}},
             {{"name", "Idle 2"}, {"clip", "Idle 2"}}}},
           {"anyState",
            {{{"to", "Idle 1"},
              {"duration", 0.3},
              {"conditions", {cond("Idle_b", "true"), cond("Idle_int", "equals", 1)}}},
             {{"to", "Idle 2"},
              {"duration", 0.3},
              {"conditions", {cond("Idle_b", "true"), cond("Idle_int", "equals", 2)}}}}},
           {"transitions",
            {{{"from", "Locomotion"},
              {"to", "Attack"},
              {"duration", 0.15},
              {"conditions", {cond("Attack_b", "true"), cond("Speed_f", "greater", 0.25)}}},
             {{"from", "Attack"},
              {"to", "Locomotion"},
              {"duration", 0.25},
              {"exitTime", 0.9},
              {"conditions", {cond("Attack_b", "false")}}},
             {{"from", "Idle 1"}, {"to", "Locomotion"}, {"duration", 0.3}, {"conditions", {cond("Idle_b", "false")}}},
             {{"from", "Idle 2"},
              {"to", "Locomotion"},
              {"duration", 0.3},
              {"conditions", {cond("Idle_b", "false")}}}}}},
          {{"name", "Flinch"},
           {"defaultState", "None"},
           {"states", {{{"name", "None"}}, {{"name", "Flinch"}, {"clip", "Flinch"}}}},
           {"anyState",
            {{{"to", "Flinch"},
              {"duration", 0.05},
              {"canTransitionToSelf", true},
              {"conditions", {cond("Hit_t", nullptr)}}}}},
           {"transitions", {{{"from", "Flinch"}, {"to", "None"}, {"duration", 0.1}, {"exitTime", 1.0}}}}}}}};
}

class AnimatorHeldChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<HeldProbe>("HeldProbe");
        RegisterAnimationComponents();
        Log::SetConsole(false);
        ASSERT_EQ(library.Load({{"test", "Held", json{{"clips", Clips()}, {"controller", Controller()}}}}), "");
    }
    void TearDown() override { Log::SetConsole(true); }

    Animator* Make(const std::string& name, HeldProbe*& probe) {
        SceneObject* o = engine.GetScene().CreateObject(name);
        auto* a = o->AddComponent<Animator>();
        a->SetController(library.FindController("Held"));
        probe = o->AddComponent<HeldProbe>();
        return a;
    }

    test::TestEngine engine;
    AnimationSystem system{*engine};
    AnimationLibrary library;
};

// One animator plays a random script of parameter changes; its twin plays
// the same script and also changes parameters nothing reads before every
// update, so it can never reuse a check or a blend. Both must play exactly
// the same: states, times, events and root motion, update by update.
TEST_F(AnimatorHeldChecksTest, HeldChecksPlayExactlyAsChecksMadeEveryUpdate) {
    HeldProbe* heldProbe = nullptr;
    HeldProbe* freshProbe = nullptr;
    Animator* held = Make("Held", heldProbe);
    Animator* fresh = Make("Fresh", freshProbe);
    std::mt19937 rng(18);
    const float speeds[] = {0.0f, 0.5f, 1.0f, 1.0f, 0.7f, 2.0f, -0.0f};
    const float steps[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.1f};
    int changes = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        SCOPED_TRACE("update " + std::to_string(frame));
        // Long quiet stretches with a change now and then, as in play.
        if (rng() % 12 == 0) {
            ++changes;
            const auto both = [&](auto&& f) {
                f(*held);
                f(*fresh);
            };
            switch (rng() % 6) {
                case 0: {
                    const float s = speeds[rng() % std::size(speeds)];
                    both([&](Animator& a) { a.SetFloat("Speed_f", s); });
                    break;
                }
                case 1: {
                    const bool on = rng() % 2 == 0;
                    both([&](Animator& a) { a.SetBool("Attack_b", on); });
                    break;
                }
                case 2: {
                    const bool on = rng() % 3 == 0;
                    both([&](Animator& a) { a.SetBool("Idle_b", on); });
                    break;
                }
                case 3: {
                    const int32_t n = static_cast<int32_t>(rng() % 3);
                    both([&](Animator& a) { a.SetInteger("Idle_int", n); });
                    break;
                }
                case 4: both([](Animator& a) { a.SetTrigger("Hit_t"); }); break;
                default: {
                    // The same value again changes nothing.
                    const bool attack = held->GetBool("Attack_b");
                    both([&](Animator& a) { a.SetBool("Attack_b", attack); });
                    break;
                }
            }
        }
        // One of each kind, so no single kind's change going unnoticed can
        // leave the twin holding a check too.
        fresh->SetFloat("Noise_f", static_cast<float>(frame));
        fresh->SetInteger("Noise_i", frame);
        fresh->SetBool("Noise_b", frame % 2 == 0);
        const float dt = steps[rng() % std::size(steps)];
        held->Evaluate(dt, false);
        fresh->Evaluate(dt, false);
        for (int layer = 0; layer < 2; ++layer) {
            ASSERT_EQ(held->GetCurrentStateName(layer), fresh->GetCurrentStateName(layer));
            ASSERT_EQ(held->GetNormalizedTime(layer), fresh->GetNormalizedTime(layer));
            ASSERT_EQ(held->IsInTransition(layer), fresh->IsInTransition(layer));
        }
        ASSERT_EQ(held->GetBool("Hit_t"), fresh->GetBool("Hit_t"));
        ASSERT_EQ(heldProbe->hits, freshProbe->hits);
        ASSERT_EQ(heldProbe->moved, freshProbe->moved);
    }
    // The script did play: it changed states and took motion and events.
    EXPECT_GT(changes, 150);
    EXPECT_GT(heldProbe->hits, 20);
    EXPECT_GT(heldProbe->moved.z, 10.0f);
}

struct ChangeCase {
    const char* name;
    void (*setUp)(Animator&);   // before the quiet updates
    void (*change)(Animator&);  // after them
    int layer;
    const char* before;
    const char* after;
};

// After many updates in which nothing could happen, one change of a
// parameter takes its transition on the next update.
TEST_F(AnimatorHeldChecksTest, ChangeAfterQuietUpdatesActsOnTheNextUpdate) {
    const ChangeCase cases[] = {
        {"a bool", [](Animator& a) { a.SetFloat("Speed_f", 1.0f); },
         [](Animator& a) { a.SetBool("Attack_b", true); }, 0, "Locomotion", "Attack"},
        {"a float crossing its threshold", [](Animator& a) { a.SetBool("Attack_b", true); },
         [](Animator& a) { a.SetFloat("Speed_f", 0.3f); }, 0, "Locomotion", "Attack"},
        {"an integer", [](Animator& a) { a.SetBool("Idle_b", true); },
         [](Animator& a) { a.SetInteger("Idle_int", 2); }, 0, "Locomotion", "Idle 2"},
        {"a trigger", [](Animator&) {}, [](Animator& a) { a.SetTrigger("Hit_t"); }, 1, "None", "Flinch"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeldProbe* probe = nullptr;
        Animator* a = Make(c.name, probe);
        c.setUp(*a);
        for (int i = 0; i < 30; ++i) a->Evaluate(1.0f / 60.0f);
        ASSERT_EQ(a->GetCurrentStateName(c.layer), c.before);
        c.change(*a);
        a->Evaluate(1.0f / 60.0f);
        EXPECT_EQ(a->GetCurrentStateName(c.layer), c.after);
    }
}

// A blend held over quiet updates follows its parameter: the time advances
// by the length of the clips mixed now.
TEST_F(AnimatorHeldChecksTest, HeldBlendFollowsItsParameter) {
    HeldProbe* probe = nullptr;
    Animator* a = Make("Blend", probe);
    a->SetFloat("Speed_f", 0.5f);  // Walk alone, 1.6 s
    for (int i = 0; i < 8; ++i) a->Evaluate(0.1f);
    EXPECT_NEAR(a->GetNormalizedTime(), 0.8 / 1.6, 1e-9);
    a->SetFloat("Speed_f", 1.5f);  // Run alone, 0.8 s
    for (int i = 0; i < 4; ++i) a->Evaluate(0.1f);
    EXPECT_NEAR(a->GetNormalizedTime(), 0.8 / 1.6 + 0.4 / 0.8, 1e-9);
    a->SetFloat("Speed_f", 1.0f);  // half and half, 1.2 s
    a->Evaluate(0.12f);
    EXPECT_NEAR(a->GetNormalizedTime(), 0.8 / 1.6 + 0.4 / 0.8 + 0.1, 1e-6);
    // Root motion of the clips mixed in each stretch: 0.8 s of walking at
    // 0.8 m/s, 0.4 s of running at 2.5 m/s, then a tenth of each loop by half.
    EXPECT_NEAR(probe->moved.z, 0.64f + 1.0f + 0.5f * (0.1f * 1.6f * 0.8f + 0.1f * 0.8f * 2.5f), 1e-4f);
}

}  // namespace
}  // namespace bt
