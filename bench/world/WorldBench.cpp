// Costs of the world layer on a representative arena: navmesh build, closest
// hit rays among 500 enemies, and a 500-agent crowd chasing one target.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <span>

#include "ArenaLevel.h"
#include "host/navigation/NavCrowd.h"
#include "host/navigation/NavMeshBuilder.h"
#include "host/physics/PhysicsWorld.h"

namespace {

using namespace bt;

const ArenaLevel& Level() {
    static const ArenaLevel level = ArenaLevel::Make();
    return level;
}

std::unique_ptr<navigation::NavMesh> BuildMesh(
    navigation::NavPartition partition = navigation::NavPartition::WATERSHED, float cellSize = 0.25f) {
    navigation::NavAgentSettings agent;  // Humanoid: radius 0.5, height 2
    navigation::NavBuildSettings build;
    build.Partition = partition;
    build.CellSize = cellSize;
    const glm::vec3 seed(0.0f);  // the central crossing, where the player starts
    auto result = navigation::NavMeshBuilder::Build(Level().Soup.Vertices, Level().Soup.Indices, agent, build,
                                                    std::span<const glm::vec3>(&seed, 1));
    return std::move(result.Mesh);
}

// Args: partition (0 watershed, 1 monotone, 2 layers), cell size in cm.
void BM_NavMeshBuildArena(benchmark::State& state) {
    int polys = 0;
    const auto partition = static_cast<navigation::NavPartition>(state.range(0));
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

void BM_Raycast1000Among500Enemies(benchmark::State& state) {
    const physics::PhysicsLayers layers;
    physics::PhysicsWorld world(layers);
    physics::BodyDesc ground;
    ground.Shape = physics::ShapeDesc::Box(Level().Ground.HalfExtents);
    ground.Position = Level().Ground.Center;
    ground.Rotation = Level().Ground.Rotation;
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
    const auto& streets = Level().StreetPoints;
    for (int i = 0; i < 500; ++i) {
        physics::BodyDesc d;
        d.Kind = physics::BodyKind::KINEMATIC;
        d.Shape = physics::ShapeDesc::Capsule(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
        const glm::vec3 jitter(static_cast<float>(i % 7) * 0.3f, 0, static_cast<float>(i % 5) * 0.3f);
        d.Position = streets[static_cast<std::size_t>(i * 7) % streets.size()] + jitter;
        d.Layer = layers.NameToLayer("Enemy");
        world.AddBody(d);
    }
    world.Step(0.02f);
    const physics::LayerMask mask =
        physics::LayerMask::GetMask(layers, {"Shootable", "Enemy", "Obstruction"});
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int r = 0; r < 1000; ++r) {
            const float a = static_cast<float>(r) * 0.006283f;
            const glm::vec3 dir(std::cos(a), -0.02f, std::sin(a));
            hits += world.Raycast({1, 1.2f, 1}, dir, 100.0f, mask).has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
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
    navigation::NavCrowd crowd(*mesh, 2048);
    const auto& streets = Level().StreetPoints;
    navigation::NavAgentParams params;
    params.Radius = 0.4f;
    params.Speed = 3.0f;
    params.StoppingDistance = 0.8f;
    params.Avoidance = static_cast<navigation::AvoidanceQuality>(state.range(0));
    for (int i = 0; i < 500; ++i) {
        crowd.AddAgent(streets[static_cast<std::size_t>(i * 3 + i / 7) % streets.size()], params);
    }
    int frame = 0;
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

}  // namespace
