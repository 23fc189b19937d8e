// Kinematic agents that never meet a dynamic body are not visited by the
// step: their velocities are worked out when asked for and their broadphase
// leaves are placed when they move. These tests hold that to the results of a
// world that visits every agent on every step.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "host/physics/PhysicsWorld.h"

namespace bt::physics {
namespace {

constexpr float DT = 0.02f;

int CountEnters(const PhysicsWorld& world, BodyId a, BodyId b) {
    int n = 0;
    for (const auto& e : world.Events()) {
        if (e.Phase == ContactPhase::ENTER && ((e.A == a && e.B == b) || (e.A == b && e.B == a))) {
            ++n;
        }
    }
    return n;
}

BodyDesc Agent(glm::vec3 at) {
    BodyDesc d;
    d.Kind = BodyKind::KINEMATIC;
    d.Shape = ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
    d.Position = at;
    return d;
}

// The velocity read after each step (and again after the next move, before
// the step that carries it out) is the last step's motion over its duration,
// whatever the pattern of moves, idle steps and step lengths.
TEST(KinematicAgents, VelocitiesMatchTheMotionOfTheLastStepWheneverRead) {
    struct Tick {
        float Dx;       // move before the step (0: not moved)
        float Degrees;  // turn about Y before the step
        float Dt;
    };
    const struct {
        const char* What;
        std::vector<Tick> Ticks;
    } cases[] = {
        {"walks every step", {{0.05f, 0, DT}, {0.05f, 0, DT}, {0.05f, 0, DT}, {0.05f, 0, DT}}},
        {"walks, stands, walks", {{0.05f, 0, DT}, {0, 0, DT}, {0, 0, DT}, {0, 0, DT}, {0.1f, 0, DT}, {0, 0, DT}}},
        {"idle long before one move", {{0, 0, DT}, {0, 0, DT}, {0, 0, DT}, {0, 0, DT}, {0.2f, 0, DT}}},
        {"steps of different lengths", {{0.05f, 0, 0.01f}, {0.05f, 0, 0.04f}, {0, 0, 0.03f}, {0.02f, 0, 0.02f}}},
        {"turns on the spot", {{0, 10, DT}, {0, 10, DT}, {0, 0, DT}, {0, -30, DT}}},
    };
    for (const auto& c : cases) {
        PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
        glm::vec3 at(1, 0, 1);
        float yaw = 0.0f;
        const BodyId body = world.AddBody(Agent(at));
        world.Step(DT);
        glm::vec3 lastLinear(0.0f);
        float lastYawRate = 0.0f;
        for (std::size_t i = 0; i < c.Ticks.size(); ++i) {
            const Tick& t = c.Ticks[i];
            if (t.Dx != 0.0f || t.Degrees != 0.0f) {
                at.x += t.Dx;
                yaw += t.Degrees;
                world.MovePose(body, at, glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
                // A pending move changes nothing until the step carries it out.
                EXPECT_NEAR(glm::length(world.GetLinearVelocity(body) - lastLinear), 0.0f, 1e-3f)
                    << c.What << " tick " << i << " before the step";
                EXPECT_NEAR(world.GetAngularVelocity(body).y, lastYawRate, 1e-3f)
                    << c.What << " tick " << i << " before the step";
            }
            world.Step(t.Dt);
            lastLinear = glm::vec3(t.Dx / t.Dt, 0, 0);
            lastYawRate = glm::radians(t.Degrees) / t.Dt;
            EXPECT_NEAR(glm::length(world.GetLinearVelocity(body) - lastLinear), 0.0f, 1e-2f)
                << c.What << " tick " << i;
            EXPECT_NEAR(world.GetAngularVelocity(body).y, lastYawRate, 1e-2f) << c.What << " tick " << i;
        }
    }
}

// An agent meets a dynamic crate. It must push it with the speed of the step
// being solved (a last quick step leaves the crate going at that speed), and
// an agent that stood still for a long time must not kick a crate put down
// beside it with the motion of its last walk.
TEST(KinematicAgents, AgentThatMeetsADynamicBodyPushesItWithItsOwnSpeed) {
    const struct {
        const char* What;
        float AgentSpeed;   // along +X, m/s, once the crate is there
        float LastSpeed;    // of one quicker step at the end
        bool CrateFirst;    // crate in the world before the agent walks
        float MinCrateX;    // after the run
        float MaxCrateX;
    } cases[] = {
        {"walks into a crate", 2.5f, 4.0f, true, 2.6f, 100.0f},
        {"crate dropped against a still agent", 0.0f, 0.0f, false, 1.0f, 1.3f},
        {"crate dropped ahead of a walker", 1.0f, 3.0f, false, 2.0f, 100.0f},
    };
    for (const auto& c : cases) {
        PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
        BodyDesc crate;
        crate.Kind = BodyKind::DYNAMIC;
        crate.Mass = 1.0f;
        crate.Shape = ShapeDesc::Box({0.4f, 0.4f, 0.4f});
        crate.Position = {1.15f, 0.5f, 0};
        crate.LinearDamping = 0.0f;
        BodyId box;
        if (c.CrateFirst) {
            crate.Position = {3.0f, 0.5f, 0};
            box = world.AddBody(crate);
        }
        // The agent walks a long way first (far from anything), then stands.
        glm::vec3 at(-20, 0, 0);
        const BodyId agent = world.AddBody(Agent(at));
        for (int i = 0; i < 40; ++i) {
            at.x += 0.5f;
            world.MovePosition(agent, at);
            world.Step(DT);
        }
        at = {0.3f, 0, 0};
        world.MovePosition(agent, at);
        world.Step(DT);
        for (int i = 0; i < 30; ++i) {
            world.Step(DT);
        }
        if (!c.CrateFirst) {
            box = world.AddBody(crate);
        }
        ASSERT_TRUE(box.IsValid()) << c.What;
        bool touched = false;
        for (int i = 0; i < 66; ++i) {
            // 60 steps of walking, one quicker step, then standing.
            const float speed = i < 60 ? c.AgentSpeed : (i == 60 ? c.LastSpeed : 0.0f);
            if (speed > 0.0f) {
                at.x += speed * DT;
                world.MovePosition(agent, at);
            }
            world.Step(DT);
            touched = touched || CountEnters(world, agent, box) > 0;
            EXPECT_NEAR(world.GetLinearVelocity(agent).x, speed, 1e-2f) << c.What << " step " << i;
        }
        const float crateX = world.GetPose(box).Position.x;
        EXPECT_GE(crateX, c.MinCrateX) << c.What;
        EXPECT_LE(crateX, c.MaxCrateX) << c.What;
        // The crate slides on (no damping, no gravity) at the speed of the last push.
        EXPECT_NEAR(world.GetLinearVelocity(box).x, c.LastSpeed, 0.15f * c.LastSpeed + 0.05f) << c.What;
        if (c.AgentSpeed > 0.0f) {
            EXPECT_TRUE(touched) << c.What;
        }
    }
}

// Leaves placed on the move: an agent that walks, or only turns, is found by
// rays and triggers at its new place, within the same step and at once.
TEST(KinematicAgents, MovedAndTurnedAgentsAreFoundWhereTheyAre) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    // A long thin box agent along X: turning it a quarter turn swings its ends.
    BodyDesc plank;
    plank.Kind = BodyKind::KINEMATIC;
    plank.Shape = ShapeDesc::Box({2.0f, 0.5f, 0.2f});
    plank.Position = {0, 0.5f, 0};
    const BodyId agent = world.AddBody(plank);
    BodyDesc zone;
    zone.Kind = BodyKind::STATIC;
    zone.IsTrigger = true;
    zone.Shape = ShapeDesc::Box({0.3f, 0.5f, 0.3f});
    zone.Position = {0, 0.5f, 1.6f};  // beyond the plank's side, within reach of its turned end
    const BodyId trigger = world.AddBody(zone);
    for (int i = 0; i < 5; ++i) {
        world.Step(DT);
    }
    const glm::vec3 up(0, 1, 0);
    const auto rayAcross = [&](float x, float z) {
        // Down onto the plank's top from above, at (x, z).
        const auto hit = world.Raycast({x, 5, z}, {0, -1, 0}, 10.0f, LayerMask::All());
        return hit && hit->Body == agent;
    };
    ASSERT_TRUE(rayAcross(1.8f, 0));
    ASSERT_FALSE(rayAcross(0, 1.8f));

    // A quarter turn in small steps: the end comes round onto +Z.
    int enters = 0;
    for (int i = 1; i <= 9; ++i) {
        world.MoveRotation(agent, glm::angleAxis(glm::radians(10.0f * static_cast<float>(i)), up));
        world.Step(DT);
        enters += CountEnters(world, agent, trigger);
    }
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(rayAcross(0, 1.8f));
    EXPECT_FALSE(rayAcross(1.8f, 0));

    // Moved far in one go: found there before the step and after it, not at the old place.
    world.MovePosition(agent, {30, 0.5f, 0});
    EXPECT_TRUE(rayAcross(30, 1.8f));
    EXPECT_FALSE(rayAcross(0, 1.8f));
    world.Step(DT);
    EXPECT_TRUE(rayAcross(30, 1.8f));
    EXPECT_FALSE(rayAcross(0, 1.8f));
    const std::array<BodyId, 4> scratch{};
    std::array<BodyId, 4> found = scratch;
    EXPECT_EQ(world.OverlapSphere({30, 0.5f, 1.8f}, 0.1f, LayerMask::All(), found), 1u);
    EXPECT_EQ(found[0], agent);
}

}  // namespace
}  // namespace bt::physics
