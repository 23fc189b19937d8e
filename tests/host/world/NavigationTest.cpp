/*
 * Bakes small navigation meshes and walks agents over them, first through the mesh and crowd
 * directly and then through components on objects in a headless engine. The direct tests share one
 * mesh, baked once per suite, while each test gets its own crowd. An agent is added, given a
 * destination and moved by fixed-step updates, after which its position, velocity and path state
 * are read back. The engine tests bake on the first frame, so agents get their destinations after
 * that. Builder input and settings texts are checked separately, mostly for being refused with a
 * message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/mesh/TriangleSoup.h"
#include "host/navigation/NavCrowd.h"
#include "host/navigation/NavMesh.h"
#include "host/navigation/NavMeshBuilder.h"
#include "host/navigation/NavSettings.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "host/world/WorldSetup.h"

namespace bt::navigation {
namespace {

// Thirty updates make one second, so Run(30 * 10) below is ten seconds of walking.
constexpr float DT = 1.0f / 30.0f;
const glm::vec3 START(-12, 0, 0);
const glm::vec3 GOAL(12, 0, 0);

// Height is ignored, and the comparison is strict: a point exactly on a wall, at x = 4, counts as
// outside.
bool InsideBuilding(glm::vec3 p) {
    return std::abs(p.x) < 4.0f && std::abs(p.z) < 4.0f;
}

// A 40 m square of ground with one 8 x 8 m building in the middle, between
// START and GOAL, so every path has to go around it.
class NavFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mesh::TriangleSoup soup;
        soup.AddQuadXZ({0, 0, 0}, 20, 20);
        // The arguments are centre and half extents: 4 gives the 8 m sides, and a centre at y = 3
        // with half height 3 stands the box on the ground and makes it 6 m high.
        soup.AddBox({0, 3, 0}, {4, 3, 4});
        NavAgentSettings agent;
        agent.Radius = 0.5f;
        auto result = NavMeshBuilder::Build(soup.Vertices, soup.Indices, agent);
        ASSERT_TRUE(result.Mesh) << result.Error;
        s_mesh = std::move(result.Mesh);
    }
    // Releases the mesh when the suite ends rather than at program exit. By then each test's
    // crowd, which was built on this mesh, is gone.
    static void TearDownTestSuite() { s_mesh.reset(); }

    // A new crowd for each test means that no agent or id carries over. One test also calls this
    // by hand to start again with an empty crowd.
    void SetUp() override { m_crowd = std::make_unique<NavCrowd>(*s_mesh, 64); }

    NavAgentId AddAgent(glm::vec3 at, float stoppingDistance = 0.0f) {
        NavAgentParams p;
        p.Speed = 4.0f;
        // At 20 m/s² the 4 m/s are reached in 0.2 s, so the start-up hardly counts in the times
        // below.
        p.Acceleration = 20.0f;
        p.StoppingDistance = stoppingDistance;
        return m_crowd->AddAgent(at, p);
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            m_crowd->Update(DT);
        }
    }

    static std::unique_ptr<NavMesh> s_mesh;
    std::unique_ptr<NavCrowd> m_crowd;
};

std::unique_ptr<NavMesh> NavFixture::s_mesh;

TEST_F(NavFixture, AnIdKeptAfterItsAgentWasRemovedNeverReachesTheNextAgentInTheSlot) {
    const NavAgentId old = AddAgent(START);
    ASSERT_NE(old, INVALID_AGENT);
    m_crowd->RemoveAgent(old);
    const NavAgentId fresh = AddAgent(START);
    ASSERT_NE(fresh, INVALID_AGENT);
    // Both agents stood in the same slot, so the ids have to differ in something besides the slot.
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(m_crowd->Contains(old));
    EXPECT_TRUE(m_crowd->Contains(fresh));
    // Calls through the stale id change nothing of the new agent.
    EXPECT_FALSE(m_crowd->SetDestination(old, GOAL));
    m_crowd->SetStopped(old, true);
    m_crowd->SetSpeed(old, 0.5f);
    // Reading through a stale id gives 0, neither the 0.5 just passed in nor the new agent's 4.
    EXPECT_EQ(m_crowd->GetSpeed(old), 0.0f);
    // Removing twice must not free the slot under its new owner; the count of 1 at the end
    // confirms it.
    m_crowd->RemoveAgent(old);
    EXPECT_TRUE(m_crowd->Contains(fresh));
    EXPECT_FALSE(m_crowd->IsStopped(fresh));
    EXPECT_EQ(m_crowd->GetSpeed(fresh), 4.0f);
    // Shows that the destination refused above left no request with the new agent.
    EXPECT_FALSE(m_crowd->PathPending(fresh));
    EXPECT_EQ(m_crowd->AgentCount(), 1);
}

// A speed set between updates (the game sets it every frame from the walk's
// animation) is the speed the agent then walks at on the open stretch.
TEST_F(NavFixture, TheSpeedSetBetweenUpdatesIsTheSpeedWalked) {
    for (const float speed : {1.0f, 2.5f, 6.0f}) {
        SCOPED_TRACE(speed);
        // Replaces the crowd, so the agent of the previous speed is not in the way.
        SetUp();
        const NavAgentId agent = AddAgent({-12, 0, 8});
        ASSERT_TRUE(m_crowd->SetDestination(agent, {12, 0, 8}));
        // The agent is already under way at 4 m/s when the speed changes, so the new value has to
        // act on a walk in progress.
        Run(10);
        m_crowd->SetSpeed(agent, speed);
        EXPECT_EQ(m_crowd->GetSpeed(agent), speed);
        // One second is ample to settle: from 4 down to 1 m/s takes 0.15 s. Even at 6 m/s the
        // agent has covered less than 8 of its 24 m, so it is not yet slowing for the goal.
        Run(30);
        EXPECT_NEAR(glm::length(m_crowd->Velocity(agent)), speed, 0.02f * speed);
    }
}

// Two agents walking side by side within each other's reach steer apart:
// each one's wanted velocity leans away from the other.
TEST_F(NavFixture, NeighboursWalkingSideBySideSteerApart) {
    // The two start 0.6 m apart, and their goals lie straight ahead on parallel lines. Any
    // sideways part in the wanted velocity therefore comes from the neighbour, not from the path.
    const NavAgentId left = AddAgent({-12, 0, 8.3f});
    const NavAgentId right = AddAgent({-12, 0, 7.7f});
    ASSERT_TRUE(m_crowd->SetDestination(left, {12, 0, 8.3f}));
    ASSERT_TRUE(m_crowd->SetDestination(right, {12, 0, 7.7f}));
    // A tenth of a second: long enough to have paths and neighbours, short enough that they are
    // still close.
    Run(3);
    const glm::vec3 l = m_crowd->DesiredVelocity(left), r = m_crowd->DesiredVelocity(right);
    EXPECT_GT(l.x, 0.0f);
    EXPECT_GT(r.x, 0.0f);
    EXPECT_GT(l.z, 0.05f) << "the left one leans away from the right";
    EXPECT_LT(r.z, -0.05f) << "the right one leans away from the left";
}

TEST_F(NavFixture, PathGoesAroundTheBuilding) {
    std::vector<glm::vec3> corners;
    // Starts as true, so the check below fails unless FindPath writes the flag.
    bool partial = true;
    ASSERT_TRUE(s_mesh->FindPath(START, GOAL, corners, &partial));
    EXPECT_FALSE(partial);
    // Start, goal and at least one turn between them; two corners would be the straight line
    // through the building.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(glm::distance(corners.front(), START), 0.0f, 0.3f);
    EXPECT_NEAR(glm::distance(corners.back(), GOAL), 0.0f, 0.3f);
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
        // Each leg's midpoint stays off the building's footprint.
        EXPECT_FALSE(InsideBuilding((corners[i - 1] + corners[i]) * 0.5f));
    }
    // The straight line is 24 m. The shortest way past two corners of the building is about 8.9 +
    // 8 + 8.9 = 25.9 m, so 24.5 proves a detour and leaves room for the tolerance at the ends.
    EXPECT_GT(length, 24.5f);
    // The blocked straight line is reported by the surface ray.
    EXPECT_TRUE(s_mesh->Raycast(START, GOAL).has_value());
    // Walking along x = -12 stays clear of the building and inside the ground, so the ray reports
    // no hit.
    EXPECT_FALSE(s_mesh->Raycast(START, {-12, 0, 10}).has_value());
}

TEST_F(NavFixture, SamplePositionSnapsToWalkableSurface) {
    const auto onGround = s_mesh->SamplePosition({10, 0.5f, 10}, 1.0f);
    ASSERT_TRUE(onGround);
    EXPECT_NEAR(onGround->y, 0.0f, 0.3f);
    // Inside the building the nearest walkable point lies outside its walls.
    const auto fromInside = s_mesh->SamplePosition({3.5f, 0, 0}, 3.0f);
    ASSERT_TRUE(fromInside);
    EXPECT_GE(std::abs(fromInside->x), 4.0f) << fromInside->x << "," << fromInside->y << "," << fromInside->z;
    // The ground ends at 20, so a search of 2 m around (60, 60) finds nothing and returns an empty
    // result.
    EXPECT_FALSE(s_mesh->SamplePosition({60, 0, 60}, 2.0f));
}

TEST_F(NavFixture, AgentWalksAroundTheBuildingToItsDestination) {
    const NavAgentId agent = AddAgent(START);
    ASSERT_NE(agent, INVALID_AGENT);
    ASSERT_TRUE(m_crowd->SetDestination(agent, GOAL));
    // Read straight after the request: pending, with a sensible estimate.
    EXPECT_TRUE(m_crowd->PathPending(agent));
    // No path exists before the first update, so the estimate is close to the straight 24 m,
    // although the real way round is longer.
    EXPECT_NEAR(m_crowd->RemainingDistance(agent), 24.0f, 0.5f);
    float last = 1e9f;
    bool reached = false;
    // Twenty seconds is a generous limit, as some 26 m at 4 m/s take about 6.5 s. The loop ends
    // early on arrival.
    for (int frame = 0; frame < 30 * 20 && !reached; ++frame) {
        m_crowd->Update(DT);
        const glm::vec3 p = m_crowd->Position(agent);
        ASSERT_FALSE(InsideBuilding(p)) << "frame " << frame << " at " << p.x << "," << p.z;
        // Sampled each half second, first at frame 14. By then the path must have been found, and
        // about 2 m of walking between samples makes the required decrease clear.
        if (frame % 15 == 14) {
            EXPECT_FALSE(m_crowd->PathPending(agent));
            const float remaining = m_crowd->RemainingDistance(agent);
            EXPECT_LT(remaining, last) << "frame " << frame;
            last = remaining;
        }
        reached = glm::distance(p, GOAL) < 0.3f;
    }
    EXPECT_TRUE(reached);
    EXPECT_LT(m_crowd->RemainingDistance(agent), 0.3f);
}

TEST_F(NavFixture, StoppingDistanceHaltsShortOfTheDestination) {
    const NavAgentId agent = AddAgent({-12, 0, 8}, 2.0f);
    const glm::vec3 goal(8, 0, 8);
    ASSERT_TRUE(m_crowd->SetDestination(agent, goal));
    Run(30 * 10);
    const float left = glm::distance(m_crowd->Position(agent), goal);
    // The lower bound matters as much as the upper one: an agent that ignored its stopping
    // distance would end near 0, and one that braked late would end below 1.2.
    EXPECT_LE(left, 2.05f);
    EXPECT_GT(left, 1.2f);
    EXPECT_LE(m_crowd->RemainingDistance(agent), m_crowd->GetStoppingDistance(agent) + 0.05f);
    EXPECT_FALSE(m_crowd->PathPending(agent));
    EXPECT_LT(glm::length(m_crowd->Velocity(agent)), 0.05f);
    // Re-aiming at the same point does not start it walking again.
    m_crowd->SetDestination(agent, goal);
    Run(30);
    // Compared with where it stood before, not with the stopping distance, so even a small creep
    // towards the goal shows.
    EXPECT_NEAR(glm::distance(m_crowd->Position(agent), goal), left, 0.05f);
}

TEST_F(NavFixture, StopHoldsPositionAndResumeFinishesThePath) {
    const NavAgentId agent = AddAgent(START);
    m_crowd->SetDestination(agent, GOAL);
    Run(30);
    const glm::vec3 held = m_crowd->Position(agent);
    // Makes sure the agent was really walking; otherwise holding its position would prove nothing.
    ASSERT_GT(glm::distance(held, START), 1.0f);
    m_crowd->SetStopped(agent, true);
    EXPECT_TRUE(m_crowd->IsStopped(agent));
    Run(60);
    EXPECT_LT(glm::distance(m_crowd->Position(agent), held), 0.01f);
    EXPECT_LT(glm::length(m_crowd->Velocity(agent)), 1e-4f);
    // Stopping keeps the path, which is why the agent can go on below without a new
    // SetDestination.
    EXPECT_TRUE(m_crowd->HasPath(agent));
    m_crowd->SetStopped(agent, false);
    Run(30 * 15);
    EXPECT_LT(glm::distance(m_crowd->Position(agent), GOAL), 0.3f);
}

TEST_F(NavFixture, WarpMovesAtOnceAndClearsThePath) {
    const NavAgentId agent = AddAgent(START);
    m_crowd->SetDestination(agent, GOAL);
    Run(10);
    ASSERT_TRUE(m_crowd->Warp(agent, {10, 0, -10}));
    EXPECT_NEAR(glm::distance(m_crowd->Position(agent), glm::vec3(10, 0, -10)), 0.0f, 0.3f);
    EXPECT_FALSE(m_crowd->HasPath(agent));
    EXPECT_FALSE(m_crowd->PathPending(agent));
    EXPECT_LT(glm::length(m_crowd->Velocity(agent)), 1e-4f);
    // A second of updates after the warp would show an old goal still pulling the agent back.
    Run(30);
    EXPECT_NEAR(glm::distance(m_crowd->Position(agent), glm::vec3(10, 0, -10)), 0.0f, 0.3f);
    // The point lies beyond the 20 m edge of the ground, so the warp is refused.
    EXPECT_FALSE(m_crowd->Warp(agent, {100, 0, 100}));
}

TEST_F(NavFixture, AgentSlotsAreReusedAndOffMeshPlacementFails) {
    // A failed placement must not take a place either: the count below is 2 after two good ones.
    EXPECT_EQ(AddAgent({100, 0, 100}), INVALID_AGENT);
    const NavAgentId a = AddAgent(START);
    const NavAgentId b = AddAgent(GOAL);
    ASSERT_NE(a, INVALID_AGENT);
    ASSERT_NE(b, INVALID_AGENT);
    EXPECT_EQ(m_crowd->AgentCount(), 2);
    m_crowd->RemoveAgent(a);
    EXPECT_FALSE(m_crowd->Contains(a));
    EXPECT_FALSE(m_crowd->SetDestination(a, GOAL));
    EXPECT_EQ(m_crowd->AgentCount(), 1);
    const NavAgentId c = AddAgent({0, 0, 10});
    EXPECT_NE(c, a);  // the slot is taken again, under a new generation
    EXPECT_EQ(m_crowd->AgentCount(), 2);
}

TEST_F(NavFixture, AHordeSentToOnePointGetsThereWithoutPilingUp) {
    // 48 agents on a ring round the building, all sent to one point on its far side.
    std::vector<NavAgentId> horde;
    // A ring of radius 15 clears the building and stays on the ground, with neighbours about 2 m
    // apart at the start.
    for (int i = 0; i < 48; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 48.0f;
        const NavAgentId id = AddAgent({std::cos(angle) * 15.0f, 0, std::sin(angle) * 15.0f});
        ASSERT_NE(id, INVALID_AGENT);
        ASSERT_TRUE(m_crowd->SetDestination(id, GOAL));
        horde.push_back(id);
    }
    // After one second none of the 48 requests may still be waiting, so a crowd that spreads its
    // path searches over updates must get through them in 30.
    Run(30);
    for (NavAgentId id : horde) EXPECT_FALSE(m_crowd->PathPending(id)) << id;
    Run(30 * 14);
    float nearest = 1e9f;
    for (size_t i = 0; i < horde.size(); ++i) {
        const glm::vec3 p = m_crowd->Position(horde[i]);
        EXPECT_FALSE(InsideBuilding(p)) << i;
        // Packed round the goal: the farthest is a few rings of bodies out.
        EXPECT_LT(glm::distance(p, GOAL), 6.0f) << i;
        // Starting at i + 1 visits each pair once and never compares an agent with itself. Height
        // is left out, so agents stacked on one spot would count as touching.
        for (size_t j = i + 1; j < horde.size(); ++j) {
            const glm::vec3 d = p - m_crowd->Position(horde[j]);
            nearest = std::min(nearest, std::sqrt(d.x * d.x + d.z * d.z));
        }
    }
    // Bodies of radius 0.5 keep most of their width apart.
    EXPECT_GT(nearest, 0.6f);
}

TEST_F(NavFixture, ReaimingWhileThePathIsPendingWalksToTheNewestPoint) {
    const NavAgentId agent = AddAgent(START);
    ASSERT_TRUE(m_crowd->SetDestination(agent, GOAL));
    const glm::vec3 other(0, 0, 12);
    // Sent before any update has run, so the first request is still pending and has to give way to
    // this one.
    ASSERT_TRUE(m_crowd->SetDestination(agent, other));
    EXPECT_TRUE(m_crowd->PathPending(agent));
    Run(30 * 10);
    EXPECT_LT(glm::distance(m_crowd->Position(agent), other), 0.3f);
    EXPECT_NEAR(glm::distance(m_crowd->Destination(agent), other), 0.0f, 0.3f);
}

TEST(NavMeshBuilderInput, RejectsBrokenInput) {
    NavAgentSettings agent;
    const std::vector<glm::vec3> verts = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three vertices allow indices 0 to 2, so 7 points past the end.
    const std::vector<std::uint32_t> badIndex = {0, 1, 7};
    // Two indices do not make a whole triangle.
    const std::vector<std::uint32_t> ragged = {0, 1};
    EXPECT_FALSE(NavMeshBuilder::Build(verts, badIndex, agent).Mesh);
    EXPECT_FALSE(NavMeshBuilder::Build(verts, ragged, agent).Error.empty());
    EXPECT_FALSE(NavMeshBuilder::Build({}, {}, agent).Mesh);
    // A wall with no floor has nothing to walk on.
    mesh::TriangleSoup wall;
    // Half extents again: a slab 0.2 m thick, 10 m high and 10 m long. Its sides are vertical, far
    // above the slope limit set below, and its level top is a strip just 0.2 m wide.
    wall.AddBox({0, 5, 0}, {0.1f, 5, 5});
    agent.MaxSlopeDegrees = 10;
    const auto result = NavMeshBuilder::Build(wall.Vertices, wall.Indices, agent);
    EXPECT_FALSE(result.Mesh);
    EXPECT_FALSE(result.Error.empty());
}

TEST(NavSettingsFile, RepositoryFileLoads) {
    std::string error;
    const auto settings =
        NavSettings::LoadFile(std::string(BT_SOURCE_DIR) + "/data/navigation/agents.json", &error);
    ASSERT_TRUE(settings) << error;
    const NavAgentSettings* humanoid = settings->FindAgent("Humanoid");
    ASSERT_NE(humanoid, nullptr);
    EXPECT_GT(humanoid->Radius, 0.0f);
    EXPECT_GT(settings->Build.CellSize, 0.0f);
    EXPECT_EQ(settings->FindAgent("Nobody"), nullptr);
}

TEST(NavSettingsFile, RejectsBadSettings) {
    // Among the faults are keys the format does not know, at the top and inside an agent, so a
    // misspelt setting is reported rather than ignored. Others are a missing name, a name used
    // twice and a value of the wrong type.
    const char* cases[] = {
        R"({"agents": []})",
        R"({"agents": [{"radius": 0.5}]})",
        R"({"agents": [{"name": "A", "radius": -1}]})",
        R"({"agents": [{"name": "A", "speed": 3}]})",
        R"({"agents": [{"name": "A"}, {"name": "A"}]})",
        R"({"build": {"cellSize": 0}, "agents": [{"name": "A"}]})",
        R"({"build": {"cellSize": "small"}, "agents": [{"name": "A"}]})",
        R"({"agents": [{"name": "A"}], "extra": 1})",
        R"(not json)",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(NavSettings::FromJson(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // The accepted counterpart to the cases above, which also shows that a comment line before the
    // JSON is allowed.
    const auto ok = NavSettings::FromJson(R"(// comment
        {"build": {"cellSize": 0.3}, "agents": [{"name": "A", "radius": 0.4, "maxSlope": 30}]})",
                                          &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_FLOAT_EQ(ok->Build.CellSize, 0.3f);
    EXPECT_FLOAT_EQ(ok->Agents[0].MaxSlopeDegrees, 30.0f);
}

}  // namespace
}  // namespace bt::navigation

// ---- NavMeshAgent on a level --------------------------------------------------

namespace bt {
namespace {

// Turns the forward axis +Z and measures it in the ground plane: 0 faces +Z and 90 faces +X. The
// result jumps between 180 and -180, so differences of two yaws need unwrapping.
float YawDegrees(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

// A headless engine with the world systems over a flat 60 m ground that
// bakes its navigation mesh on the first frame.
class NavMeshAgentOnALevel : public ::testing::Test {
protected:
    static EngineOptions Options(const test::TempDir& dir) {
        EngineOptions o;
        o.headless = true;
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        o.assetDir = std::filesystem::path(BT_SOURCE_DIR) / "data";
        return o;
    }
    void SetUp() override {
        // An empty string means success; otherwise the text is the error and appears in the
        // failure.
        ASSERT_EQ(CreateWorldSystems(engine, world), "");
        SceneObject* ground = scene.CreateObject("Ground");
        // Switched off while it is put together, so that the collider has its final size and the
        // baker is in place when the object becomes active.
        ground->SetActive(false);
        auto* c = ground->AddComponent<Collider>();
        c->size = glm::vec3(60, 1, 60);
        // A box 1 m thick, lowered by half of that, spans y from -1 to 0 and puts the walking
        // surface at y = 0.
        c->center = glm::vec3(0, -0.5f, 0);
        c->isStatic = true;
        ground->AddComponent<NavMeshBaker>();
        ground->SetActive(true);
    }

    test::TempDir dir;
    // Members are built in this order and destroyed in reverse: the options need the temporary
    // folder to exist, and the world systems go before the engine they were created on.
    Engine engine{Options(dir)};
    WorldSystems world;
    Scene& scene = engine.GetScene();
};

// An agent sent behind itself turns toward its way at no more than its turn
// rate each frame, and ends facing the way it walks.
TEST_F(NavMeshAgentOnALevel, TurnsAtItsRateAndFacesTheWayItWalks) {
    SceneObject* walker = scene.CreateObject("Walker");
    walker->SetActive(false);
    auto* agent = walker->AddComponent<NavMeshAgent>();
    agent->speed = 2.0f;
    agent->angularSpeed = 120.0f;
    walker->SetActive(true);
    engine.RunFrame();  // the navmesh is built
    engine.RunFrame();
    ASSERT_TRUE(agent->IsOnNavMesh());
    ASSERT_NEAR(YawDegrees(walker->GetTransform().Rotation()), 0.0f, 1e-3f);
    // The yaw to this point is about 178.6 degrees. The small step to the side makes one turning
    // direction clearly shorter; straight behind, both would be equal.
    agent->SetDestination(glm::vec3(0.5f, 0, -20));  // behind it, a little to the right

    float last = YawDegrees(walker->GetTransform().Rotation());
    float largest = 0.0f;
    for (int f = 0; f < 240; ++f) {
        engine.RunFrame();
        const float yaw = YawDegrees(walker->GetTransform().Rotation());
        float step = std::abs(yaw - last);
        // Unwraps the jump at the back: from 179 to -179 the plain difference is 358, while the
        // real turn is 2.
        if (step > 180.0f) step = 360.0f - step;
        largest = std::max(largest, step);
        ASSERT_LE(step, 120.0f * engine.Time().DeltaTime() + 0.01f) << "frame " << f;
        last = yaw;
    }
    // The limit in the loop would also pass an agent that turns too slowly, so at least one frame
    // has to come within a tenth of the full rate.
    EXPECT_GT(largest, 120.0f * engine.Time().DeltaTime() * 0.9f) << "it turned at its full rate";
    const glm::vec3 v = agent->Velocity();
    // Also guards the normalisation below, which needs a velocity that is not zero.
    ASSERT_GT(glm::length(v), 1.0f);
    const glm::vec3 facing = walker->GetTransform().Rotation() * glm::vec3(0, 0, 1);
    // A cosine of 0.999 allows about 2.6 degrees between facing and walking direction.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(v.x, 0, v.z)), facing), 0.999f);
}

// Only the agents in the crowd follow it: one disabled stays where it was
// left, and the others keep following while agents leave and join again.
TEST_F(NavMeshAgentOnALevel, OnlyAgentsInTheCrowdFollowIt) {
    std::vector<SceneObject*> walkers;
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 4; ++i) {
        SceneObject* w = scene.CreateObject("Walker");
        w->SetActive(false);
        // The four start at z = -6, -2, 2 and 6, and each goal lies 20 m straight along X, so
        // their ways run parallel, 4 m apart.
        w->GetTransform().SetPosition(glm::vec3(-10.0f, 0.0f, -6.0f + 4.0f * static_cast<float>(i)));
        agents.push_back(w->AddComponent<NavMeshAgent>());
        agents.back()->speed = 2.0f;
        w->SetActive(true);
        walkers.push_back(w);
    }
    engine.RunFrame();  // the navmesh is built
    NavigationSystem* nav = NavigationSystem::Current();
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(nav->JoinedCount(), 4);
    for (NavMeshAgent* a : agents) a->SetDestination(a->GetTransform().Position() + glm::vec3(20, 0, 0));
    // The first leaves (the last of the list takes its place), then the
    // third; the first joins again.
    const struct {
        int toggled;
        bool active;
        // The number expected in the crowd right after the switch, before another frame has run.
        int joined;
    } steps[] = {{0, false, 3}, {2, false, 2}, {0, true, 3}};
    for (const auto& step : steps) {
        walkers[static_cast<size_t>(step.toggled)]->SetActive(step.active);
        ASSERT_EQ(nav->JoinedCount(), step.joined);
        // The walker that joins again is sent to its first goal once more, so that it has
        // somewhere to go in the frames that follow.
        if (step.active) agents[static_cast<size_t>(step.toggled)]->SetDestination(glm::vec3(10, 0, -6));
        std::vector<glm::vec3> before;
        // Taken after the switch, so the distances below cover just this step's 20 frames.
        for (SceneObject* w : walkers) before.push_back(w->GetTransform().Position());
        for (int f = 0; f < 20; ++f) engine.RunFrame();
        for (size_t i = 0; i < walkers.size(); ++i) {
            const float moved = glm::distance(walkers[i]->GetTransform().Position(), before[i]);
            if (walkers[i]->ActiveInHierarchy()) {
                EXPECT_GT(moved, 0.3f) << "walker " << i << " in the crowd follows it";
            } else {
                // Exactly zero, because nothing may write the transform of a walker that has left,
                // not even with a rounding error.
                EXPECT_EQ(moved, 0.0f) << "walker " << i << " out of the crowd stays put";
            }
        }
    }
}

}  // namespace
}  // namespace bt
