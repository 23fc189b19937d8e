/*
 * Drives a PhysicsWorld through its public calls and compares rays, sweeps, overlaps, contact
 * events, poses and velocities with values worked out by hand from the shapes. A body is described
 * by a BodyDesc, added in return for a BodyId, moved through that handle and advanced with Step.
 * Events holds what the latest step produced, so it is read after one step and before the next.
 * Gravity is zero except in the test of layers that do not collide, so elsewhere bodies move only
 * when told to or pushed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "host/physics/PhysicsWorld.h"

namespace bt::physics {
namespace {

// Seconds per step: fifty steps make one second, which the expected distances and velocities below
// build on.
constexpr float DT = 0.02f;

// Looks the name up in a default table, so the index fits worlds built on PhysicsLayers{}; a world
// with a loaded table takes its indices from that table instead.
int Layer(const char* name) {
    return PhysicsLayers{}.NameToLayer(name);
}
// The table is handed in, so the mask does not depend on which table is active.
LayerMask Mask(std::initializer_list<std::string_view> names) {
    return LayerMask::GetMask(PhysicsLayers{}, names);
}

// `half` holds half extents: a box at x = 5 with half width 0.5 has its near face at 4.5.
BodyDesc StaticBox(glm::vec3 at, glm::vec3 half, const char* layer, std::uint64_t user) {
    BodyDesc d;
    d.Kind = BodyKind::STATIC;
    d.Shape = ShapeDesc::Box(half);
    d.Position = at;
    d.Layer = Layer(layer);
    d.UserData = user;
    return d;
}

// The centre is raised by half the height, so the capsule stands on `at`: with y = 0 it spans 0 to
// 2, and a ray at height 1 meets its straight side 0.5 before the axis.
BodyDesc EnemyCapsule(glm::vec3 at, std::uint64_t user) {
    BodyDesc d;
    d.Kind = BodyKind::KINEMATIC;
    d.Shape = ShapeDesc::Capsule(0.5f, 2.0f, glm::vec3(0, 1, 0));
    d.Position = at;
    d.Layer = Layer("Enemy");
    d.UserData = user;
    return d;
}

// Also stands on `at`, with radius 0.4; the trigger tests add that radius to a box's half width to
// find the touching point.
BodyDesc PlayerCapsule(glm::vec3 at, std::uint64_t user) {
    BodyDesc d;
    d.Kind = BodyKind::KINEMATIC;
    d.Shape = ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
    d.Position = at;
    d.Layer = Layer("Player");
    d.UserData = user;
    return d;
}

// A row along +X at ray height 1: trigger (x=2), obstruction wall (x=5),
// enemy capsule (x=10), shootable box (x=15).
class RayFixture : public ::testing::Test {
protected:
    // User data counts up from 1 along the ray, which leaves 0 free to mean no hit in the table of
    // cases. A fatal assertion here keeps the test body from running on a half-built row.
    void SetUp() override {
        BodyDesc trigger = StaticBox({2, 1, 0}, {0.5f, 1, 1}, "Trigger", 1);
        trigger.IsTrigger = true;
        m_trigger = m_world.AddBody(trigger);
        m_wall = m_world.AddBody(StaticBox({5, 1, 0}, {0.5f, 1, 1}, "Obstruction", 2));
        m_enemy = m_world.AddBody(EnemyCapsule({10, 0, 0}, 3));
        m_target = m_world.AddBody(StaticBox({15, 1, 0}, {0.5f, 1, 1}, "Shootable", 4));
        ASSERT_TRUE(m_trigger.IsValid() && m_wall.IsValid() && m_enemy.IsValid() && m_target.IsValid());
    }

    PhysicsWorld m_world{PhysicsLayers{}, glm::vec3(0.0f)};
    BodyId m_trigger, m_wall, m_enemy, m_target;
};

// The near faces lie at 1.5 (trigger), 4.5 (wall), 9.5 (enemy) and 14.5 (box). Each case narrows
// the mask or changes the trigger flag and expects the nearest body that is left, so a body
// outside the mask must not block the ray.
TEST_F(RayFixture, ClosestHitFollowsMaskAndTriggerFlag) {
    const struct {
        const char* What;
        LayerMask Mask;
        QueryTriggers Triggers;
        std::uint64_t ExpectedUser;  // 0: no hit
        float ExpectedDistance;
    } cases[] = {
        {"everything, triggers ignored", LayerMask::All(), QueryTriggers::IGNORE, 2, 4.5f},
        {"everything with triggers", LayerMask::All(), QueryTriggers::COLLIDE, 1, 1.5f},
        {"shots skip the trigger layer", Mask({"Shootable", "Enemy", "Obstruction"}), QueryTriggers::COLLIDE,
         2, 4.5f},
        {"enemy only passes the wall", Mask({"Enemy"}), QueryTriggers::IGNORE, 3, 9.5f},
        {"shootable only", Mask({"Shootable"}), QueryTriggers::IGNORE, 4, 14.5f},
        {"player layer hits nothing", Mask({"Player"}), QueryTriggers::COLLIDE, 0, 0.0f},
    };
    for (const auto& c : cases) {
        const auto hit = m_world.Raycast({0, 1, 0}, {1, 0, 0}, 100.0f, c.Mask, c.Triggers);
        if (c.ExpectedUser == 0) {
            EXPECT_FALSE(hit) << c.What;
            continue;
        }
        // Fatal, because the lines below dereference the hit.
        ASSERT_TRUE(hit) << c.What;
        EXPECT_EQ(hit->UserData, c.ExpectedUser) << c.What;
        EXPECT_EQ(m_world.GetUserData(hit->Body), c.ExpectedUser) << c.What;
        EXPECT_NEAR(hit->Distance, c.ExpectedDistance, 0.02f) << c.What;
        // The ray starts at x = 0 and runs along +X, so the hit point's x equals the distance.
        EXPECT_NEAR(hit->Point.x, c.ExpectedDistance, 0.02f) << c.What;
        // Normals point out of the surface, back towards the ray's start.
        EXPECT_NEAR(hit->Normal.x, -1.0f, 1e-3f) << c.What;
    }
}

TEST_F(RayFixture, RayStopsAtMaxDistanceAndIgnoresLength) {
    // The wall's face is at 4.5, so a limit of 4.4 falls just short. No trigger flag is given and
    // the trigger at 1.5 is not reported, so the default leaves triggers out.
    EXPECT_FALSE(m_world.Raycast({0, 1, 0}, {1, 0, 0}, 4.4f, LayerMask::All()));
    // A direction of length 7 must neither stretch the limit nor scale the distance, which stays
    // 4.5.
    const auto hit = m_world.Raycast({0, 1, 0}, {7, 0, 0}, 4.6f, LayerMask::All());
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->Distance, 4.5f, 0.02f);
    // A zero direction cannot be normalised; it has to come back as no hit.
    EXPECT_FALSE(m_world.Raycast({0, 1, 0}, {0, 0, 0}, 100.0f, LayerMask::All()));
}

TEST_F(RayFixture, DisabledAndRemovedBodiesLeaveQueries) {
    // Disabling takes the body out of queries but keeps its handle usable, so it can be switched
    // on again below.
    m_world.SetEnabled(m_wall, false);
    auto hit = m_world.Raycast({0, 1, 0}, {1, 0, 0}, 100.0f, LayerMask::All());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Body, m_enemy);
    m_world.SetEnabled(m_wall, true);
    EXPECT_EQ(m_world.Raycast({0, 1, 0}, {1, 0, 0}, 100.0f, LayerMask::All())->Body, m_wall);

    ASSERT_TRUE(m_world.RemoveBody(m_wall));
    EXPECT_FALSE(m_world.Contains(m_wall));
    // Removing a second time reports false instead of touching another body.
    EXPECT_FALSE(m_world.RemoveBody(m_wall));
    // The freed slot is reused, but the old handle stays dead.
    const BodyId fresh = m_world.AddBody(StaticBox({5, 1, 0}, {0.5f, 1, 1}, "Obstruction", 9));
    EXPECT_NE(fresh, m_wall);
    EXPECT_FALSE(m_world.Contains(m_wall));
    // User data reads as 0 through a dead handle, even though a body with user data 9 has been
    // added since.
    EXPECT_EQ(m_world.GetUserData(m_wall), 0u);
    EXPECT_EQ(m_world.Raycast({0, 1, 0}, {1, 0, 0}, 100.0f, LayerMask::All())->UserData, 9u);
}

// The distance reported is how far the sphere's centre travels before contact. With the sphere's
// radius of 1 and a capsule radius of 0.5, the body at x = 4 is met at 2.5. Results must come
// sorted by that distance, whatever order the bodies were added in.
TEST(PhysicsWorldSweep, SphereCastAllReturnsEveryBodyOnceNearestFirst) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    // Added out of order on purpose.
    world.AddBody(EnemyCapsule({12, 0, 0}, 12));
    world.AddBody(EnemyCapsule({4, 0, 0}, 4));
    // Its axis is about 0.71 from the sphere's centre, well under the summed radii of 1.5.
    world.AddBody(EnemyCapsule({0.5f, 0, 0.5f}, 1));  // overlaps the sphere at the start
    world.AddBody(EnemyCapsule({8, 0, 0}, 8));
    // Four metres to the side, while sphere and capsule together reach only 1.5.
    world.AddBody(EnemyCapsule({8, 0, 4}, 99));                          // beside the path, out of reach
    world.AddBody(StaticBox({6, 1, 0}, {0.2f, 1, 1}, "Shootable", 77));  // not in the mask
    // A wall of many triangles must still count as one body.
    auto wall = std::make_shared<TriangleMeshData>();
    // Eight quads, each one metre wide, form a wall from z = -4 to 4 and 3 m high. The sphere
    // touches several of its 16 triangles at once.
    for (int i = 0; i < 8; ++i) {
        const float z0 = -4.0f + static_cast<float>(i);
        // Taken before the insert, so that each quad's indices start at its own first vertex.
        const auto base = static_cast<std::uint32_t>(wall->Vertices.size());
        wall->Vertices.insert(wall->Vertices.end(), {{0, 0, z0}, {0, 3, z0}, {0, 3, z0 + 1}, {0, 0, z0 + 1}});
        wall->Indices.insert(wall->Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    BodyDesc wallDesc;
    wallDesc.Shape = ShapeDesc::TriangleMesh(wall);
    wallDesc.Position = {16, 0, 0};
    wallDesc.Layer = Layer("Enemy");
    wallDesc.UserData = 16;
    ASSERT_TRUE(world.AddBody(wallDesc).IsValid());

    std::array<RaycastHit, 16> hits{};
    // The return value is the number of hits written; entries past it keep their initial values.
    const std::size_t n = world.SphereCastAll({0, 1, 0}, 1.0f, {1, 0, 0}, 20.0f, Mask({"Enemy"}), hits);
    std::vector<std::uint64_t> order;
    for (std::size_t i = 0; i < n; ++i) {
        order.push_back(hits[i].UserData);
        if (i > 0) {
            EXPECT_LE(hits[i - 1].Distance, hits[i].Distance);
        }
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 4, 8, 12, 16}));
    // A body that already overlaps the sphere at the start is reported at distance 0, not left out
    // as it is for a ray starting inside.
    EXPECT_FLOAT_EQ(hits[0].Distance, 0.0f);
    EXPECT_NEAR(hits[1].Distance, 4.0f - 0.5f - 1.0f, 0.05f);
    // The mesh wall has no thickness, so only the sphere's radius comes off.
    EXPECT_NEAR(hits[4].Distance, 16.0f - 1.0f, 0.05f);

    // A short buffer keeps the nearest hits.
    std::array<RaycastHit, 2> few{};
    // Five bodies are in the way but the buffer holds two, so the count is capped at the buffer's
    // size. The two kept must be the nearest, not the first two found.
    ASSERT_EQ(world.SphereCastAll({0, 1, 0}, 1.0f, {1, 0, 0}, 20.0f, Mask({"Enemy"}), few), 2u);
    EXPECT_EQ(few[0].UserData, 1u);
    EXPECT_EQ(few[1].UserData, 4u);
}

// Reach is measured to the surface, not the centre: the capsule at x = 2 begins at 1.5 and is
// found, the one at x = 6 begins at 5.5 and is not. The box's near face is also 1.5 away, so the
// mask alone decides whether it counts.
TEST(PhysicsWorldSweep, OverlapSphereFindsBodiesWithinRadius) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    const BodyId near = world.AddBody(EnemyCapsule({2, 0, 0}, 1));
    world.AddBody(EnemyCapsule({6, 0, 0}, 2));
    world.AddBody(StaticBox({0, 1, 2}, {0.5f, 0.5f, 0.5f}, "Shootable", 3));
    std::array<BodyId, 8> out{};
    const std::size_t n = world.OverlapSphere({0, 1, 0}, 2.0f, Mask({"Enemy"}), out);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(out[0], near);
    EXPECT_EQ(world.OverlapSphere({0, 1, 0}, 2.0f, Mask({"Enemy", "Shootable"}), out), 2u);
}

// Counts the events of one step that involve `a` and `b`.
int CountEvents(const PhysicsWorld& world, BodyId a, BodyId b, ContactPhase phase) {
    int n = 0;
    for (const auto& e : world.Events()) {
        // Either order matches, so callers need not know which body the world lists as A.
        if (e.Phase == phase && ((e.A == a && e.B == b) || (e.A == b && e.B == a))) {
            ++n;
        }
    }
    return n;
}

// The player walks from x = -3 to 3 in 60 steps, so it enters and fully leaves the pickup within
// the loop. Events are gathered over the whole walk: one ENTER and one EXIT show that staying
// inside repeats neither.
TEST(PhysicsWorldEvents, TriggerEnterIsReportedOnceAfterTheStepAndExitOnLeaving) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    BodyDesc pickup = StaticBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, "Pickup", 100);
    pickup.IsTrigger = true;
    const BodyId trigger = world.AddBody(pickup);
    const BodyId player = world.AddBody(PlayerCapsule({-3, 0, 0}, 200));

    EXPECT_TRUE(world.Events().empty());
    int enters = 0;
    int exits = 0;
    int firstEnterStep = -1;
    for (int step = 0; step < 60; ++step) {
        // Walk through the pickup along +X at 0.1 m per step.
        world.MovePosition(player, {-3.0f + 0.1f * static_cast<float>(step + 1), 0, 0});
        world.Step(DT);
        for (const auto& e : world.Events()) {
            ASSERT_TRUE(e.IsTrigger);
            // The trigger is expected as A and the other body as B, with the user data in the same
            // order.
            EXPECT_EQ(e.A, trigger);
            EXPECT_EQ(e.B, player);
            EXPECT_EQ(e.UserDataA, 100u);
            EXPECT_EQ(e.UserDataB, 200u);
        }
        const int entered = CountEvents(world, trigger, player, ContactPhase::ENTER);
        // Keep only the first step with an ENTER; -1 means none has been seen yet.
        if (entered > 0 && firstEnterStep < 0) {
            firstEnterStep = step;
        }
        enters += entered;
        exits += CountEvents(world, trigger, player, ContactPhase::EXIT);
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // The capsule (radius 0.4) reaches the box (x >= -0.5) when its centre passes -0.9.
    EXPECT_NEAR(firstEnterStep, 20, 2);
}

// A busy world of spheres, static and kinematic, solid and trigger, walking,
// teleporting and switching off and on: after every step the pairs reported
// as touching are exactly the trigger pairs whose spheres overlap (pairs of
// solids without a dynamic body are never tracked).
TEST(PhysicsWorldEvents, TouchingTriggerPairsMatchTheShapesInABusyWorld) {
    // The test's own copy of a body's state. It must change with every call made on the world,
    // since the expected overlaps are computed from it alone.
    struct Ball {
        BodyId Id;
        glm::vec3 At{0.0f};
        glm::vec3 Velocity{0.0f};
        float Radius = 0.5f;
        bool Kinematic = false;
        bool Trigger = false;
        bool Enabled = true;
    };
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    // The fixed seed repeats the same walk on each run, so a failing step number can be reached
    // again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float extent = 12.0f;
    // Maps 0..1 to -12..12 on x and z and keeps y at 0, so all the balls share one plane and meet
    // often.
    auto somewhere = [&] { return glm::vec3((unit(rng) * 2 - 1) * extent, 0.0f, (unit(rng) * 2 - 1) * extent); };
    std::vector<Ball> balls;
    for (int i = 0; i < 90; ++i) {
        Ball b;
        // The first 60 balls are kinematic and the other 30 static.
        b.Kinematic = i < 60;
        // Every fifth kinematic ball and every third static one is a trigger, which makes 12 and
        // 10 of them.
        b.Trigger = b.Kinematic ? i % 5 == 0 : i % 3 == 0;
        b.Radius = 0.3f + unit(rng) * 0.9f;
        b.At = somewhere();
        BodyDesc d;
        d.Kind = b.Kinematic ? BodyKind::KINEMATIC : BodyKind::STATIC;
        d.Shape = ShapeDesc::Sphere(b.Radius);
        d.Position = b.At;
        d.IsTrigger = b.Trigger;
        d.UserData = static_cast<std::uint64_t>(i);
        b.Id = world.AddBody(d);
        ASSERT_TRUE(b.Id.IsValid());
        balls.push_back(b);
    }
    // Turns a handle from an event back into a position in `balls`. An unknown handle fails the
    // test, but a value must still be returned, hence the 0.
    auto index = [&](BodyId id) {
        for (std::size_t i = 0; i < balls.size(); ++i) {
            if (balls[i].Id == id) return i;
        }
        ADD_FAILURE() << "event for an unknown body";
        return std::size_t{0};
    };
    // Pairs that have entered and not yet left, each stored with the lower index first. It is
    // built from events alone and compared with the shapes after each step.
    std::set<std::pair<std::size_t, std::size_t>> touching;
    int entered = 0;
    for (int step = 0; step < 400; ++step) {
        for (std::size_t i = 0; i < balls.size(); ++i) {
            Ball& b = balls[i];
            // One roll per ball picks its action: below 0.004 it is switched off or on, from there
            // to 0.01 (0.012 for a static one) it teleports, and a kinematic ball below 0.05 takes
            // a new velocity before walking on.
            const float roll = unit(rng);
            if (roll < 0.004f) {
                b.Enabled = !b.Enabled;
                world.SetEnabled(b.Id, b.Enabled);
                if (!b.Enabled) {  // its pairs go without an EXIT
                    std::erase_if(touching, [i](const auto& p) { return p.first == i || p.second == i; });
                }
                // A ball just switched on stays where it was. Its pairs were erased when it went
                // off, so those that overlap must be entered anew.
                continue;
            }
            if (!b.Enabled) continue;
            // Teleporting is the only way a static ball moves here, so this also checks that
            // events follow a moved static body.
            if (roll < 0.01f || (!b.Kinematic && roll < 0.012f)) {
                b.At = somewhere();
                world.SetPose(b.Id, b.At, glm::quat(1, 0, 0, 0));
                continue;
            }
            if (!b.Kinematic) continue;
            // Velocities start at zero, so a kinematic ball picks one the first time it walks.
            if (roll < 0.05f || glm::length(b.Velocity) == 0.0f) {
                b.Velocity = glm::vec3(unit(rng) * 2 - 1, 0.0f, unit(rng) * 2 - 1) * 0.25f;
            }
            // Velocity is in metres per step, at most 0.25 on each axis, so DT plays no part.
            b.At += b.Velocity;
            for (int axis : {0, 2}) {
                // Past the edge the velocity turns round on that axis, which sends the ball back
                // on the next step.
                if (std::abs(b.At[axis]) > extent) b.Velocity[axis] = -b.Velocity[axis];
            }
            world.MovePosition(b.Id, b.At);
        }
        world.Step(DT);
        for (const ContactEvent& e : world.Events()) {
            const std::size_t a = index(e.A);
            const std::size_t b = index(e.B);
            // Ordering the indices gives one key per pair, whichever body the event lists first.
            const std::pair<std::size_t, std::size_t> key{std::min(a, b), std::max(a, b)};
            if (e.Phase == ContactPhase::ENTER) {
                ++entered;
                // insert reports false when the pair is already present, which would mean two
                // ENTERs without an EXIT between them.
                EXPECT_TRUE(touching.insert(key).second) << "step " << step << ": entered twice";
            } else {
                // erase returns how many pairs it removed; 0 would mean an EXIT for a pair that
                // never entered, or one dropped when a ball was switched off.
                EXPECT_EQ(touching.erase(key), 1u) << "step " << step << ": left without entering";
            }
        }
        for (std::size_t i = 0; i < balls.size(); ++i) {
            for (std::size_t j = i + 1; j < balls.size(); ++j) {
                const Ball& a = balls[i];
                const Ball& b = balls[j];
                // A pair counts only if both balls are on, at least one is a trigger and at least
                // one is kinematic; two static balls are not tracked even when one is a trigger.
                const bool tracked = a.Enabled && b.Enabled && (a.Trigger || b.Trigger) && (a.Kinematic || b.Kinematic);
                // Negative when the spheres overlap: radii of 0.5 and 0.5 with centres 0.8 apart
                // give -0.2.
                const float gap = glm::length(a.At - b.At) - a.Radius - b.Radius;
                if (std::abs(gap) < 1e-3f) continue;  // too close to call
                EXPECT_EQ(touching.count({i, j}) == 1, tracked && gap < 0.0f)
                    << "step " << step << ": bodies " << i << " and " << j << ", gap " << gap;
            }
        }
        // Stop at the first bad step, since one missed event would fail again on each step after
        // it.
        if (HasFailure()) return;
    }
    EXPECT_GT(entered, 100);  // the walk made plenty of contacts
}

TEST(PhysicsWorldEvents, LayersThatDoNotCollideMakeNoContacts) {
    std::string error;
    const auto layers = PhysicsLayers::FromJson(
        R"({"ignore": [["Effect", "Ground"], ["Effect", "Pickup"]]})",
        &error);
    ASSERT_TRUE(layers) << error;
    // Gravity is left at its default here, because the crates have to fall.
    PhysicsWorld world(*layers);
    BodyDesc ground;
    ground.Shape = ShapeDesc::Box({20, 0.5f, 20});
    // With a half height of 0.5 this puts the top of the ground at y = 0.
    ground.Position = {0, -0.5f, 0};
    ground.Layer = layers->NameToLayer("Ground");
    const BodyId floor = world.AddBody(ground);

    BodyDesc crate;
    crate.Kind = BodyKind::DYNAMIC;
    crate.Shape = ShapeDesc::Box({0.5f, 0.5f, 0.5f});
    crate.Position = {0, 2, 0};
    crate.Layer = layers->NameToLayer("Default");
    const BodyId solid = world.AddBody(crate);
    // The same description is changed and added again, so the two crates differ only in place and
    // layer.
    crate.Position = {5, 2, 0};
    crate.Layer = layers->NameToLayer("Effect");
    const BodyId ghost = world.AddBody(crate);
    BodyDesc pickup = StaticBox({5, 1.5f, 0}, {1, 1, 1}, "Default", 0);
    // Replaces the index StaticBox took from a default table with the one from the table this
    // world was built on.
    pickup.Layer = layers->NameToLayer("Pickup");
    pickup.IsTrigger = true;
    // The zone spans y from 0.5 to 2.5 and the ghost starts at y = 2 inside it, so only the layer
    // rule keeps an ENTER from appearing.
    const BodyId zone = world.AddBody(pickup);

    int solidContacts = 0;
    // Three seconds, long enough for the crate to land and come to rest.
    for (int step = 0; step < 150; ++step) {
        world.Step(DT);
        solidContacts += CountEvents(world, floor, solid, ContactPhase::ENTER);
        EXPECT_EQ(CountEvents(world, floor, ghost, ContactPhase::ENTER), 0);
        EXPECT_EQ(CountEvents(world, zone, ghost, ContactPhase::ENTER), 0);
    }
    // A single ENTER also shows that the resting crate does not lose its contact and make it
    // again.
    EXPECT_EQ(solidContacts, 1);
    // The crate's half height above the ground's top at 0.
    EXPECT_NEAR(world.GetPose(solid).Position.y, 0.5f, 0.05f);
    EXPECT_LT(world.GetPose(ghost).Position.y, -1.0f);  // fell through the ground
}

TEST(PhysicsWorldBodies, DynamicBodyFollowsVelocityAndMoveRotation) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    BodyDesc d;
    d.Kind = BodyKind::DYNAMIC;
    d.Shape = ShapeDesc::Capsule(0.4f, 1.8f);
    d.Position = {0, 1, 0};
    d.FreezeRotation = true;
    d.Mass = 70.0f;
    const BodyId body = world.AddBody(d);
    ASSERT_TRUE(body.IsValid());
    world.SetLinearVelocity(body, {3, 0, 0});
    // One second at 3 m/s should carry the body 3 m, with no visible damping.
    for (int i = 0; i < 50; ++i) {
        world.Step(DT);
    }
    EXPECT_NEAR(world.GetPose(body).Position.x, 3.0f, 0.05f);
    EXPECT_NEAR(world.GetLinearVelocity(body).x, 3.0f, 1e-3f);

    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // Takes effect in the next step, and works although FreezeRotation keeps contacts from turning
    // the body.
    world.MoveRotation(body, turn);
    world.Step(DT);
    const glm::quat now = world.GetPose(body).Rotation;
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // matters.
    EXPECT_NEAR(std::abs(glm::dot(now, turn)), 1.0f, 1e-4f);

    world.SetPose(body, {10, 1, 10}, glm::quat(1, 0, 0, 0));
    // SetPose shows at once; no step runs in between.
    EXPECT_NEAR(world.GetPose(body).Position.z, 10.0f, 1e-5f);

    BodyDesc bad = d;
    // A dynamic body without mass is refused with an invalid handle.
    bad.Mass = 0.0f;
    EXPECT_FALSE(world.AddBody(bad).IsValid());
    bad = d;
    // A layer index out of range is refused in the same way.
    bad.Layer = 40;
    EXPECT_FALSE(world.AddBody(bad).IsValid());
}

// The pusher advances 0.05 per step, or 2.5 m/s. Its front face starts at 0.5 and reaches the
// ball's near side at 1.5 after about 20 steps, then ends at 3.0, so the ball cannot still be near
// its start at 2.
TEST(PhysicsWorldBodies, KinematicBodyPushesDynamicBody) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    BodyDesc ball;
    ball.Kind = BodyKind::DYNAMIC;
    ball.Shape = ShapeDesc::Sphere(0.5f);
    ball.Position = {2, 0, 0};
    const BodyId pushed = world.AddBody(ball);
    BodyDesc pusherDesc;
    pusherDesc.Kind = BodyKind::KINEMATIC;
    pusherDesc.Shape = ShapeDesc::Box({0.5f, 0.5f, 0.5f});
    const BodyId pusher = world.AddBody(pusherDesc);
    bool touched = false;
    for (int i = 1; i <= 50; ++i) {
        world.MovePosition(pusher, {0.05f * static_cast<float>(i), 0, 0});
        world.Step(DT);
        // An ENTER is listed only for the step it happens in, so it has to be remembered across
        // the loop.
        touched = touched || CountEvents(world, pusher, pushed, ContactPhase::ENTER) == 1;
    }
    EXPECT_TRUE(touched);
    EXPECT_GT(world.GetPose(pushed).Position.x, 2.5f);
}

}  // namespace
}  // namespace bt::physics

namespace bt::physics {
namespace {

// The bodies stand one behind another and each is disabled once it has been hit, so every pass
// must report the next one.
TEST(PhysicsWorldRay, EveryShapeKindReportsItsSurface) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    // Along -Z at x = 0, y = 1, one body of each kind at increasing depth.
    BodyDesc turned = StaticBox({0, 1, -5}, {1, 1, 1}, "Obstruction", 1);
    // Turned by 45 degrees, the cube points an edge at the ray, sqrt(2) in front of its centre: 5
    // - 1.41 = 3.59.
    turned.Rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    BodyDesc ball;
    ball.Shape = ShapeDesc::Sphere(0.5f);
    ball.Position = {0, 1, -10};
    ball.UserData = 2;
    BodyDesc offset;  // box whose shape sits 1 m above its origin
    offset.Shape = ShapeDesc::Box({0.5f, 0.5f, 0.5f}, glm::vec3(0, 1, 0));
    // The origin is at y = 0 and only the offset lifts the box into the ray at y = 1.
    offset.Position = {0, 0, -15};
    offset.UserData = 3;
    auto quad = std::make_shared<TriangleMeshData>();
    quad->Vertices = {{-2, 0, 0}, {2, 0, 0}, {2, 3, 0}, {-2, 3, 0}};
    // Wound counter-clockwise as seen from the ray's start, so the quad's normal points along +Z.
    quad->Indices = {0, 1, 2, 0, 2, 3};
    BodyDesc mesh;
    mesh.Shape = ShapeDesc::TriangleMesh(quad);
    mesh.Position = {0, 0, -20};
    mesh.UserData = 4;
    const BodyId ids[] = {world.AddBody(turned), world.AddBody(ball), world.AddBody(offset),
                          world.AddBody(mesh)};
    const float expected[] = {5.0f - std::sqrt(2.0f), 9.5f, 14.5f, 20.0f};
    for (int i = 0; i < 4; ++i) {
        const auto hit = world.Raycast({0, 1, 0}, {0, 0, -1}, 50.0f, LayerMask::All());
        ASSERT_TRUE(hit) << i;
        EXPECT_EQ(hit->UserData, static_cast<std::uint64_t>(i + 1));
        EXPECT_NEAR(hit->Distance, expected[i], 0.05f) << i;
        EXPECT_NEAR(hit->Point.z, -expected[i], 0.05f) << i;
        // The turned cube's faces lean 45 degrees from the ray, which gives a normal z of about
        // 0.707; the other shapes are met head on.
        EXPECT_GT(hit->Normal.z, 0.7f) << i;
        world.SetEnabled(ids[i], false);  // uncover the next one
    }
    // A ray starting inside a body does not report that body.
    world.SetEnabled(ids[1], true);
    EXPECT_FALSE(world.Raycast({0, 1, -10}, {0, 1, 0}, 5.0f, LayerMask::All()));
}

}  // namespace
}  // namespace bt::physics

namespace bt::physics {
namespace {

// Static bodies keep the bounds they got when placed (steps never refresh
// them), so every way of moving one must hand the new bounds to the queries.
TEST(PhysicsWorldStatic, MovedStaticBodyIsFoundAtItsNewPlaceOnly) {
    const struct {
        const char* What;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*Move)(PhysicsWorld&, BodyId, glm::vec3);
    } moves[] = {
        {"SetPose", [](PhysicsWorld& w, BodyId b, glm::vec3 p) { w.SetPose(b, p, glm::quat(1, 0, 0, 0)); }},
        {"MovePosition", [](PhysicsWorld& w, BodyId b, glm::vec3 p) { w.MovePosition(b, p); }},
        {"MovePose", [](PhysicsWorld& w, BodyId b, glm::vec3 p) { w.MovePose(b, p, glm::quat(1, 0, 0, 0)); }},
    };
    for (const auto& m : moves) {
        PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
        const BodyId wall = world.AddBody(StaticBox({5, 1, 0}, {0.5f, 1, 1}, "Obstruction", 1));
        for (int i = 0; i < 5; ++i) {
            world.Step(DT);  // long settled in the broadphase
        }
        m.Move(world, wall, {0, 1, 8});
        // The first pass queries before any step has run since the move, the second after one.
        // Both must find the wall at the new place and nothing at the old one.
        for (int steps = 0; steps < 2; ++steps) {
            EXPECT_FALSE(world.Raycast({0, 1, 0}, {1, 0, 0}, 20.0f, LayerMask::All()))
                << m.What << " old place";
            const auto hit = world.Raycast({0, 1, 0}, {0, 0, 1}, 20.0f, LayerMask::All());
            ASSERT_TRUE(hit) << m.What << " new place";
            EXPECT_EQ(hit->Body, wall) << m.What;
            // The wall's half depth is 1, so its near face is at z = 7.
            EXPECT_NEAR(hit->Distance, 7.0f, 0.02f) << m.What;
            std::array<BodyId, 4> found{};
            EXPECT_EQ(world.OverlapSphere({0, 1, 8}, 0.5f, LayerMask::All(), found), 1u) << m.What;
            EXPECT_EQ(world.OverlapSphere({5, 1, 0}, 0.5f, LayerMask::All(), found), 0u) << m.What;
            world.Step(DT);
        }
        EXPECT_NEAR(world.GetPose(wall).Position.z, 8.0f, 1e-5f) << m.What;
    }
}

// A kinematic capsule walks in and out of a trigger, turns back while its
// broadphase leaf (larger than the capsule and stretched ahead of it) still
// overlaps the trigger, and jumps far and back. Every step the events must
// follow the shapes themselves, and rays must meet the capsule where it is.
TEST(PhysicsWorldEvents, KinematicCapsuleEventsAndRaysFollowItsShape) {
    PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
    BodyDesc zone = StaticBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, "Pickup", 1);
    zone.IsTrigger = true;
    const BodyId trigger = world.AddBody(zone);
    // Starting at -3.05 puts the walked positions halfway between tenths, so they pass the
    // touching point at 0.95 and 0.85 instead of landing on it.
    const BodyDesc walkerDesc = PlayerCapsule({-3.05f, 0, 0}, 0);
    const BodyId walker = world.AddBody(walkerDesc);
    constexpr float TOUCH = 0.9f;  // capsule radius plus the box's half width

    // (where to, in how many steps), walked at an even pace from the last place.
    const struct {
        float X;
        int Steps;
    } legs[] = {
        {-0.45f, 26},  // in at 0.1 m a step
        {-0.45f, 3},   // stand inside
        {-1.15f, 7},   // back out, just clear of the box
        {-1.15f, 3},   // stand outside, leaf still over the trigger
        {-0.75f, 4},   // in again
        {6.0f, 1},     // one long jump out
        {0.05f, 1},    // and straight back in
        {-4.0f, 40},   // slowly away
    };
    float x = walkerDesc.Position.x;
    bool inside = false;
    int enters = 0;
    int step = 0;
    for (const auto& leg : legs) {
        const float from = x;
        for (int i = 1; i <= leg.Steps; ++i, ++step) {
            // Even steps from the last leg's end: the first leg covers 2.6 m in 26 steps, and a
            // one-step leg jumps straight to its target.
            x = from + (leg.X - from) * static_cast<float>(i) / static_cast<float>(leg.Steps);
            // Guards the test's own path: within 3 cm of the touching point, rounding could decide
            // whether the shapes overlap. Keep to this when changing the legs.
            ASSERT_GT(std::abs(std::abs(x) - TOUCH), 0.03f)
                << "path too close to the touching point at step " << step;
            world.MovePosition(walker, {x, 0, 0});
            world.Step(DT);
            const bool now = std::abs(x) < TOUCH;
            // `inside` still holds the previous step's answer here, so an ENTER is expected only
            // on the step that crosses in, and none while standing or walking inside.
            EXPECT_EQ(CountEvents(world, trigger, walker, ContactPhase::ENTER), now && !inside ? 1 : 0)
                << "step " << step << " x " << x;
            EXPECT_EQ(CountEvents(world, trigger, walker, ContactPhase::EXIT), !now && inside ? 1 : 0)
                << "step " << step << " x " << x;
            enters += CountEvents(world, trigger, walker, ContactPhase::ENTER);
            inside = now;

            // Through the capsule's axis, and a little beside its surface.
            const auto hit = world.Raycast({x, 1, -5}, {0, 0, 1}, 10.0f, Mask({"Player"}));
            ASSERT_TRUE(hit) << "step " << step;
            EXPECT_EQ(hit->Body, walker);
            // The ray starts 5 m from the axis and the radius is 0.4.
            EXPECT_NEAR(hit->Distance, 4.6f, 0.02f) << "step " << step;
            EXPECT_FALSE(world.Raycast({x + 0.5f, 1, -5}, {0, 0, 1}, 10.0f, Mask({"Player"})))
                << "step " << step;
            std::array<BodyId, 4> found{};
            // The small sphere reaches in to z = 0.35, inside the radius of 0.4. The next one
            // reaches only 0.5 and must miss, although a query against the larger leaf alone might
            // find it.
            EXPECT_EQ(world.OverlapSphere({x, 1, 0.5f}, 0.15f, Mask({"Player"}), found), 1u)
                << "step " << step;
            EXPECT_EQ(world.OverlapSphere({x, 1, 0.65f}, 0.15f, Mask({"Player"}), found), 0u)
                << "step " << step;
        }
    }
    // In by walking, in again after backing out, and in by the jump back.
    EXPECT_EQ(enters, 3);
    EXPECT_FALSE(inside);
}

// The centre offset lives in the body's own frame: turning the body swings
// the shape round the object's origin, and poses read back are the object's.
TEST(PhysicsWorldBodies, CentreOffsetShapesTurnRoundTheObjectOrigin) {
    const glm::vec3 up(0, 1.5f, 0);
    const struct {
        const char* What;
        ShapeDesc Shape;
        BodyKind Kind;
    } cases[] = {
        {"kinematic box", ShapeDesc::Box({0.5f, 0.5f, 0.5f}, up), BodyKind::KINEMATIC},
        {"kinematic sphere", ShapeDesc::Sphere(0.5f, up), BodyKind::KINEMATIC},
        {"kinematic capsule", ShapeDesc::Capsule(0.5f, 2.0f, up), BodyKind::KINEMATIC},
        {"static capsule", ShapeDesc::Capsule(0.5f, 2.0f, up), BodyKind::STATIC},
        {"dynamic sphere", ShapeDesc::Sphere(0.5f, up), BodyKind::DYNAMIC},
    };
    // Object at (2, 0, 0), turned 90 degrees about +Z: its +Y points to -X.
    const glm::vec3 at(2, 0, 0);
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    for (const auto& c : cases) {
        PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
        BodyDesc d;
        d.Kind = c.Kind;
        d.Shape = c.Shape;
        // Keeps the dynamic case from picking up a turn of its own, so all the cases share the
        // same expected pose.
        d.FreezeRotation = true;
        const BodyId body = world.AddBody(d);
        ASSERT_TRUE(body.IsValid()) << c.What;
        // Upright at the origin first: the shape sits above the origin.
        world.Step(DT);
        auto hit = world.Raycast({0, 1.5f, -5}, {0, 0, 1}, 10.0f, LayerMask::All());
        ASSERT_TRUE(hit) << c.What;
        // The shape's centre is at z = 0 and it is 0.5 deep towards the ray.
        EXPECT_NEAR(hit->Distance, 4.5f, 0.02f) << c.What;
        // Even the capsule, which reaches lowest, ends at y = 0.5, so a ray at y = 0 hits only if
        // the offset was ignored.
        EXPECT_FALSE(world.Raycast({0, 0, -5}, {0, 0, 1}, 10.0f, LayerMask::All())) << c.What;

        // Kinematic bodies get there through the Move calls and the step that follows; static and
        // dynamic ones are placed directly.
        if (c.Kind == BodyKind::KINEMATIC) {
            world.MovePosition(body, at);
            world.MoveRotation(body, turn);
        } else {
            world.SetPose(body, at, turn);
        }
        world.Step(DT);
        const BodyPose pose = world.GetPose(body);
        // The shape's centre is now at (0.5, 0, 0), so returning that in place of the object's
        // position would fail here.
        EXPECT_NEAR(glm::length(pose.Position - at), 0.0f, 1e-4f) << c.What;
        EXPECT_NEAR(std::abs(glm::dot(pose.Rotation, turn)), 1.0f, 1e-5f) << c.What;
        // The turn swings the offset (0, 1.5, 0) to (-1.5, 0, 0), which added to the object's x of
        // 2 puts the centre at x = 0.5.
        hit = world.Raycast({0.5f, 0, -5}, {0, 0, 1}, 10.0f, LayerMask::All());
        ASSERT_TRUE(hit) << c.What;
        EXPECT_EQ(hit->Body, body) << c.What;
        EXPECT_NEAR(hit->Distance, 4.5f, 0.02f) << c.What;
        EXPECT_NEAR(hit->Normal.z, -1.0f, 1e-3f) << c.What;
        // The shape would be here if the object had moved without its offset turning.
        EXPECT_FALSE(world.Raycast({2, 1.5f, -5}, {0, 0, 1}, 10.0f, LayerMask::All()))
            << c.What << " old place";
        EXPECT_FALSE(world.Raycast({0, 1.5f, -5}, {0, 0, 1}, 10.0f, LayerMask::All()))
            << c.What << " unturned";
    }
}

// A kinematic body's velocities come from the motion of its object between
// steps; they are what it pushes dynamic bodies with.
TEST(PhysicsWorldBodies, KinematicVelocitiesComeFromTheObjectsMotion) {
    const glm::vec3 x(1, 0, 0);
    const glm::vec3 y(0, 1, 0);
    const struct {
        const char* What;
        glm::vec3 Move;
        glm::vec3 Axis;
        float Degrees;          // turn made during the step
        float ExpectedDegrees;  // signed, the shorter way round
    } cases[] = {
        {"slide", {0.1f, 0, -0.04f}, y, 0.0f, 0.0f},
        {"small turn", {0, 0, 0}, y, 2.0f, 2.0f},
        {"eleven degrees", {0, 0, 0}, y, 11.0f, 11.0f},
        {"twenty degrees", {0, 0, 0}, y, 20.0f, 20.0f},
        {"wide turn about x", {0, 0, 0}, x, 150.0f, 150.0f},
        {"past half a turn", {0, 0, 0}, y, 200.0f, -160.0f},
        {"slide and turn", {0.05f, 0, 0.05f}, y, -5.0f, -5.0f},
    };
    for (const auto& c : cases) {
        PhysicsWorld world(PhysicsLayers{}, glm::vec3(0.0f));
        BodyDesc d;
        d.Kind = BodyKind::KINEMATIC;
        d.Shape = ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
        // Away from the world's origin, so turning about the wrong point would show up as linear
        // motion.
        d.Position = {1, 0, 1};
        const BodyId body = world.AddBody(d);
        // One step at rest first, so the velocities measured next come only from the moves below.
        world.Step(DT);
        world.MovePosition(body, d.Position + c.Move);
        world.MoveRotation(body, glm::angleAxis(glm::radians(c.Degrees), c.Axis));
        world.Step(DT);
        // Radians turned over the step's length: 2 degrees in 0.02 s is about 1.75 rad/s. For 200
        // degrees the shorter way is -160, so the sign flips.
        const glm::vec3 expectedAngular = c.Axis * (glm::radians(c.ExpectedDegrees) / DT);
        const glm::vec3 angular = world.GetAngularVelocity(body);
        // The tolerance grows with the speed, since 150 degrees in one step is already about 131
        // rad/s.
        EXPECT_NEAR(glm::length(angular - expectedAngular), 0.0f,
                    1e-3f * (1.0f + glm::length(expectedAngular)))
            << c.What;
        // Turning about x also swings the raised shape centre, so linear velocity is compared only
        // for turns about y, where that centre lies on the axis.
        if (c.Axis == y) {
            // The origin stays on the turning axis: only the slide moves it.
            EXPECT_NEAR(glm::length(world.GetLinearVelocity(body) - c.Move / DT), 0.0f, 1e-2f) << c.What;
        }
        // Standing still on the next step brings both back to zero.
        world.Step(DT);
        // Neither Move call was repeated, so a velocity left over from the last step would fail
        // here.
        EXPECT_NEAR(glm::length(world.GetAngularVelocity(body)), 0.0f, 1e-4f) << c.What;
        EXPECT_NEAR(glm::length(world.GetLinearVelocity(body)), 0.0f, 1e-4f) << c.What;
    }
}

}  // namespace
}  // namespace bt::physics
