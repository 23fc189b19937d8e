// The player's movement: upgrades read at level start, camera-relative
// running at full speed for any deflection, aiming on the move, stopping,
// facing, the death freeze, and the real body in a physics world.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "player/PlayerTestWorld.h"

namespace bt {
namespace {

using test::PlayerSetupOptions;
using test::PlayerWorld;
using test::YawDegrees;

// Both speeds hold for a player without speed upgrades; a bought multiplier scales them, as the
// upgrade test checks with RUN.
constexpr float RUN = 5.5f;  // m_runSpeed 0.55 x 10 metres per second
constexpr float AIM = 3.8f;  // m_aimSpeed 0.38 x 10

TEST(PlayerControllerTest, TheTemplateBuildsWithItsRig) {
    PlayerWorld p;
    // The build error comes first so that a broken template fails with its own message; the two
    // fatal null checks then guard the dereferences below.
    ASSERT_EQ(p.buildError, "");
    ASSERT_NE(p.controller, nullptr);
    ASSERT_NE(p.body, nullptr);
    EXPECT_EQ(p.controller->Aim.Get(), p.Part("Aim").Owner());
    EXPECT_EQ(p.aim->bone.Get(), p.Part("Hips/Spine").Owner());
    EXPECT_EQ(p.aim->target.Get(), p.Part("Aim/AimTarget").Owner());
    // Where the firing takes weapons into the hands.
    EXPECT_NE(p.player->GetTransform().Find("Hips/Spine/RightArm/RightHandHold"), nullptr);
    EXPECT_NE(p.player->GetTransform().Find("Hips/Spine/LeftArm/LeftHandHold"), nullptr);
    // The tests steer by velocity and rely on contacts and drag to stop the body, which takes a
    // dynamic body.
    EXPECT_EQ(p.body->Owner_Collider()->BodyKind(), physics::BodyKind::DYNAMIC);
    EXPECT_EQ(p.controller->m_camTransform.Get(), p.Scene().Find("Main Camera"));
}

// Upgrades are read as the level starts, so each case builds its own world from its options. The
// table works out at 20 points a level for health and armor: health 3 gives 100 + 3 x 20 = 160,
// armor 2 gives 40. Speed level 5 gives 1.5.
TEST(PlayerControllerTest, BoughtUpgradesSetHealthArmorAndSpeed) {
    struct Case {
        int health, armor, speed;
        float startHealth, startArmor, multiplier;
    };
    const Case cases[] = {
        {0, 0, 0, 100, 0, 1.0f},
        {3, 2, 5, 160, 40, 1.5f},
        {5, 5, 5, 200, 100, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << "/" << c.armor << "/" << c.speed);
        PlayerSetupOptions o;
        o.health = c.health;
        o.armor = c.armor;
        o.speed = c.speed;
        PlayerWorld p(o);
        ASSERT_NE(p.controller, nullptr);
        EXPECT_FLOAT_EQ(p.health->m_startingHealth, c.startHealth);
        EXPECT_FLOAT_EQ(p.health->m_health, c.startHealth);
        EXPECT_FLOAT_EQ(p.health->m_startingArmor, c.startArmor);
        EXPECT_FLOAT_EQ(p.health->m_armor, c.startArmor);
        EXPECT_FLOAT_EQ(p.controller->m_characterStatsSpeed, c.multiplier);
        // The multiplier reaches the body.
        p.Move(90, 0);
        p.Step();
        // With the multiplier at 1.5 this expects 5.5 x 1.5 = 8.25 metres per second.
        EXPECT_NEAR(glm::length(p.probe->velocity), RUN * c.multiplier, 1e-4f);
    }
}

// Only the stick's direction counts: 20 units down run as fast as 90 right, and a full diagonal is
// no faster than a straight push. One world serves all cases because each step replaces the
// velocity left by the case before.
TEST(PlayerControllerTest, AnyDeflectionRunsAtFullSpeedAlongTheStick) {
    struct Case {
        float h, v;
    };
    const Case cases[] = {{90, 0}, {45, 0}, {0, -20}, {10, 10}, {90, 90}, {-3, 60}};
    PlayerWorld p;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        p.Move(c.h, c.v);
        p.Step();
        const glm::vec3 v = p.probe->velocity;
        EXPECT_NEAR(glm::length(v), RUN, 1e-4f);
        const glm::vec3 want = glm::normalize(glm::vec3(c.h, 0, c.v));
        // The dot product of two unit vectors is 1 only when they point the same way, so direction
        // is checked apart from speed. Stick h maps to world x and v to world z under the default
        // camera.
        EXPECT_NEAR(glm::dot(glm::normalize(v), want), 1.0f, 1e-5f);
        EXPECT_EQ(v.y, 0.0f) << "the whole velocity is replaced";
        EXPECT_FALSE(p.animator->GetBool("Aim_b"));
        // The animator gets the unscaled 0.55, not the 5.5 metres per second given to the body.
        EXPECT_NEAR(p.animator->GetFloat("Speed_f"), 0.55f, 1e-6f);
    }
}

TEST(PlayerControllerTest, TheStickIsReadRelativeToTheMainCamera) {
    struct Case {
        const char* what;
        bool camera;
        glm::vec3 euler;
        glm::vec3 up, right;  // where stick up and stick right move
    };
    const Case cases[] = {
        {"the level's camera", true, {63, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {"camera turned to +x", true, {63, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {"camera turned half way", true, {50, -45, 0}, {-0.70710678f, 0, 0.70710678f}, {0.70710678f, 0, 0.70710678f}},
        // Its up is straight up: up the screen is where it looks.
        {"camera looking along the ground", true, {0, 180, 0}, {0, 0, -1}, {-1, 0, 0}},
        {"no camera", false, {}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerSetupOptions o;
        o.camera = c.camera;
        o.cameraEuler = c.euler;
        PlayerWorld p(o);
        p.Move(0, 90);
        p.Step();
        // Dividing by RUN leaves a unit vector if the speed is right, so one distance checks
        // direction and speed together. A camera pitched 63 degrees must not shorten the result.
        EXPECT_NEAR(glm::distance(p.probe->velocity / RUN, c.up), 0.0f, 1e-4f);
        p.Move(90, 0);
        p.Step();
        EXPECT_NEAR(glm::distance(p.probe->velocity / RUN, c.right), 0.0f, 1e-4f);
    }
}

TEST(PlayerControllerTest, FireHeldAimsOnlyWhileMoving) {
    PlayerWorld p;
    p.HoldFire(true);
    p.Step();
    // Standing still with fire held: no aiming, the run speed, no motion.
    EXPECT_FALSE(p.animator->GetBool("Aim_b"));
    EXPECT_FALSE(p.controller->m_isAiming);
    // The chosen speed stays at the run value even at rest; it is Speed_f that drops to zero when
    // the stick is centred.
    EXPECT_FLOAT_EQ(p.controller->m_speed, 0.55f);
    EXPECT_EQ(p.probe->velocity, glm::vec3(0.0f));
    EXPECT_EQ(p.animator->GetFloat("Speed_f"), 0.0f);

    p.Move(0, 90);
    p.Step();
    EXPECT_TRUE(p.animator->GetBool("Aim_b"));
    EXPECT_NEAR(glm::length(p.probe->velocity), AIM, 1e-4f);
    EXPECT_NEAR(p.animator->GetFloat("Speed_f"), 0.38f, 1e-6f);

    p.HoldFire(false);
    p.Step();
    EXPECT_FALSE(p.animator->GetBool("Aim_b"));
    EXPECT_NEAR(glm::length(p.probe->velocity), RUN, 1e-4f);
}

TEST(PlayerControllerTest, ReleasingBothSticksStopsAtOnceAndTurnsBackToWorldForward) {
    PlayerWorld p;
    p.Move(90, 0);
    p.Seconds(1.0f);
    ASSERT_NEAR(YawDegrees(p.Facing()), 90.0f, 1.0f) << "faces where it runs";
    // A second at 5.5 metres per second covers about 5.5 metres, so 3 leaves room for the start
    // and still proves a real run.
    ASSERT_GT(p.Position().x, 3.0f);

    p.Move(0, 0);
    p.Step();
    EXPECT_EQ(p.probe->velocity, glm::vec3(0.0f)) << "stopped in the very step the stick was released";
    EXPECT_LT(glm::length(p.body->Velocity()), 0.05f);
    const float stoppedAt = p.Position().x;

    // The facing goes back to +z gradually, never jumping.
    float yaw = YawDegrees(p.Facing());
    // One step after the release most of the 90 degrees must remain; a snap to forward would
    // already read 0.
    EXPECT_GT(yaw, 60.0f);
    for (int i = 0; i < 60; ++i) {
        p.Frames(1);
        const float now = YawDegrees(p.Facing());
        // Each frame may only lower the yaw, by less than 20 degrees. A swing past zero could not
        // come back under this rule, so the final check near 0 would catch it.
        EXPECT_LE(now, yaw + 1e-3f);
        EXPECT_GT(now, yaw - 20.0f);
        yaw = now;
    }
    EXPECT_NEAR(yaw, 0.0f, 1.0f);
    EXPECT_NEAR(p.Position().x, stoppedAt, 0.02f);
}

// Forward_f and Turn_f describe the movement as seen from the facing, not from the world. Aiming
// to +x puts the player's right at -z, so moving to +z is a step to the left and Turn_f goes to
// -1.
TEST(PlayerControllerTest, FacesTheAimStickWhileMovingAnyWay) {
    struct Case {
        const char* what;
        glm::vec2 aim, move;
        float forward, turn;
        const char* state;  // the base layer's movement state
    };
    const Case cases[] = {
        {"backing up", {0, 90}, {0, -90}, -1.0f, 0.0f, "Aim Walk"},
        {"walking ahead", {0, 45}, {0, 90}, 1.0f, 0.0f, "Aim Walk"},
        {"stepping right", {0, 90}, {90, 0}, 0.0f, 1.0f, "Aim Strafe"},
        {"stepping left of an aim to +x", {90, 0}, {0, 90}, 0.0f, -1.0f, "Aim Strafe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerWorld p;
        p.HoldFire(true);
        p.AimAt(c.aim.x, c.aim.y);
        p.Move(c.move.x, c.move.y);
        // The turn is gradual, so the facing and the values derived from it need this time to
        // settle within the tolerances.
        p.Seconds(1.5f);
        EXPECT_NEAR(YawDegrees(p.Facing()), YawDegrees(glm::vec3(c.aim.x, 0, c.aim.y)), 1.0f);
        EXPECT_NEAR(p.animator->GetFloat("Forward_f"), c.forward, 0.02f);
        EXPECT_NEAR(p.animator->GetFloat("Turn_f"), c.turn, 0.02f);
        EXPECT_TRUE(p.animator->IsInState(c.state, 0)) << p.animator->GetCurrentStateName(0);
        // The velocity follows the movement stick at aim speed, whichever way the body faces.
        const glm::vec3 want = glm::normalize(glm::vec3(c.move.x, 0, c.move.y)) * AIM;
        EXPECT_NEAR(glm::distance(p.probe->velocity, want), 0.0f, 1e-4f);
    }
}

TEST(PlayerControllerTest, WithoutFireTheForwardAndTurnValuesAreLeftAlone) {
    PlayerWorld p;
    p.HoldFire(true);
    p.AimAt(0, 90);
    p.Move(0, -90);
    p.Seconds(0.5f);
    const float forward = p.animator->GetFloat("Forward_f");
    // The value must be well away from zero here, or finding it unchanged later would prove
    // little.
    ASSERT_LT(forward, -0.5f);
    p.HoldFire(false);
    p.Move(90, 0);
    p.Seconds(0.5f);
    // Exact equality over half a second rules out even a slow fade back to zero.
    EXPECT_EQ(p.animator->GetFloat("Forward_f"), forward);
    EXPECT_TRUE(p.animator->IsInState("Locomotion", 0));
}

TEST(PlayerControllerTest, ADeadPlayerIgnoresTheSticksUntilTheGameContinues) {
    PlayerWorld p;
    p.Move(0, 90);
    p.Seconds(0.5f);
    p.animator->SetBool("Death_b", true);
    p.Post(EVENT_TYPE::PLAYER_DEAD, 0.0f);
    // The pose is recorded after the death event, so the slide and any turn are measured from the
    // moment control is lost.
    const glm::quat facing = p.player->GetTransform().Rotation();
    const glm::vec3 at = p.Position();

    // Sticks pushed the other way: the body slides to a halt where it was going.
    p.Move(90, 0);
    p.AimAt(-90, 0);
    p.Seconds(2.0f);
    EXPECT_LT(glm::length(p.body->Velocity()), 0.05f);
    EXPECT_NEAR(p.Position().x, at.x, 0.02f) << "never pushed sideways";
    EXPECT_GE(p.Position().z, at.z - 0.01f);
    // Two seconds at full run would cover 11 metres, far beyond this bound.
    EXPECT_LT(p.Position().z, at.z + 2.5f) << "the drag halts the slide";
    EXPECT_LT(glm::angle(p.player->GetTransform().Rotation() * glm::inverse(facing)), 1e-3f) << "never turned";
    EXPECT_TRUE(p.animator->GetBool("Death_b"));

    p.Post(EVENT_TYPE::CONTINUE_GAME, true);
    // The event itself clears the flag, before any step has run.
    EXPECT_FALSE(p.animator->GetBool("Death_b"));
    p.Step();
    // The sticks have been held since before the continue, so the first step obeys them without
    // new input.
    EXPECT_NEAR(glm::distance(p.probe->velocity, glm::vec3(RUN, 0, 0)), 0.0f, 1e-4f);
    p.Seconds(1.0f);
    // Fire is not held and the body runs to +x, yet it faces -x: a pushed aim stick decides the
    // facing by itself.
    EXPECT_NEAR(YawDegrees(p.Facing()), -90.0f, 1.0f) << "faces the aim stick again";
}

TEST(PlayerControllerTest, TheBodyRunsOnTheGroundAndStopsAtAWall) {
    PlayerWorld p;
    p.AddBox(glm::vec3(0, 1.5f, 6.0f), glm::vec3(10, 3, 1), "Scenery");  // near face at z = 5.5
    p.Move(0, 90);
    p.Seconds(0.5f);
    // Half a second at 5.5 metres per second is 2.75 metres, the middle of the range checked
    // below.
    const float z = p.Position().z;
    EXPECT_GT(z, 2.4f) << "runs at about 5 to 6 m/s";
    EXPECT_LT(z, 3.0f);
    p.Seconds(1.5f);
    const glm::vec3 at = p.Position();
    // The 0.35 is the capsule's radius, so its centre stops at z = 5.15.
    EXPECT_NEAR(at.z, 5.5f - 0.35f, 0.05f) << "the capsule rests against the wall";
    EXPECT_NEAR(at.x, 0.0f, 0.02f);
    EXPECT_NEAR(at.y, 0.0f, 0.02f) << "neither sinks nor climbs";
    p.Seconds(1.0f);
    EXPECT_NEAR(glm::distance(p.Position(), at), 0.0f, 0.02f) << "stays at the wall while the stick pushes";
    // The probe still shows the full run speed while the position stands still, so the controller
    // keeps pushing and the contact does the stopping.
    EXPECT_NEAR(glm::length(p.probe->velocity), RUN, 1e-4f);
    // A dot product of 0.9999 allows a tilt of about 0.8 degrees.
    EXPECT_GT(glm::dot(p.player->GetTransform().Up(), glm::vec3(0, 1, 0)), 0.9999f) << "stays upright";

    // Away from the wall and still.
    p.Move(0, -90);
    p.Seconds(1.0f);
    EXPECT_LT(p.Position().z, at.z - 4.0f);
    p.Move(0, 0);
    p.Seconds(1.0f);
    // The resting position is sampled a second after the release, so the stop itself does not
    // count as drift.
    const glm::vec3 still = p.Position();
    p.Seconds(2.0f);
    EXPECT_NEAR(glm::distance(p.Position(), still), 0.0f, 0.01f) << "no drift at rest";
}

}  // namespace
}  // namespace bt
