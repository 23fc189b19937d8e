// The game's clip and controller data: it loads, names the parameters the
// game's components set, and moves a humanoid rig.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/Log.h"
#include "host/TestEngine.h"
#include "host/animation/AnimationSystem.h"
#include "host/animation/Animator.h"

namespace bt {
namespace {

// Counts the strikes that an attack clip reports. The clip's event calls an operation by name on
// the animated object, so this component receives it without the animator knowing its type.
class StrikeProbe : public Component {
public:
    // The string is what the clip's event refers to. If it differs from the event's function name,
    // the strike count stays at 0.
    static void Reflect(Fields<StrikeProbe>& f) { f.Operation("GiveDamage", &StrikeProbe::GiveDamage); }
    void GiveDamage() { ++strikes; }
    int strikes = 0;
};

// Loads the real animation data from the source tree, so a change to the data can fail these tests
// without a change in code.
class AnimationDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<StrikeProbe>("StrikeProbe");
        // Components must be registered before a scene built from data can name them, as the JSON
        // test does.
        RegisterAnimationComponents();
        // An empty string means success; otherwise the text of the error appears in the failure.
        ASSERT_EQ(system.LoadDirectory(std::filesystem::path(BT_SOURCE_DIR) / "data" / "animation"), "");
    }

    // Root > Hips > Spine > Head, LeftArm, RightArm; Hips > LeftLeg, RightLeg.
    SceneObject* Humanoid() {
        Scene& s = engine.GetScene();
        // Clips find their bones by object name, so the names below must stay those the clips use.
        // The hips start at height 1, which the death test relies on.
        SceneObject* root = s.CreateObject("Zombie");
        SceneObject* hips = s.CreateObject("Hips", &root->GetTransform());
        hips->GetTransform().SetLocalPosition({0, 1, 0});
        SceneObject* spine = s.CreateObject("Spine", &hips->GetTransform());
        spine->GetTransform().SetLocalPosition({0, 0.3f, 0});
        s.CreateObject("Head", &spine->GetTransform())->GetTransform().SetLocalPosition({0, 0.5f, 0});
        s.CreateObject("LeftArm", &spine->GetTransform())
            ->GetTransform()
            .SetLocalPosition({-0.25f, 0.45f, 0});
        s.CreateObject("RightArm", &spine->GetTransform())
            ->GetTransform()
            .SetLocalPosition({0.25f, 0.45f, 0});
        s.CreateObject("LeftLeg", &hips->GetTransform())->GetTransform().SetLocalPosition({-0.1f, 0, 0});
        s.CreateObject("RightLeg", &hips->GetTransform())->GetTransform().SetLocalPosition({0.1f, 0, 0});
        return root;
    }

    test::TestEngine engine;
    // Built on the engine, so it is declared after it and destroyed before it.
    AnimationSystem system{*engine};
};

// What the game expects of one controller: the parameters it sets and the states that must exist,
// by exact name.
struct Contract {
    const char* controller;
    std::vector<std::string> parameters;
    std::vector<std::string> states;
};

TEST_F(AnimationDataTest, ControllersOfferWhatTheGameSets) {
    // The spelling is part of the contract: one controller has "Idle_int" and another "Idle_Int".
    const Contract contracts[] = {
        {"HumanoidZombie",
         {"Speed_f", "Chase_b", "Attack_b", "Idle_int", "Idle_b", "OnFire_b", "TakeDamage_t"},
         {"Locomotion", "Attack", "Idle 1", "Idle 2", "Idle 3"}},
        {"Player",
         {"Aim_b", "Speed_f", "Forward_f", "Turn_f", "Death_b", "WeaponType_int", "DeathType_int", "Shoot_b",
          "Head_Horizontal_f", "Body_Horizontal_f"},
         {"Locomotion", "Death"}},
        {"MenuZombie", {"Idle_Int"}, {"Idle 1", "Idle 2", "Idle 3", "Idle 4"}},
        {"DamagePanel", {}, {"Damage"}},
    };
    for (const Contract& c : contracts) {
        SCOPED_TRACE(c.controller);
        auto ctl = system.Library().FindController(c.controller);
        ASSERT_NE(ctl, nullptr);
        // The lookups return an index, and a negative one means that the name is missing.
        for (const auto& p : c.parameters) EXPECT_GE(ctl->FindParameter(p), 0) << p;
        // States are looked up in the first layer; the states of further layers are not covered
        // here.
        for (const auto& s : c.states) EXPECT_GE(ctl->layers[0].FindState(s), 0) << s;
        // Every bone the clips animate is one of the rig's (or the object itself).
        const std::set<std::string> rig = {"",        "Hips",     "Spine",   "Head",
                                           "LeftArm", "RightArm", "LeftLeg", "RightLeg"};
        for (const auto& b : ctl->bones) EXPECT_TRUE(rig.count(b)) << b;
    }
}

// The controller is given by name in the scene's JSON. No frame is run, so the animator must
// already stand in its first state when the scene has been built.
TEST_F(AnimationDataTest, DataNamesTheControllerOfAnAnimator) {
    const nlohmann::json objects = nlohmann::json::parse(R"([
        {"name": "Z", "components": [{"type": "Animator", "fields": {"controller": "HumanoidZombie", "applyRootMotion": true}}]}
    ])");
    ASSERT_EQ(engine.GetScene().BuildFromJson(objects, "test.json"), "");
    auto* a = engine.GetScene().Find("Z")->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->Controller(), nullptr);
    EXPECT_EQ(a->Controller()->name, "HumanoidZombie");
    EXPECT_TRUE(a->IsInState("Locomotion"));
}

TEST_F(AnimationDataTest, ZombieWalksForwardAndStrikesOncePerAttackLoop) {
    SceneObject* z = Humanoid();
    auto* a = z->AddComponent<Animator>();
    a->SetController(system.Library().FindController("HumanoidZombie"));
    a->SetApplyRootMotion(true);
    auto* probe = z->AddComponent<StrikeProbe>();
    a->SetFloat("Speed_f", 0.5f);
    // Read before the first frame, because the animation overwrites the bone's rotation.
    const glm::quat restArm = z->GetTransform().Find("Hips/Spine/LeftArm")->LocalRotation();
    engine.Frames(96);  // 1.6 s: one walk cycle
    EXPECT_GT(z->GetTransform().Position().z, 1.0f) << "the walk carries the zombie forward";
    EXPECT_LT(std::abs(z->GetTransform().Position().x), 0.05f);
    const glm::quat arm = z->GetTransform().Find("Hips/Spine/LeftArm")->LocalRotation();
    // Multiplying by the inverse of the rest rotation leaves the turn between the two poses, and
    // its angle is compared.
    EXPECT_GT(glm::degrees(glm::angle(arm * glm::inverse(restArm))), 60.0f) << "arms reach forward";
    EXPECT_EQ(probe->strikes, 0);

    a->SetBool("Attack_b", true);
    // The strike counter was 0 before this, so three loops must give exactly 3. An event fired
    // twice at a loop's seam or lost in the blend from the walk would change the number.
    engine.Frames(180);  // 3 s in the attack, a strike per 1 s loop
    EXPECT_TRUE(a->IsInState("Attack"));
    EXPECT_EQ(probe->strikes, 3);

    a->SetBool("Attack_b", false);
    a->SetBool("Idle_b", true);
    // Picks which idle state is entered: 2 leads to "Idle 2". It is set in the same frame as the
    // flag, before the transition is evaluated.
    a->SetInteger("Idle_int", 2);
    engine.Frames(30);
    // Half a second has passed, enough for the blend out of the attack to be over.
    EXPECT_TRUE(a->IsInState("Idle 2"));
}

// Takes the player through a weapon pose, death and revival by setting parameters alone.
TEST_F(AnimationDataTest, PlayerDiesAndComesBack) {
    SceneObject* p = Humanoid();
    auto* a = p->AddComponent<Animator>();
    a->SetController(system.Library().FindController("Player"));
    a->SetInteger("WeaponType_int", 1);
    engine.Frames(30);
    // The weapon pose lives in layer 1, while death and locomotion are states of the base layer.
    EXPECT_TRUE(a->IsInState("Pistol", 1));
    a->SetBool("Death_b", true);
    a->SetInteger("WeaponType_int", 0);
    engine.Frames(90);
    EXPECT_TRUE(a->IsInState("Death"));
    // The hips start at height 1, so the clip has to lower them by more than 0.7.
    EXPECT_LT(p->GetTransform().Find("Hips")->LocalPosition().y, 0.3f) << "the body lies on the ground";
    a->SetBool("Death_b", false);
    engine.Frames(30);
    EXPECT_TRUE(a->IsInState("Locomotion"));
}

}  // namespace
}  // namespace bt
