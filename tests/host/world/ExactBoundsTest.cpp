// Moving bodies keep broadphase leaves much larger than themselves; contacts
// and queries look at each body's exact bounds before its shape. These tests
// hold the results to the shapes' geometry with the leaves wide of them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "host/physics/PhysicsWorld.h"

namespace bt::physics {
namespace {

constexpr float DT = 0.02f;

BodyDesc Box(BodyKind kind, glm::vec3 at, glm::vec3 half, std::uint64_t user) {
    BodyDesc d;
    d.Kind = kind;
    d.Shape = ShapeDesc::Box(half);
    d.Position = at;
    d.UserData = user;
    return d;
}

bool Entered(const PhysicsWorld& world, BodyId a, BodyId b) {
    for (const auto& e : world.Events()) {
        if (e.Phase == ContactPhase::ENTER && ((e.A == a && e.B == b) || (e.A == b && e.B == a))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Crates dropped beside the edge of a ledge, among agents standing close: a
// crate whose shape overlaps the ledge lands on it, one that clears it by a
// few centimetres falls past to the floor, and none touches the agents it
// passes a few centimetres from, though all their leaves overlap.
TEST(ExactBounds, DynamicBodiesTouchExactlyWhatTheirShapesReach) {
    const struct {
        const char* What;
        float Offset;  // crate centre beyond the ledge's edge, along +X
        bool Lands;
    } cases[] = {
        {"well over the ledge", -0.4f, true},
        {"just over the edge", 0.15f, true},
        {"just clear of the edge", 0.24f, false},
        {"clear by a leaf margin", 0.5f, false},
    };
    constexpr float HALF = 0.2f;  // of the crate
    for (const auto& c : cases) {
        PhysicsWorld world(PhysicsLayers{});
        const BodyId floor = world.AddBody(Box(BodyKind::STATIC, {0, -5.5f, 0}, {20, 0.5f, 20}, 1));
        // The ledge's top at y = 0, its edge at x = 0.
        const BodyId ledge = world.AddBody(Box(BodyKind::STATIC, {-1, -0.5f, 0}, {1, 0.5f, 1}, 2));
        // Agents 5 cm either side of the crate's path, walked there so that
        // their leaves are wide.
        std::array<BodyId, 2> agents;
        for (int i = 0; i < 2; ++i) {
            BodyDesc a = Box(BodyKind::KINEMATIC, {c.Offset, -2, -3.0f + 6.0f * static_cast<float>(i)},
                             {0.3f, 1, 0.3f}, 10 + static_cast<std::uint64_t>(i));
            agents[static_cast<std::size_t>(i)] = world.AddBody(a);
        }
        for (int s = 0; s < 10; ++s) {
            for (int i = 0; i < 2; ++i) {
                const float z = (i == 0 ? -1.0f : 1.0f) * (3.0f - 0.245f * static_cast<float>(s + 1));
                world.MovePosition(agents[static_cast<std::size_t>(i)], {c.Offset, -2, z});
            }
            world.Step(DT);
        }
        BodyDesc crate = Box(BodyKind::DYNAMIC, {c.Offset, 0.6f, 0}, glm::vec3(HALF), 3);
        crate.FreezeRotation = true;
        const BodyId body = world.AddBody(crate);
        bool touchedLedge = false;
        bool touchedFloor = false;
        bool touchedAgent = false;
        for (int s = 0; s < 150; ++s) {
            world.Step(DT);
            touchedLedge = touchedLedge || Entered(world, body, ledge);
            touchedFloor = touchedFloor || Entered(world, body, floor);
            touchedAgent = touchedAgent || Entered(world, body, agents[0]) || Entered(world, body, agents[1]);
        }
        const float y = world.GetPose(body).Position.y;
        EXPECT_EQ(touchedLedge, c.Lands) << c.What;
        EXPECT_EQ(touchedFloor, !c.Lands) << c.What;
        EXPECT_FALSE(touchedAgent) << c.What;
        if (c.Lands) {
            EXPECT_NEAR(y, HALF, 0.05f) << c.What;
        } else {
            EXPECT_NEAR(y, -5.0f + HALF, 0.05f) << c.What;
        }
    }
}

// A sweep and an overlap among agents that walked a long way and then took
// small steps inside their leaves: an agent is found exactly when its shape is
// within reach where it stands now.
TEST(ExactBounds, QueriesFindAgentsWhereTheyStandInsideTheirLeaves) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    const struct {
        float X;  // where the agent ends up
        bool InSweep;
        bool InOverlap;
    } agents[] = {
        // The sweep runs along +Z at x = 0 with radius 0.3; the agents are
        // boxes of half width 0.25, so they are reached while |x| < 0.55.
        {0.5f, true, true},     {0.6f, false, false}, {-0.54f, true, true},
        {-0.62f, false, false}, {1.2f, false, false},
    };
    std::vector<BodyId> ids;
    for (std::size_t i = 0; i < std::size(agents); ++i) {
        ids.push_back(
            world.AddBody(Box(BodyKind::KINEMATIC, {agents[i].X + 3.0f, 1, 2}, {0.25f, 1, 0.25f}, 1 + i)));
    }
    for (int s = 0; s <= 30; ++s) {
        // A long walk first, then small steps that stay inside the leaves.
        const float along = s < 20 ? 3.0f * (1.0f - static_cast<float>(s) / 20.0f)
                                   : 0.02f * static_cast<float>(30 - s) * ((s % 2) != 0 ? 1.0f : -1.0f);
        for (std::size_t i = 0; i < std::size(agents); ++i) {
            world.MovePose(ids[i], {agents[i].X + along, 1, 2}, glm::quat(1, 0, 0, 0));
        }
        world.Step(DT);
    }
    std::array<RaycastHit, 8> hits{};
    const std::size_t swept =
        world.SphereCastAll({0, 1, -5}, 0.3f, {0, 0, 1}, 20.0f, LayerMask{~0u}, std::span(hits));
    std::array<BodyId, 8> overlaps{};
    const std::size_t overlapping = world.OverlapSphere({0, 1, 2}, 0.3f, LayerMask{~0u}, std::span(overlaps));
    for (std::size_t i = 0; i < std::size(agents); ++i) {
        bool inSweep = false;
        for (std::size_t h = 0; h < swept; ++h) {
            inSweep = inSweep || hits[h].Body == ids[i];
        }
        bool inOverlap = false;
        for (std::size_t h = 0; h < overlapping; ++h) {
            inOverlap = inOverlap || overlaps[h] == ids[i];
        }
        EXPECT_EQ(inSweep, agents[i].InSweep) << "agent at x " << agents[i].X;
        EXPECT_EQ(inOverlap, agents[i].InOverlap) << "agent at x " << agents[i].X;
    }
}

// Sphere sweeps at a static mesh wall (x = 5, y 0 to 3, z -2 to 2), head on,
// slanted, past its side and over its top: each meets the wall exactly where
// the sphere first touches it, and a sweep that clears the wall by a few
// centimetres meets nothing, though the wall's bounds lie inside the bounds
// of the slanted sweeps.
TEST(ExactBounds, SphereSweepsMeetAMeshWhereTheSphereFirstTouchesIt) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    auto wall = std::make_shared<TriangleMeshData>();
    // In strips, as level meshes are.
    for (int i = 0; i <= 4; ++i) {
        const float z = -2.0f + static_cast<float>(i);
        wall->Vertices.push_back({5, 0, z});
        wall->Vertices.push_back({5, 3, z});
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t a = 2 * i;
        wall->Indices.insert(wall->Indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    BodyDesc d;
    d.Shape = ShapeDesc::TriangleMesh(wall);
    d.UserData = 7;
    const BodyId body = world.AddBody(d);
    ASSERT_TRUE(body.IsValid());
    constexpr float R = 0.3f;
    const float diagonal = std::sqrt(2.0f);
    const struct {
        const char* What;
        glm::vec3 From;
        glm::vec3 Dir;
        bool Hits;
        float Distance;
        float Length = 12.0f;
    } cases[] = {
        {"head on", {0, 1.5f, 0}, {1, 0, 0}, true, 5.0f - R},
        {"slanted", {0, 1.5f, -6}, {1, 0, 1}, true, (5.0f - R) * diagonal},
        {"past the side", {0, 1.5f, -2}, {1, 0, 1}, false, 0.0f},
        {"grazing the top edge", {0, 3.25f, 0}, {1, 0, 0}, true, 5.0f - std::sqrt(R * R - 0.25f * 0.25f)},
        {"over the top", {0, 3.35f, 0}, {1, 0, 0}, false, 0.0f},
        // Past the top corner by 0.2 m each way: only the corner is within reach.
        {"grazing the corner", {0, 3.2f, 2.2f}, {1, 0, 0}, true, 5.0f - std::sqrt(R * R - 0.08f)},
        {"from behind", {10, 1.5f, 0}, {-1, 0, 0}, true, 5.0f - R},
        {"along the wall", {5.2f, 1.5f, -6}, {0, 0, 1}, true, 4.0f - std::sqrt(R * R - 0.04f)},
        {"stopping short", {0, 1.5f, 0}, {1, 0, 0}, false, 0.0f, 5.0f - R - 0.1f},
    };
    for (const auto& c : cases) {
        std::array<RaycastHit, 4> hits{};
        const std::size_t n = world.SphereCastAll(c.From, R, c.Dir, c.Length, LayerMask{~0u}, std::span(hits));
        ASSERT_EQ(n, c.Hits ? 1u : 0u) << c.What;
        if (c.Hits) {
            EXPECT_EQ(hits[0].Body, body) << c.What;
            EXPECT_EQ(hits[0].UserData, 7u) << c.What;
            EXPECT_NEAR(hits[0].Distance, c.Distance, 0.03f) << c.What;
        }
    }
}

}  // namespace bt::physics
