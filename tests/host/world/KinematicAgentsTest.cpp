// Kinematic agents that never meet a dynamic body are not visited by the
// step: their velocities are worked out when asked for and their broadphase
// leaves are placed when they move. These tests hold that to the results of a
// world that visits every agent on every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// A horde moved in one batch (MovePoses, which fetches bodies ahead of their
// turn) ends up exactly where the same moves made one by one leave it: the
// same contact and trigger events, the same pushes on a dynamic crate, the
// same velocities and the same query hits, step after step, with moves of
// removed and unknown bodies mixed into the batch and skipped.
TEST(KinematicAgents, BatchedMovesMatchMovesMadeOneByOne) {
    const struct {
        const char* What;
        glm::vec3 Gravity;
        int Agents;
    } cases[] = {
        {"a file of agents, no gravity", glm::vec3(0.0f), 3},
        {"a horde on the ground", glm::vec3(0, -9.81f, 0), 48},
    };
    struct Run {
        PhysicsWorld World;
        std::vector<BodyId> Agents;
        BodyId Crate;
        BodyId Zone;
        BodyId Gone;
        explicit Run(glm::vec3 gravity) : World(PhysicsLayers{}, gravity) {}
    };
    for (const auto& c : cases) {
        const auto build = [&c](Run& run) {
            BodyDesc ground;
            ground.Shape = ShapeDesc::Box({50, 0.5f, 50}, {0, -0.5f, 0});
            run.World.AddBody(ground);
            BodyDesc crate;
            crate.Kind = BodyKind::DYNAMIC;
            crate.Mass = 5.0f;
            crate.FreezeRotation = true;
            crate.Shape = ShapeDesc::Box({0.5f, 0.5f, 0.5f});
            crate.Position = {2.0f, 0.5f, 0.0f};
            run.Crate = run.World.AddBody(crate);
            BodyDesc zone;
            zone.IsTrigger = true;
            zone.Shape = ShapeDesc::Box({0.5f, 1.0f, 3.0f});
            zone.Position = {-1.0f, 1.0f, 0.0f};
            run.Zone = run.World.AddBody(zone);
            for (int i = 0; i < c.Agents; ++i) {
                const auto row = static_cast<float>(i % 6);
                const auto file = static_cast<float>(i / 6);
                run.Agents.push_back(run.World.AddBody(Agent({-6.0f - file, 0, (row - 2.5f) * 0.8f})));
            }
            run.Gone = run.World.AddBody(Agent({-20, 0, 0}));
            run.World.RemoveBody(run.Gone);
        };
        Run single(c.Gravity);
        Run batched(c.Gravity);
        build(single);
        build(batched);
        std::vector<PoseMove> moves;
        int zoneEnters = 0;
        for (int step = 0; step < 300; ++step) {
            moves.clear();
            for (std::size_t i = 0; i < single.Agents.size(); ++i) {
                // Walk along +X through the zone into the crate, swaying and turning.
                const float t = static_cast<float>(step) * DT;
                const float k = static_cast<float>(i);
                const glm::vec3 at(-6.0f - std::floor(k / 6) + 2.0f * t, 0,
                                   (std::fmod(k, 6.0f) - 2.5f) * 0.8f + 0.2f * std::sin(3 * t + k));
                const glm::quat turn = glm::angleAxis(0.5f * std::sin(2 * t + k), glm::vec3(0, 1, 0));
                if ((step + static_cast<int>(i)) % 7 == 0) {
                    continue;  // now and then an agent stands for a step
                }
                single.World.MovePose(single.Agents[i], at, turn);
                moves.push_back(PoseMove{batched.Agents[i], at, turn});
                if (i % 5 == 0) {
                    moves.push_back(PoseMove{batched.Gone, at, turn});
                    moves.push_back(PoseMove{BodyId{}, at, turn});
                }
            }
            batched.World.MovePoses(moves);
            single.World.Step(DT);
            batched.World.Step(DT);

            const auto a = single.World.Events();
            const auto b = batched.World.Events();
            ASSERT_EQ(a.size(), b.size()) << c.What << " step " << step;
            for (std::size_t e = 0; e < a.size(); ++e) {
                zoneEnters += a[e].A == single.Zone && a[e].Phase == ContactPhase::ENTER ? 1 : 0;
                EXPECT_EQ(a[e].A, b[e].A) << c.What << " step " << step;
                EXPECT_EQ(a[e].B, b[e].B) << c.What << " step " << step;
                EXPECT_EQ(a[e].Phase, b[e].Phase) << c.What << " step " << step;
                EXPECT_EQ(a[e].Point, b[e].Point) << c.What << " step " << step;
            }
            EXPECT_EQ(single.World.GetPose(single.Crate).Position, batched.World.GetPose(batched.Crate).Position)
                << c.What << " step " << step;
            for (std::size_t i = 0; i < single.Agents.size(); i += 7) {
                EXPECT_EQ(single.World.GetLinearVelocity(single.Agents[i]),
                          batched.World.GetLinearVelocity(batched.Agents[i]))
                    << c.What << " step " << step << " agent " << i;
                EXPECT_EQ(single.World.GetAngularVelocity(single.Agents[i]),
                          batched.World.GetAngularVelocity(batched.Agents[i]))
                    << c.What << " step " << step << " agent " << i;
            }
            const auto rayA = single.World.Raycast({-8, 1, -3}, {1, 0, 0.4f}, 12, LayerMask::All());
            const auto rayB = batched.World.Raycast({-8, 1, -3}, {1, 0, 0.4f}, 12, LayerMask::All());
            ASSERT_EQ(rayA.has_value(), rayB.has_value()) << c.What << " step " << step;
            if (rayA) {
                EXPECT_EQ(rayA->Body, rayB->Body) << c.What << " step " << step;
                EXPECT_EQ(rayA->Distance, rayB->Distance) << c.What << " step " << step;
            }
        }
        // The run did what it was built to show: agents went through the zone
        // and shoved the crate.
        EXPECT_EQ(zoneEnters, c.Agents) << c.What;
        EXPECT_GT(batched.World.GetPose(batched.Crate).Position.x, 2.5f) << c.What;
        EXPECT_FALSE(batched.World.Contains(batched.Gone)) << c.What;
    }
}

// An agent that met a dynamic crate is stepped with it while near and goes
// back to the lazy way once it walks off. Its velocities must read right on
// every step across both changes, and when it comes back it must meet the
// crate again (a new touch) and push it at its new speed.
TEST(KinematicAgents, AgentThatWalksOffAndComesBackPushesAgain) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    BodyDesc crate;
    crate.Kind = BodyKind::DYNAMIC;
    crate.Mass = 1.0f;
    crate.Shape = ShapeDesc::Box({0.4f, 0.4f, 0.4f});
    crate.Position = {2.0f, 0.9f, 0};
    const BodyId box = world.AddBody(crate);
    glm::vec3 at(0, 0, 0);
    const BodyId agent = world.AddBody(Agent(at));
    const struct {
        const char* What;
        float Speed;  // along +X, m/s
        int Steps;
    } legs[] = {
        {"pushes the crate", 2.0f, 40},
        {"stands", 0.0f, 3},
        {"walks off the other way", -3.0f, 80},
        {"stands far off", 0.0f, 5},
        {"turns back and runs into the crate", 6.0f, 200},
        {"stands after the last push", 0.0f, 3},
    };
    std::vector<int> enters;
    float crateSpeedAfterFirstPush = 0.0f;
    for (const auto& leg : legs) {
        int legEnters = 0;
        for (int i = 0; i < leg.Steps; ++i) {
            if (leg.Speed != 0.0f) {
                at.x += leg.Speed * DT;
                world.MovePosition(agent, at);
            }
            world.Step(DT);
            legEnters += CountEnters(world, agent, box);
            EXPECT_NEAR(world.GetLinearVelocity(agent).x, leg.Speed, 1e-3f) << leg.What << " step " << i;
            if (leg.Speed < 0.0f) {
                // Walking away leaves the crate sliding at the speed of the first push.
                crateSpeedAfterFirstPush = world.GetLinearVelocity(box).x;
            }
        }
        enters.push_back(legEnters);
    }
    EXPECT_GE(enters[0], 1);
    EXPECT_GE(enters[4], 1) << "met the crate again";
    EXPECT_NEAR(crateSpeedAfterFirstPush, 2.0f, 0.3f);
    EXPECT_NEAR(world.GetLinearVelocity(box).x, 6.0f, 0.9f);
}

// Agents that leave their leaves are put back into the tree from a few levels
// above their old place, not from the root. After many such moves through a
// large horde every query must still find exactly the agents a plain search
// over all of them finds.
TEST(KinematicAgents, QueriesFindExactlyTheAgentsThereAfterManyLeafMoves) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    constexpr int AGENTS = 600;
    constexpr float RADIUS = 0.35f;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<BodyId> agents;
    std::vector<glm::vec3> at;
    std::vector<glm::vec3> heading;
    for (int i = 0; i < AGENTS; ++i) {
        at.emplace_back(next() * 40 - 20, 0, next() * 40 - 20);
        heading.emplace_back(next() - 0.5f, 0, next() - 0.5f);
        BodyDesc d;
        d.Kind = BodyKind::KINEMATIC;
        d.Shape = ShapeDesc::Sphere(RADIUS, glm::vec3(0, 1, 0));
        d.Position = at.back();
        agents.push_back(world.AddBody(d));
    }
    std::vector<BodyId> found(AGENTS);
    int checked = 0;
    for (int step = 1; step <= 400; ++step) {
        for (int i = 0; i < AGENTS; ++i) {
            // Wander at up to 4 m/s, turning now and then, inside the square.
            if (next() < 0.05f) heading[i] = glm::vec3(next() - 0.5f, 0, next() - 0.5f);
            at[i] += heading[i] * (8.0f * DT);
            at[i] = glm::clamp(at[i], glm::vec3(-20, 0, -20), glm::vec3(20, 0, 20));
            world.MovePosition(agents[i], at[i]);
        }
        world.Step(DT);
        if (step % 40 != 0) continue;
        for (int probe = 0; probe < 20; ++probe) {
            const glm::vec3 centre(next() * 40 - 20, 1, next() * 40 - 20);
            const float reach = 0.5f + next() * 3.0f;
            std::vector<BodyId> expected;
            for (int i = 0; i < AGENTS; ++i) {
                if (glm::length(at[i] + glm::vec3(0, 1, 0) - centre) < reach + RADIUS - 1e-3f) {
                    expected.push_back(agents[i]);
                } else if (glm::length(at[i] + glm::vec3(0, 1, 0) - centre) < reach + RADIUS + 1e-3f) {
                    expected.clear();  // grazing: too close to call, probe elsewhere
                    expected.push_back(BodyId{});
                    break;
                }
            }
            if (!expected.empty() && !expected.front().IsValid()) continue;
            const std::size_t n = world.OverlapSphere(centre, reach, LayerMask::All(), found);
            std::vector<BodyId> got(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n));
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << "step " << step << " probe " << probe;
            ++checked;
        }
    }
    EXPECT_GT(checked, 150);
}

// Kinematic leaves are kept in a grid over the ground; the tree they used to
// live in is kept as a reference. Two worlds, one of each, fed the same
// moves must agree exactly, step after step: contact and trigger events,
// where the pressed dynamic body ends up, ray hits (across cell edges,
// straight down, long and slanted, from inside the horde, starting far off),
// sphere sweeps (every hit, in order, those overlapping at the start too)
// and overlaps. The runs include what a grid gets wrong: leaves on cell
// edges and across negative coordinates, leaves larger than the grid lists
// per cell, removals (the last leaf takes the removed one's place), bodies
// turned off and on, and a teleport far away and back.
TEST(KinematicAgents, GridGivesExactlyTheResultsOfTheTree) {
    const struct {
        const char* What;
        glm::vec3 Gravity;
        int Agents;
        float Spread;  // half side of the square they start in, m
        float Speed;   // m/s towards the middle
    } cases[] = {
        {"a horde pressing a capsule on the ground", glm::vec3(0, -9.81f, 0), 240, 9.0f, 2.0f},
        {"agents running across a wide square", glm::vec3(0.0f), 120, 30.0f, 9.0f},
    };
    struct Run {
        PhysicsWorld World;
        std::vector<BodyId> Agents;
        BodyId Player;
        BodyId Zone;
        BodyId Slab;  // a large kinematic box: more cells than one leaf is listed in
        Run(glm::vec3 gravity, KinematicIndex index) : World(PhysicsLayers{}, gravity, index) {}
    };
    for (const auto& c : cases) {
        std::uint32_t seed = 777;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        std::vector<glm::vec3> start;
        for (int i = 0; i < c.Agents; ++i) {
            start.emplace_back((next() * 2 - 1) * c.Spread, 0, (next() * 2 - 1) * c.Spread);
        }
        // One agent exactly on a cell corner.
        start[0] = glm::vec3(2.0f, 0, -4.0f);
        const auto build = [&](Run& run) {
            BodyDesc ground;
            ground.Shape = ShapeDesc::Box({80, 0.5f, 80}, {0, -0.5f, 0});
            run.World.AddBody(ground);
            BodyDesc player;
            player.Kind = BodyKind::DYNAMIC;
            player.Mass = 70.0f;
            player.FreezeRotation = true;
            player.Shape = ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
            player.Position = {0.1f, 0.0f, -0.1f};
            run.Player = run.World.AddBody(player);
            BodyDesc zone;
            zone.IsTrigger = true;
            zone.Shape = ShapeDesc::Box({1.0f, 1.0f, 4.0f});
            zone.Position = {-3.0f, 1.0f, 0.0f};
            run.Zone = run.World.AddBody(zone);
            BodyDesc slab;
            slab.Kind = BodyKind::KINEMATIC;
            slab.Shape = ShapeDesc::Box({6.0f, 0.2f, 6.0f});
            slab.Position = {-20.0f, 3.0f, 20.0f};
            run.Slab = run.World.AddBody(slab);
            for (const glm::vec3& at : start) {
                run.Agents.push_back(run.World.AddBody(Agent(at)));
            }
        };
        Run grid(c.Gravity, KinematicIndex::GRID);
        Run tree(c.Gravity, KinematicIndex::TREE);
        build(grid);
        build(tree);
        std::vector<glm::vec3> at = start;
        std::vector<RaycastHit> sweepA(32);
        std::vector<RaycastHit> sweepB(32);
        std::vector<BodyId> overA(512);
        std::vector<BodyId> overB(512);
        int agentRayHits = 0;
        int startOverlaps = 0;
        int playerEnters = 0;
        int zoneEnters = 0;
        std::size_t removed = 0;
        for (int step = 0; step < 240; ++step) {
            const float t = static_cast<float>(step) * DT;
            for (std::size_t i = 0; i < at.size(); ++i) {
                if (!grid.Agents[i].IsValid()) continue;
                // Towards the middle with a sway; a few run on through it.
                glm::vec3 to = -at[i];
                to.y = 0;
                const float d = glm::length(to);
                if (d > 0.6f || i % 9 == 0) {
                    const glm::vec3 dir = d > 1e-4f ? to / d : glm::vec3(1, 0, 0);
                    at[i] += (dir * c.Speed + glm::vec3(std::sin(3 * t + static_cast<float>(i)), 0, 0)) * DT;
                }
                const glm::quat turn = glm::angleAxis(0.3f * std::sin(t + static_cast<float>(i)), glm::vec3(0, 1, 0));
                grid.World.MovePose(grid.Agents[i], at[i], turn);
                tree.World.MovePose(tree.Agents[i], at[i], turn);
            }
            const glm::vec3 slabAt(-20.0f + 10.0f * std::sin(t), 3.0f, 20.0f - 8.0f * t);
            grid.World.MovePosition(grid.Slab, slabAt);
            tree.World.MovePosition(tree.Slab, slabAt);
            if (step % 37 == 5 && removed < 6) {
                // Removals from the middle of the list, and one turned off and on.
                const std::size_t k = 3 + removed * 11;
                grid.World.RemoveBody(grid.Agents[k]);
                tree.World.RemoveBody(tree.Agents[k]);
                grid.Agents[k] = tree.Agents[k] = BodyId{};
                ++removed;
                grid.World.SetEnabled(grid.Agents[1], step % 2 == 0);
                tree.World.SetEnabled(tree.Agents[1], step % 2 == 0);
            }
            if (step == 100 || step == 101) {
                const glm::vec3 far = step == 100 ? glm::vec3(4000.0f, 0, -9000.0f) : at[2];
                grid.World.SetPose(grid.Agents[2], far, glm::quat(1, 0, 0, 0));
                tree.World.SetPose(tree.Agents[2], far, glm::quat(1, 0, 0, 0));
            }
            grid.World.Step(DT);
            tree.World.Step(DT);

            const auto a = grid.World.Events();
            const auto b = tree.World.Events();
            ASSERT_EQ(a.size(), b.size()) << c.What << " step " << step;
            for (std::size_t e = 0; e < a.size(); ++e) {
                EXPECT_EQ(a[e].A, b[e].A) << c.What << " step " << step;
                EXPECT_EQ(a[e].B, b[e].B) << c.What << " step " << step;
                EXPECT_EQ(a[e].Phase, b[e].Phase) << c.What << " step " << step;
                EXPECT_EQ(a[e].Point, b[e].Point) << c.What << " step " << step;
                EXPECT_EQ(a[e].Normal, b[e].Normal) << c.What << " step " << step;
                if (a[e].Phase == ContactPhase::ENTER) {
                    playerEnters += a[e].A == grid.Player || a[e].B == grid.Player ? 1 : 0;
                    zoneEnters += a[e].A == grid.Zone ? 1 : 0;
                }
            }
            ASSERT_EQ(grid.World.GetPose(grid.Player).Position, tree.World.GetPose(tree.Player).Position)
                << c.What << " step " << step;
            EXPECT_EQ(grid.World.GetLinearVelocity(grid.Player), tree.World.GetLinearVelocity(tree.Player))
                << c.What << " step " << step;

            if (step % 4 != 0) continue;
            struct Ray {
                glm::vec3 From;
                glm::vec3 Dir;
                float Length;
            };
            std::vector<Ray> rays = {
                {{-40, 1, 2.0f}, {1, 0, 0}, 80},           // along a cell edge
                {{2.0f, 1, -40}, {0, 0, 1}, 80},           // along a cell edge the other way
                {{1.0f, 8, 1.0f}, {0, -1, 0}, 20},         // straight down into the pile
                {{-35, 1.2f, -33}, {1, -0.01f, 0.97f}, 100},  // long and slanted
                {{0.3f, 1, 0.2f}, {-0.6f, 0, 0.8f}, 30},   // from inside the pile
                {{900, 1, 900}, {-1, 0, -1}, 2000},        // from far off, through everything
                {slabAt + glm::vec3(1, 7, -2), {0, -1, 0}, 20},     // down onto the large box
                {slabAt + glm::vec3(-30, 0, 1), {1, 0, 0.05f}, 60},  // into its side
            };
            for (int r = 0; r < 6; ++r) {
                const float yaw = next() * 6.2831853f;
                rays.push_back({{(next() * 2 - 1) * c.Spread, 0.3f + next() * 1.5f, (next() * 2 - 1) * c.Spread},
                                {std::cos(yaw), 0, std::sin(yaw)},
                                1 + next() * 25});
            }
            for (std::size_t r = 0; r < rays.size(); ++r) {
                const auto ra = grid.World.Raycast(rays[r].From, rays[r].Dir, rays[r].Length, LayerMask::All());
                const auto rb = tree.World.Raycast(rays[r].From, rays[r].Dir, rays[r].Length, LayerMask::All());
                ASSERT_EQ(ra.has_value(), rb.has_value()) << c.What << " step " << step << " ray " << r;
                if (!ra) continue;
                EXPECT_EQ(ra->Body, rb->Body) << c.What << " step " << step << " ray " << r;
                EXPECT_EQ(ra->Distance, rb->Distance) << c.What << " step " << step << " ray " << r;
                EXPECT_EQ(ra->Normal, rb->Normal) << c.What << " step " << step << " ray " << r;
                agentRayHits += grid.World.GetKind(ra->Body) == BodyKind::KINEMATIC ? 1 : 0;
            }
            for (std::size_t r = 0; r < rays.size(); ++r) {
                // Pellet-sized and camera-sized sweeps along the same lines, shorter.
                const float radius = r % 2 == 0 ? 0.05f : 0.6f;
                const float length = std::min(rays[r].Length, 12.0f);
                const std::size_t na = grid.World.SphereCastAll(rays[r].From, radius, rays[r].Dir, length,
                                                                LayerMask::All(), sweepA);
                const std::size_t nb = tree.World.SphereCastAll(rays[r].From, radius, rays[r].Dir, length,
                                                                LayerMask::All(), sweepB);
                ASSERT_EQ(na, nb) << c.What << " step " << step << " sweep " << r;
                for (std::size_t h = 0; h < na; ++h) {
                    EXPECT_EQ(sweepA[h].Body, sweepB[h].Body) << c.What << " step " << step << " sweep " << r;
                    EXPECT_EQ(sweepA[h].Distance, sweepB[h].Distance)
                        << c.What << " step " << step << " sweep " << r;
                    EXPECT_EQ(sweepA[h].Point, sweepB[h].Point) << c.What << " step " << step << " sweep " << r;
                    startOverlaps += sweepA[h].Distance == 0.0f ? 1 : 0;
                }
                const std::size_t oa = grid.World.OverlapSphere(rays[r].From, 1.5f, LayerMask::All(), overA);
                const std::size_t ob = tree.World.OverlapSphere(rays[r].From, 1.5f, LayerMask::All(), overB);
                std::vector<BodyId> ga(overA.begin(), overA.begin() + static_cast<std::ptrdiff_t>(oa));
                std::vector<BodyId> gb(overB.begin(), overB.begin() + static_cast<std::ptrdiff_t>(ob));
                std::sort(ga.begin(), ga.end());
                std::sort(gb.begin(), gb.end());
                EXPECT_EQ(ga, gb) << c.What << " step " << step << " overlap " << r;
            }
        }
        // The runs did what they were built to show.
        EXPECT_GT(agentRayHits, 100) << c.What;
        EXPECT_GT(startOverlaps, 20) << c.What;
        EXPECT_GT(zoneEnters, 10) << c.What;
        if (c.Gravity != glm::vec3(0.0f)) {
            EXPECT_GT(playerEnters, 20) << c.What;
        }
    }
}

}  // namespace
}  // namespace bt::physics
