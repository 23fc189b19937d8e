// Particle systems, particle hits, line effects and trails.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "host/Log.h"
#include "host/TestEngine.h"
#include "host/particles/LineEffect.h"
#include "host/particles/ParticleCollisionWorld.h"
#include "host/particles/ParticleSimulation.h"
#include "host/particles/ParticleSystem.h"
#include "host/particles/TrailRenderer.h"

namespace bt {
namespace {

// A wall across z = wallZ that belongs to one scene object.
class WallWorld : public ParticleCollisionWorld {
public:
    float wallZ = 5.0f;
    SceneObject* wall = nullptr;
    uint32_t wallMask = 1u;
    mutable int queries = 0;
    // A segment hits only when it starts in front of the wall and ends on or behind it; x and y do
    // not matter. Past that guard to.z is greater than from.z, so the division cannot be by zero.
    // From z = 4.75 to 5.25 with the wall at 5, u is 0.5. On a miss hit is left untouched.
    bool Raycast(const glm::vec3& from, const glm::vec3& to, uint32_t mask,
                 ParticleRayHit& hit) const override {
        ++queries;
        if ((mask & wallMask) == 0 || from.z >= wallZ || to.z < wallZ) return false;
        const float u = (wallZ - from.z) / (to.z - from.z);
        hit.point = from + (to - from) * u;
        hit.normal = glm::vec3(0, 0, -1);
        hit.object = wall;
        return true;
    }
};

// Records particle hits and what the other emitter had done by then.
class HitProbe : public Component {
public:
    static void Reflect(Fields<HitProbe>&) {}
    // The other side of each hit: on the wall's probe this is the emitter's object, on the
    // emitter's probe the wall. The entries of frames run parallel to it.
    std::vector<SceneObject*> others;
    std::vector<uint64_t> frames;
    // When set, its clock is sampled at each hit. This shows whether that emitter had already
    // stepped in the frame when the hit was delivered.
    const ParticleSystem* watch = nullptr;
    std::vector<float> watchedTimes;

protected:
    void OnParticleHit(SceneObject& other) override {
        others.push_back(&other);
        frames.push_back(GetScene().GetEngine().Time().FrameCount());
        if (watch != nullptr) watchedTimes.push_back(watch->Time());
    }
};

class ParticleTest : public ::testing::Test {
protected:
    // Returns a playing emitter that emits nothing, with particles that stand still and live for
    // 100 s. A test switches on just what it checks, and ParticleCount then equals the number
    // emitted unless the test shortens the lifetime or sets a cap.
    ParticleSystem* Emitter(const char* name = "Emitter") {
        SceneObject* o = engine.GetScene().CreateObject(name);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->rateOverTime = 0.0f;
        ps->startLifetime = {100.0f, 100.0f};
        ps->startSpeed = {0.0f, 0.0f};
        return ps;
    }
    // Steps one emitter directly, with no engine frame. The step length is then the test's own
    // choice, and nothing else in the scene advances.
    void Step(ParticleSystem* ps, float dt, int times) {
        for (int i = 0; i < times; ++i) ps->Simulate(dt, nullptr, hits);
    }

    test::TestEngine engine;
    // Built from the engine and therefore declared after it, so that it is destroyed first.
    ParticleSimulation simulation{*engine};
    std::vector<ParticleSystem::Hit> hits;
};

// One row of the emission table. A burst is written as time, count, cycles and interval: {0, 2, 3,
// 0.25} emits 2 particles three times, 0.25 s apart, 6 in all.
struct EmissionCase {
    const char* name;
    float rate;
    std::vector<ParticleBurst> bursts;
    float duration;
    bool looping;
    float dt;
    int steps;
    size_t expected;
};

TEST_F(ParticleTest, RateAndBurstsEmitTheExpectedCounts) {
    // A rate emits whole particles: 10 a second over 0.375 s is 3.75, so 3. A burst belongs to the
    // step that starts at its time: after four steps of 0.125 s the clock stands at 0.5 and
    // nothing has come out, and the fifth step emits the 7. Twelve steps of 0.25 s cover three
    // loops of 1 s, so 5 particles per loop make 15, or 5 when not looping.
    const EmissionCase cases[] = {
        {"rate over one second", 10.0f, {}, 5.0f, true, 0.25f, 4, 10},
        {"rate over a fraction", 10.0f, {}, 5.0f, true, 0.125f, 3, 3},
        {"burst not yet due", 0.0f, {{0.5f, 7, 1, 0.0f}}, 5.0f, true, 0.125f, 4, 0},
        {"burst due", 0.0f, {{0.5f, 7, 1, 0.0f}}, 5.0f, true, 0.125f, 5, 7},
        {"burst cycles", 0.0f, {{0.0f, 2, 3, 0.25f}}, 5.0f, true, 0.125f, 8, 6},
        {"burst every loop", 0.0f, {{0.0f, 5, 1, 0.0f}}, 1.0f, true, 0.25f, 12, 15},
        {"one-shot emits one loop", 0.0f, {{0.0f, 5, 1, 0.0f}}, 1.0f, false, 0.25f, 12, 5},
        {"rate and burst add up", 4.0f, {{0.25f, 3, 1, 0.0f}}, 5.0f, true, 0.25f, 2, 5},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Emitter();
        ps->rateOverTime = c.rate;
        ps->bursts = c.bursts;
        ps->duration = c.duration;
        ps->looping = c.looping;
        ASSERT_TRUE(ps->IsPlaying()) << "plays when enabled";
        Step(ps, c.dt, c.steps);
        EXPECT_EQ(ps->ParticleCount(), c.expected);
        engine.GetScene().DestroyImmediate(ps->Owner());
    }
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem* ps = Emitter();
    ps->looping = false;
    ps->duration = 0.25f;
    ps->startLifetime = {0.5f, 0.5f};
    ps->bursts = {{0.0f, 5, 1, 0.0f}};
    ps->sizeOverLifetime = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    ps->colorOverLifetime = {{0.0f, glm::vec4(1.0f)}, {1.0f, glm::vec4(1, 1, 1, 0)}};
    Step(ps, 0.125f, 1);
    ASSERT_EQ(ps->ParticleCount(), 5u);
    Step(ps, 0.125f, 1);
    // Size falls from 1 to 0 over a 0.5 s lifetime. After 0.125 s a quarter is gone, which leaves
    // 0.75.
    EXPECT_NEAR(ps->Particles()[0].size, 0.75f, 1e-5f) << "born in the first step, aged 0.125 s";
    // The particles are now 0.375 s old, still short of 0.5, while the emitter is past its 0.25 s
    // duration. The next step brings them to exactly 0.5 s, which already counts as dead.
    Step(ps, 0.125f, 2);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    EXPECT_TRUE(ps->IsPlaying()) << "a one-shot plays until its last particle is gone";
    Step(ps, 0.125f, 1);
    EXPECT_EQ(ps->ParticleCount(), 0u);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleTest, MaximumCountCapsTheLiveParticles) {
    ParticleSystem* ps = Emitter();
    ps->SetMaxParticles(8);
    // The burst alone exceeds the cap of 8, and the rate would add another 50 over the second.
    // Births beyond the cap are dropped and do not push out live particles or raise the limit.
    ps->bursts = {{0.0f, 20, 1, 0.0f}};
    ps->rateOverTime = 50.0f;
    Step(ps, 0.1f, 10);
    EXPECT_EQ(ps->ParticleCount(), 8u);
    EXPECT_EQ(ps->MaxParticles(), 8);
}

TEST_F(ParticleTest, StopEndsEmissionAndCanClear) {
    ParticleSystem* ps = Emitter();
    ps->rateOverTime = 8.0f;
    // 8 a second for 0.5 s gives 4. The same time after Stop would add 4 more if emission went on.
    Step(ps, 0.25f, 2);
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    Step(ps, 0.25f, 2);
    EXPECT_EQ(ps->ParticleCount(), 4u) << "no new particles; the live ones stay";
    // Play resumes with the live particles kept: 0.25 s adds 2 to the 4.
    ps->Play();
    Step(ps, 0.25f, 1);
    EXPECT_EQ(ps->ParticleCount(), 6u);
    ps->Stop(true);
    EXPECT_EQ(ps->ParticleCount(), 0u);
}

TEST_F(ParticleTest, LiveParticlesCanBeReadAndWrittenBack) {
    ParticleSystem* ps = Emitter();
    ps->bursts = {{0.0f, 3, 1, 0.0f}};
    Step(ps, 0.1f, 1);
    std::vector<Particle> buffer(static_cast<size_t>(ps->MaxParticles()));
    const size_t n = ps->GetParticles(buffer);
    ASSERT_EQ(n, 3u);
    for (size_t i = 0; i < n; ++i) buffer[i].position = glm::vec3(static_cast<float>(i), 7, 0);
    buffer[1].remainingLifetime = 0.0f;  // a dead one is dropped
    // Passes only the n entries that were filled, not the whole buffer. The entry with no lifetime
    // left is dropped and the order of the others is kept, so the particle written at x = 2 moves
    // from index 2 to index 1.
    ps->SetParticles(std::span<const Particle>(buffer.data(), n));
    ASSERT_EQ(ps->ParticleCount(), 2u);
    EXPECT_EQ(ps->Particles()[1].position, glm::vec3(2, 7, 0));
    std::vector<Particle> small(1);
    // Two particles are alive but the buffer has room for one; the return value is the number
    // written.
    EXPECT_EQ(ps->GetParticles(small), 1u) << "never writes past the buffer given";
}

// At 30 units a second the wall at z = 5 is reached after about 10 frames, so 30 frames bring
// plenty of hits. Hits are reported to both sides, hence the equal counts on the two probes.
TEST_F(ParticleTest, ParticleHitReachesBothTheObjectAndTheEmitter) {
    WallWorld world;
    world.wall = engine.GetScene().CreateObject("Wall");
    auto* wallProbe = world.wall->AddComponent<HitProbe>();
    simulation.SetCollisionWorld(&world);

    ParticleSystem* flame = Emitter("Flame");
    ParticleSystem* other = Emitter("Other");  // stepped after the flame
    other->rateOverTime = 1.0f;
    auto* flameProbe = flame->Owner()->AddComponent<HitProbe>();
    flameProbe->watch = other;
    flame->collides = true;
    flame->SetCollisionMask(1u);
    // No spread, so the particles fly straight along z at the wall.
    flame->coneAngle = 0.0f;
    flame->startSpeed = {30.0f, 30.0f};
    flame->rateOverTime = 600.0f;  // several particles reach the wall each frame

    engine.Frames(30);
    ASSERT_FALSE(wallProbe->others.empty());
    EXPECT_EQ(wallProbe->others[0], flame->Owner());
    ASSERT_EQ(flameProbe->others.size(), wallProbe->others.size());
    EXPECT_EQ(flameProbe->others[0], world.wall);
    // One report per emitter and object per frame.
    for (size_t i = 1; i < wallProbe->frames.size(); ++i)
        EXPECT_NE(wallProbe->frames[i], wallProbe->frames[i - 1]);
    // Delivered after every system has stepped in the frame.
    const float frameTime = 1.0f / 60.0f;
    // The second emitter's clock should equal the frame number times 1/60 s. Had the hits been
    // delivered during the flame's own step, that clock would be one frame, about 0.017 s, behind.
    for (size_t i = 0; i < flameProbe->watchedTimes.size(); ++i) {
        EXPECT_NEAR(flameProbe->watchedTimes[i], frameTime * static_cast<float>(flameProbe->frames[i]),
                    1e-4f);
    }
    for (const Particle& p : flame->Particles())
        EXPECT_LT(p.position.z, world.wallZ) << "hits kill the particle";

    // A mask without the wall's layer lets the particles through.
    flame->SetCollisionMask(2u);
    // The wall answers to mask bit 1 and the flame now asks for bit 2, so ten more frames of the
    // same stream must add no report.
    const size_t before = wallProbe->others.size();
    engine.Frames(10);
    EXPECT_EQ(wallProbe->others.size(), before);
}

TEST_F(ParticleTest, SteadyUpdatesNeverReallocate) {
    ParticleSystem* ps = Emitter();
    // Far more births than the buffer holds (10 a frame against under 3
    // deaths), so it stays full whatever the draws.
    ps->rateOverTime = 600.0f;
    ps->startLifetime = {0.2f, 0.6f};
    ps->startSpeed = {1.0f, 3.0f};
    ps->gravityModifier = 1.0f;
    ps->SetMaxParticles(64);
    SceneObject* target = engine.GetScene().CreateObject("Target");
    auto* line = ps->Owner()->AddComponent<LineEffect>();
    line->SetEnd(target);
    auto* trail = ps->Owner()->AddComponent<TrailRenderer>();
    // Two warm-up frames let the buffers be set up before their addresses are noted. About 20
    // particles are alive by then, so the address can hold up to 64 only if room for all of them
    // was reserved in advance.
    engine.Frames(2);
    const Particle* data = ps->BufferData();
    const size_t capacity = ps->BufferCapacity();
    const glm::vec3* linePoints = line->Points().data();
    const TrailPoint* trailPoints = trail->Points().data();
    for (int i = 0; i < 300; ++i) {
        // Keeps the emitter moving so that the trail goes on adding and expiring points and the
        // line goes on changing. An emitter at rest would hardly use those buffers.
        ps->Owner()->GetTransform().SetPosition({std::sin(i * 0.1f) * 3.0f, 0, i * 0.05f});
        engine.Frames(1);
    }
    EXPECT_EQ(ps->ParticleCount(), 64u);
    EXPECT_EQ(ps->BufferData(), data);
    EXPECT_EQ(ps->BufferCapacity(), capacity);
    EXPECT_EQ(line->Points().data(), linePoints);
    EXPECT_EQ(trail->Points().data(), trailPoints);
}

TEST_F(ParticleTest, LocalSpaceParticlesFollowTheEmitter) {
    ParticleSystem* ps = Emitter();
    ps->simulationSpace = ParticleSpace::LOCAL;
    ps->bursts = {{0.0f, 1, 1, 0.0f}};
    Step(ps, 0.1f, 1);
    ps->Owner()->GetTransform().SetPosition({5, 0, 0});
    Step(ps, 0.1f, 1);
    // A local-space position is relative to the emitter. The particle does not move by itself, so
    // the 5 units come from the emitter through this matrix.
    const glm::vec4 world = ps->SimulationToWorld() * glm::vec4(ps->Particles()[0].position, 1.0f);
    EXPECT_NEAR(world.x, 5.0f, 1e-5f);

    ParticleSystem* ws = Emitter("World");
    ws->bursts = {{0.0f, 1, 1, 0.0f}};
    Step(ws, 0.1f, 1);
    ws->Owner()->GetTransform().SetPosition({5, 0, 0});
    Step(ws, 0.1f, 1);
    EXPECT_NEAR(ws->Particles()[0].position.x, 0.0f, 1e-5f) << "world-space particles stay behind";
}

TEST_F(ParticleTest, LineRunsBetweenItsObjectsAndReshapesOverTime) {
    SceneObject* from = engine.GetScene().CreateObject("Gun");
    SceneObject* to = engine.GetScene().CreateObject("Enemy");
    to->GetTransform().SetPosition({0, 0, 10});
    auto* bolt = from->AddComponent<LineEffect>();
    // Ten segments over 10 units give 11 points one unit apart, so point i must lie at z = i
    // however far it is pushed sideways.
    bolt->segments = 10;
    bolt->jitter = 0.5f;
    bolt->refreshInterval = 0.05f;
    engine.Frames(1);
    EXPECT_TRUE(bolt->Points().empty()) << "no end object, no bolt";
    bolt->SetEnd(to);
    engine.Frames(1);
    auto pts = bolt->Points();
    ASSERT_EQ(pts.size(), 11u);
    EXPECT_EQ(pts.front(), glm::vec3(0.0f));
    EXPECT_EQ(pts.back(), glm::vec3(0, 0, 10));
    bool jagged = false;
    // Skips the first and last point, which are fixed to the two objects. The sideways distance of
    // the others is bounded by jitter, and one clearly displaced point is enough to call the line
    // jagged.
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const float side = glm::length(glm::vec2(pts[i].x, pts[i].y));
        EXPECT_LE(side, 0.5f + 1e-5f);
        EXPECT_NEAR(pts[i].z, static_cast<float>(i), 1e-4f) << "offsets lie across the line";
        jagged = jagged || side > 1e-3f;
    }
    EXPECT_TRUE(jagged);
    // Copied because Points gives a view of the line's own buffer, which the next reshape
    // overwrites. Six frames cover two refresh intervals of 0.05 s.
    const std::vector<glm::vec3> first(pts.begin(), pts.end());
    engine.Frames(6);  // 0.1 s
    EXPECT_NE(std::vector<glm::vec3>(bolt->Points().begin(), bolt->Points().end()), first);
    to->GetTransform().SetPosition({3, 0, 0});
    // One frame is a third of the refresh interval: the end is expected to follow its object
    // without waiting for the next reshape.
    engine.Frames(1);
    EXPECT_EQ(bolt->Points().back(), glm::vec3(3, 0, 0)) << "the end follows its object";
}

TEST_F(ParticleTest, TrailLeavesPointsThatExpireAndClears) {
    SceneObject* arrow = engine.GetScene().CreateObject("Arrow");
    auto* trail = arrow->AddComponent<TrailRenderer>();
    trail->time = 0.25f;
    // The arrow moves 1 unit a frame, twice this distance, so each frame may leave a point. Ten
    // frames take about 0.17 s, less than the 0.25 s a point lives.
    trail->minVertexDistance = 0.5f;
    for (int i = 0; i < 10; ++i) {
        arrow->GetTransform().SetPosition({0, 0, static_cast<float>(i)});
        engine.Frames(1);
    }
    auto pts = trail->Points();
    ASSERT_GE(pts.size(), 2u);
    EXPECT_EQ(pts.back().position, glm::vec3(0, 0, 9));
    for (const TrailPoint& p : pts) EXPECT_LE(p.age, trail->time);
    EXPECT_LE(pts.size(), 17u);  // 0.25 s at 60 frames, one point per frame
    EXPECT_GT(trail->WidthAt(0.0f), trail->WidthAt(0.2f));
    // Half a second is twice the lifetime of a point. Expiry still leaves one point rather than an
    // empty trail; Clear removes that one as well.
    engine.Frames(30);  // standing still: the old points run out
    EXPECT_EQ(trail->Points().size(), 1u);
    trail->Clear();
    EXPECT_TRUE(trail->Points().empty());
}

TEST_F(ParticleTest, DataConfiguresAnEmitter) {
    // The JSON refers to components by type name, so they have to be registered before the scene
    // is built from it.
    RegisterParticleComponents();
    const nlohmann::json objects = nlohmann::json::parse(R"([
        {"name": "Fire", "components": [{"type": "ParticleSystem", "fields": {
            "maxParticles": 32, "shape": "sphere", "simulationSpace": "local", "rateOverTime": 0,
            "bursts": [{"time": 0, "count": 4}], "colorOverLifetime": [{"time": 0, "color": [1, 0.5, 0, 1]}],
            "collidesWith": ["Default"]}}]}
    ])");
    ASSERT_EQ(engine.GetScene().BuildFromJson(objects, "fire.json"), "");
    auto* ps = engine.GetScene().Find("Fire")->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->MaxParticles(), 32);
    EXPECT_EQ(ps->shape, ParticleShape::SPHERE);
    EXPECT_FALSE(ps->IsWorldSpace());
    // The burst at time 0 comes out in the first frame, and with the rate at 0 it accounts for all
    // 4 particles.
    engine.Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 4u);
    EXPECT_EQ(ps->Particles()[0].color, glm::vec4(1, 0.5f, 0, 1));

    const nlohmann::json bad = nlohmann::json::parse(R"([
        {"name": "Bad", "components": [{"type": "ParticleSystem", "fields": {"shape": "cube"}}]}
    ])");
    // An unknown shape name fails the build with a message that mentions the field, instead of
    // falling back to a default shape.
    const std::string err = engine.GetScene().BuildFromJson(bad, "bad.json");
    EXPECT_NE(err.find("shape"), std::string::npos) << err;
}

}  // namespace
}  // namespace bt
