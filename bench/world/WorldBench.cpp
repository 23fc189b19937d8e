// Costs of the world layer on a representative arena: navmesh build, closest
// hit rays among 500 enemies, a 500-agent crowd chasing one target, and fixed
// physics steps with 1000 moving enemy capsules.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "ArenaLevel.h"
#include "host/navigation/NavCrowd.h"
#include "host/navigation/NavMeshBuilder.h"
#include "host/physics/PhysicsWorld.h"

namespace {

using namespace bt;

// The level is built on the first call and shared by every benchmark afterwards, so references
// into it stay valid for the whole run.
const ArenaLevel& Level() {
    static const ArenaLevel level = ArenaLevel::Make();
    return level;
}

// Returns null when no mesh came out, which both callers check. The defaults are what the crowd
// benchmark uses.
std::unique_ptr<navigation::NavMesh> BuildMesh(
    navigation::NavPartition partition = navigation::NavPartition::WATERSHED, float cellSize = 0.25f) {
    navigation::NavAgentSettings agent;  // Humanoid: radius 0.5, height 2
    navigation::NavBuildSettings build;
    build.Partition = partition;
    build.CellSize = cellSize;
    const glm::vec3 seed(0.0f);  // the central crossing, where the player starts
    // The span only borrows seed, a local that outlives the call.
    auto result = navigation::NavMeshBuilder::Build(Level().Soup.Vertices, Level().Soup.Indices, agent, build,
                                                    std::span<const glm::vec3>(&seed, 1));
    // Mesh is a member of a local, which the language does not move implicitly, so the unique_ptr
    // needs the explicit std::move.
    return std::move(result.Mesh);
}

// Args: partition (0 watershed, 1 monotone, 2 layers), cell size in cm.
void BM_NavMeshBuildArena(benchmark::State& state) {
    int polys = 0;
    const auto partition = static_cast<navigation::NavPartition>(state.range(0));
    // Benchmark arguments are integers, hence centimetres: 25 becomes a cell size of 0.25.
    const float cellSize = static_cast<float>(state.range(1)) / 100.0f;
    for (auto _ : state) {
        auto mesh = BuildMesh(partition, cellSize);
        if (!mesh) {
            state.SkipWithError("navmesh build failed");
            return;
        }
        polys = mesh->PolygonCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["polygons"] = polys;
    state.counters["triangles"] = static_cast<double>(Level().Soup.TriangleCount());
}
BENCHMARK(BM_NavMeshBuildArena)
    ->Args({0, 25})
    ->Args({0, 30})
    ->Args({1, 25})
    ->Args({1, 30})
    ->Args({2, 25})
    ->Args({2, 30})
    ->Unit(benchmark::kMillisecond);

// The arena's ground and buildings as static bodies.
void AddArenaScenery(physics::PhysicsWorld& world, const physics::PhysicsLayers& layers) {
    physics::BodyDesc ground;
    ground.Shape = physics::ShapeDesc::Box(Level().Ground.HalfExtents);
    ground.Position = Level().Ground.Center;
    ground.Rotation = Level().Ground.Rotation;
    // Ground has its own layer, which the ray masks below leave out. A ray sinking by 0.02 per
    // unit from a height of 1.2 passes y = 0 after 60 units, and this way it does not count as a
    // hit there.
    ground.Layer = layers.NameToLayer("Ground");
    world.AddBody(ground);
    for (const auto& b : Level().Boxes) {
        physics::BodyDesc d;
        d.Shape = physics::ShapeDesc::Box(b.HalfExtents);
        d.Position = b.Center;
        d.Rotation = b.Rotation;
        d.Layer = layers.NameToLayer("Obstruction");
        world.AddBody(d);
    }
}

void BM_Raycast1000Among500Enemies(benchmark::State& state) {
    const physics::PhysicsLayers layers;
    physics::PhysicsWorld world(layers);
    AddArenaScenery(world, layers);
    const auto& streets = Level().StreetPoints;
    for (int i = 0; i < 500; ++i) {
        physics::BodyDesc d;
        d.Kind = physics::BodyKind::KINEMATIC;
        // The offset of 0.9 is half of 1.8, so the body's position is at the capsule's feet and
        // can be a street point as it is.
        d.Shape = physics::ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
        const glm::vec3 jitter(static_cast<float>(i % 7) * 0.3f, 0, static_cast<float>(i % 5) * 0.3f);
        // There are 400 street points and 7 shares no factor with 400, so the first 400 enemies
        // get different indices. Enemy 400 is back at index 0, but its jitter puts it 0.3 beside
        // enemy 0.
        d.Position = streets[static_cast<std::size_t>(i * 7) % streets.size()] + jitter;
        d.Layer = layers.NameToLayer("Enemy");
        world.AddBody(d);
    }
    world.Step(0.02f);
    const physics::LayerMask mask =
        physics::LayerMask::GetMask(layers, {"Shootable", "Enemy", "Obstruction"});
    int hits = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter reports the hits of one fan of 1000 rays and not
        // a sum that grows with the iterations.
        hits = 0;
        for (int r = 0; r < 1000; ++r) {
            // 1000 steps of 0.006283 make one full turn.
            const float a = static_cast<float>(r) * 0.006283f;
            const glm::vec3 dir(std::cos(a), -0.02f, std::sin(a));
            hits += world.Raycast({1, 1.2f, 1}, dir, 100.0f, mask).has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    // kIsRate divides the total number of rays by the measured time.
    state.counters["hits"] = hits;
    state.counters["rays_per_s"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Raycast1000Among500Enemies)->Unit(benchmark::kMicrosecond);

void BM_Crowd500ChaseUpdate(benchmark::State& state) {
    auto mesh = BuildMesh();
    if (!mesh) {
        state.SkipWithError("navmesh build failed");
        return;
    }
    // The mesh is declared before the crowd and so is destroyed after it, which keeps it alive for
    // as long as the crowd may use it.
    navigation::NavCrowd crowd(*mesh, 2048);
    const auto& streets = Level().StreetPoints;
    navigation::NavAgentParams params;
    params.Radius = 0.4f;
    params.Speed = 3.0f;
    params.StoppingDistance = 0.8f;
    params.Avoidance = static_cast<navigation::AvoidanceQuality>(state.range(0));
    for (int i = 0; i < 500; ++i) {
        // The i / 7 term shifts the pattern by one point every seven agents: agent 7 starts at
        // index 22, not 21. No ids are kept here, so step relies on a new crowd numbering its
        // agents from 0 in the order they are added.
        crowd.AddAgent(streets[static_cast<std::size_t>(i * 3 + i / 7) % streets.size()], params);
    }
    int frame = 0;
    // The target circles at radius 8 by 0.01 radians a frame. That is 0.08 m per 1/30 s, or 2.4
    // m/s, slower than the agents' 3, so they can catch up with it.
    auto target = [&frame] {
        const float t = static_cast<float>(frame) * 0.01f;
        return glm::vec3(std::cos(t) * 8.0f, 0, std::sin(t) * 8.0f);
    };
    auto step = [&] {
        // Chasers re-aim every 10 frames, a tenth of the crowd each frame.
        for (int i = frame % 10; i < 500; i += 10) {
            crowd.SetDestination(i, target());
        }
        crowd.Update(1.0f / 30.0f);
        ++frame;
    };
    // Ninety frames are 3 s of crowd time. After the first ten, each agent has been given a
    // destination.
    for (int i = 0; i < 90; ++i) {
        step();  // paths found, the crowd on its way
    }
    for (auto _ : state) {
        step();
    }
    state.counters["agents"] = crowd.AgentCount();
}
BENCHMARK(BM_Crowd500ChaseUpdate)
    ->Arg(static_cast<int>(navigation::AvoidanceQuality::NONE))
    ->Arg(static_cast<int>(navigation::AvoidanceQuality::LOW))
    ->Arg(static_cast<int>(navigation::AvoidanceQuality::MEDIUM))
    ->Unit(benchmark::kMicrosecond);

// One fixed step with N enemy capsules (kinematic, shape raised by its centre
// offset as in the enemy templates) circling the arena centre at 1-4 m/s and
// turning to face their way, a player capsule walking among them, and trigger
// zones on the streets that both walk through. The enemy layer ignores
// enemies, ground and level geometry as in the game's table.
// Args: enemies, closest-hit rays shot from the player after each step.
void BM_PhysicsStepMovingEnemies(benchmark::State& state) {
    // The ignored pairs are set before the world is built from layers, so the world has the
    // finished table from its first body on.
    physics::PhysicsLayers layers;
    const int enemy = layers.NameToLayer("Enemy");
    for (const char* other : {"Enemy", "Ground", "Scenery", "Obstruction", "Pickup"}) {
        layers.SetCollision(enemy, layers.NameToLayer(other), false);
    }
    physics::PhysicsWorld world(layers);
    AddArenaScenery(world, layers);
    const auto& streets = Level().StreetPoints;
    // Every fifth of the 400 points gives 80 zones. As the points alternate between the two street
    // directions and 5 is odd, both directions get zones.
    for (std::size_t i = 0; i < streets.size(); i += 5) {
        physics::BodyDesc d;
        // Half extents of 0.5 make one-metre cubes, and raising them by 0.5 stands them on the
        // ground.
        d.Shape = physics::ShapeDesc::Box(glm::vec3(0.5f));
        d.Position = streets[i] + glm::vec3(0, 0.5f, 0);
        d.Layer = layers.NameToLayer("Trigger");
        d.IsTrigger = true;
        world.AddBody(d);
    }
    struct Walker {
        physics::BodyId Body;
        float Radius;
        float Phase;
        float AngularSpeed;  // rad/s, sign is the way round
    };
    std::vector<Walker> walkers;
    const auto count = static_cast<int>(state.range(0));
    // Each row holds a capsule's first two sizes and its centre offset, which is half the second
    // size so that the feet are at the body's position.
    const float kinds[3][3] = {{0.35f, 1.9f, 0.95f}, {0.32f, 1.8f, 0.9f}, {0.45f, 2.0f, 1.0f}};
    for (int i = 0; i < count; ++i) {
        const float* k = kinds[i % 3];
        physics::BodyDesc d;
        d.Kind = physics::BodyKind::KINEMATIC;
        d.Shape = physics::ShapeDesc::Capsule(k[0], k[1], glm::vec3(0, k[2], 0));
        d.Layer = enemy;
        // (i * 37) % 370 takes ten values, so the walkers share ten circles 3.7 apart, with radii
        // from 3 to 36.3.
        const float radius = 3.0f + static_cast<float>((i * 37) % 370) * 0.1f;
        const float speed = 1.0f + static_cast<float>((i * 13) % 31) * 0.1f;
        // Dividing by the radius turns a speed in m/s into rad/s. Walker 1 has radius 6.7 and
        // speed 2.3, and as an odd one it circles at about -0.34 rad/s.
        walkers.push_back({world.AddBody(d), radius, static_cast<float>(i) * 2.39996f,
                           (i % 2 == 0 ? 1.0f : -1.0f) * speed / radius});
    }
    physics::BodyDesc playerDesc;
    playerDesc.Kind = physics::BodyKind::KINEMATIC;
    playerDesc.Shape = physics::ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
    playerDesc.Layer = layers.NameToLayer("Player");
    const physics::BodyId player = world.AddBody(playerDesc);

    const auto rays = static_cast<int>(state.range(1));
    const physics::LayerMask shots =
        physics::LayerMask::GetMask(layers, {"Shootable", "Enemy", "Obstruction"});
    constexpr float DT = 0.02f;
    int step = 0;
    std::size_t events = 0;
    std::size_t hits = 0;
    // One simulated step: all bodies are moved, the world steps, and only then are events counted
    // and rays shot, so that both see the new poses.
    auto advance = [&] {
        const float t = static_cast<float>(step++) * DT;
        for (const Walker& w : walkers) {
            const float a = w.Phase + w.AngularSpeed * t;
            const glm::vec3 at(std::cos(a) * w.Radius, 0, std::sin(a) * w.Radius);
            // This is the derivative of the position without the radius, which normalising removes
            // anyway. The sign of AngularSpeed turns it round for walkers going the other way, and
            // it is not zero because the speed is at least 1.
            const glm::vec3 heading(-std::sin(a) * w.AngularSpeed, 0, std::cos(a) * w.AngularSpeed);
            // quatLookAt points the -Z axis along its direction, so the negated heading makes +Z
            // face the way the walker goes.
            world.MovePose(w.Body, at, glm::quatLookAt(-glm::normalize(heading), glm::vec3(0, 1, 0)));
        }
        // The player walks a street's diagonal back and forth through the zones.
        const float s = std::sin(t * 0.1f) * 45.0f;
        // streets[0] lies about 60 m from the centre. Scaling it by -0.9 to 0.9 takes the player
        // through the centre and about 54 m out on either side.
        world.MovePosition(player, streets[0] * (s / 50.0f));
        world.Step(DT);
        events += world.Events().size();
        const glm::vec3 from = world.GetPose(player).Position + glm::vec3(0, 1.2f, 0);
        for (int r = 0; r < rays; ++r) {
            // 0.0314159 is 1/200 of a turn, and 97 shares no factor with 200, so 200 rays cover
            // all 200 directions. Adding step rotates the sequence by one notch per step.
            const float a = static_cast<float>(r * 97 + step) * 0.0314159f;
            hits += world.Raycast(from, glm::vec3(std::cos(a), -0.02f, std::sin(a)), 60.0f, shots) ? 1 : 0;
        }
    };
    for (int i = 0; i < 50; ++i) {
        advance();  // pairs settled
    }
    // Cleared after the warm-up so that the averages cover timed steps only. step is not reset, so
    // the motion goes on without a jump.
    events = 0;
    hits = 0;
    for (auto _ : state) {
        advance();
    }
    state.counters["bodies"] = static_cast<double>(world.BodyCount());
    // kAvgIterations divides by the number of iterations, and each iteration is one step.
    state.counters["events_per_step"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
    state.counters["hits_per_step"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepMovingEnemies)->Args({1000, 0})->Args({1000, 200})->Unit(benchmark::kMicrosecond);

}  // namespace
