// The character's pose: the holding pose a weapon asks for (pistol against
// every other kind, from either event), and the upper body turned towards
// the aim target while fire is held, never twisting round backwards, and
// left alone from the player's death until the game continues.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "player/IWeaponPose.h"
#include "player/PlayerTestWorld.h"

namespace bt {
namespace {

using test::PlayerWorld;

// A weapon as the pose sees it.
class PoseWeapon : public Component, public IWeaponPose {
public:
    WEAPON_TYPE type = WEAPON_TYPE::PISTOL;
    int32_t animatorInt = 0;
    WEAPON_TYPE PoseWeaponType() const override { return type; }
    int32_t PoseAnimatorInt() const override { return animatorInt; }
};

struct HoldCase {
    WEAPON_TYPE type;
    int32_t animatorInt;
    float yaw, head, body;
};

class HoldingPose : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldingPose, FollowsTheWeaponFromEitherEvent) {
    const HoldCase& c = GetParam();
    PlayerWorld p;
    ASSERT_EQ(p.buildError, "");
    auto* weapon = p.Scene().CreateObject("Weapon")->AddComponent<PoseWeapon>();
    weapon->type = c.type;
    weapon->animatorInt = c.animatorInt;
    auto check = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(p.animator->GetInteger("WeaponType_int"), c.animatorInt);
        EXPECT_FLOAT_EQ(p.aim->additionalRotation.y, c.yaw);
        EXPECT_FLOAT_EQ(p.animator->GetFloat("Head_Horizontal_f"), c.head);
        EXPECT_FLOAT_EQ(p.animator->GetFloat("Body_Horizontal_f"), c.body);
    };
    // The selection: the weapon is the parameter.
    p.w.bus->PostNotification(EVENT_TYPE::WEAPON_CHANGED, weapon, EventParam{Handle<Component>(weapon)});
    check("changed");
    // Back to a neutral pose, then the pick-up: the weapon is the sender and
    // its number the parameter.
    p.adjust->AdjustPosition(WEAPON_TYPE::PISTOL, 0);
    p.aim->additionalRotation.y = 7.0f;
    p.w.bus->PostNotification(EVENT_TYPE::WEAPON_PICKED_UP, weapon, EventParam{c.animatorInt});
    check("picked up");
}

INSTANTIATE_TEST_SUITE_P(Weapons, HoldingPose,
                         ::testing::Values(HoldCase{WEAPON_TYPE::PISTOL, 1, 0.0f, 0.0f, 0.0f},
                                           HoldCase{WEAPON_TYPE::ASSAULT_RIFLE, 2, 54.0f, -0.8f, 0.6f},
                                           HoldCase{WEAPON_TYPE::SHOOTGUN, 4, 54.0f, -0.8f, 0.6f},
                                           HoldCase{WEAPON_TYPE::BOW_EXPLODING, 9, 54.0f, -0.8f, 0.6f}));

// The aim's target is an object of the test's, so it stays where it is put.
class AimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(p.buildError, "");
        target = p.Scene().CreateObject("Target");
        p.aim->target = target;
        p.aim->m_dampTime = 0.0001f;  // follows at once, so one frame shows the rule
        p.aim->m_maxAngle = 30.0f;
        spine = &p.Part("Hips/Spine");
    }
    // Puts the target at `offset` from the bone and runs a few frames.
    void AimAt(glm::vec3 offset) {
        target->GetTransform().SetPosition(spine->Position() + offset);
        p.Frames(3);
    }
    float AngleToFacing(glm::vec3 d) const {
        return glm::degrees(std::acos(glm::clamp(glm::dot(glm::normalize(d), p.Facing()), -1.0f, 1.0f)));
    }

    PlayerWorld p;
    SceneObject* target = nullptr;
    Transform* spine = nullptr;
};

TEST_F(AimTest, FollowsATargetInFrontButOnlyStepsTowardsOneBehind) {
    p.HoldFire(true);
    // In front and to the side: the bone aims straight at it.
    AimAt(glm::vec3(4, 0, 4));
    EXPECT_NEAR(AngleToFacing(p.aim->m_finalLookRotation), 45.0f, 1.0f);
    EXPECT_NEAR(glm::dot(glm::normalize(p.aim->m_finalLookRotation), glm::normalize(glm::vec3(4, 0, 4))), 1.0f, 1e-3f);
    // Behind, beyond 160 degrees: the facing turned by at most 30 degrees.
    AimAt(glm::vec3(0.5f, 0, -6));
    EXPECT_GT(AngleToFacing(p.aim->m_lookDirection), 160.0f);
    EXPECT_LE(AngleToFacing(p.aim->m_finalLookRotation), 30.0f + 0.5f);
    EXPECT_GT(AngleToFacing(p.aim->m_finalLookRotation), 1.0f);
}

TEST_F(AimTest, LeavesTheBoneAloneWithoutFireAndWhileDead) {
    AimAt(glm::vec3(4, 0, 4));
    EXPECT_EQ(p.aim->m_finalLookRotation, glm::vec3(0.0f)) << "fire not held: no aiming";
    p.HoldFire(true);
    p.Post(EVENT_TYPE::PLAYER_DEAD, EventParam{0.0f});
    AimAt(glm::vec3(4, 0, 4));
    EXPECT_EQ(p.aim->m_finalLookRotation, glm::vec3(0.0f)) << "dead: no aiming";
    p.Post(EVENT_TYPE::CONTINUE_GAME, EventParam{true});
    AimAt(glm::vec3(4, 0, 4));
    EXPECT_NEAR(AngleToFacing(p.aim->m_finalLookRotation), 45.0f, 1.0f) << "aims again after the continue";
}

}  // namespace
}  // namespace bt
