// The crowd at scale: its neighbour grid against a brute-force search, and
// corner pulling at an interval against pulling on every update.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "host/mesh/TriangleSoup.h"
#include "host/navigation/NavCrowd.h"
#include "host/navigation/NavMesh.h"
#include "host/navigation/NavMeshBuilder.h"

namespace bt::navigation {
namespace {

constexpr float DT = 1.0f / 60.0f;

// 40 m of ground with a block of 3 x 3 buildings, 5 m wide, on streets 3 m wide.
std::unique_ptr<NavMesh> BuildMesh() {
    mesh::TriangleSoup soup;
    soup.AddQuadXZ({0, 0, 0}, 20, 20);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) soup.AddBox({8.0f * i, 3, 8.0f * j}, {2.5f, 3, 2.5f});
    }
    NavAgentSettings agent;
    agent.Radius = 0.35f;
    auto result = NavMeshBuilder::Build(soup.Vertices, soup.Indices, agent);
    EXPECT_TRUE(result.Mesh) << result.Error;
    return std::move(result.Mesh);
}

class CrowdScale : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_mesh = BuildMesh(); }
    static void TearDownTestSuite() { s_mesh.reset(); }
    static std::unique_ptr<NavMesh> s_mesh;
};
std::unique_ptr<NavMesh> CrowdScale::s_mesh;

struct Layout {
    const char* name;
    AvoidanceQuality avoidance;
    std::vector<glm::vec3> points;
    // Agents removed after placing (by place in `points`), then this many
    // more placed again at the first points, so slots are reused.
    std::vector<int> removed;
    int readded = 0;
};

std::vector<glm::vec3> Lattice(glm::vec3 corner, int columns, int rows, float step) {
    std::vector<glm::vec3> out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) out.push_back(corner + glm::vec3(c * step, 0.0f, r * step));
    }
    return out;
}

std::vector<Layout> Layouts() {
    std::vector<Layout> out;
    // Scattered with a fixed pattern over the open ground beside the block.
    std::vector<glm::vec3> scattered;
    for (int i = 0; i < 300; ++i) {
        const float x = -19.0f + std::fmod(static_cast<float>(i) * 7.31f, 8.0f);
        const float z = -18.0f + std::fmod(static_cast<float>(i) * 3.77f, 36.0f);
        scattered.emplace_back(x, 0.0f, z);
    }
    out.push_back({"scattered", AvoidanceQuality::NONE, scattered, {}, 0});
    out.push_back({"scattered, avoiding (wider range)", AvoidanceQuality::MEDIUM, scattered, {}, 0});
    // Steps of half and a quarter of a cell put rows of agents on cell borders.
    out.push_back({"lattice on cell borders", AvoidanceQuality::NONE, Lattice({-19.0f, 0, -19.0f}, 20, 20, 0.35f), {}, 0});
    out.push_back({"tight lattice", AvoidanceQuality::NONE, Lattice({11.0f, 0, 11.0f}, 16, 16, 0.175f), {}, 0});
    // A pile: every agent within a few centimetres, some on the very same point.
    std::vector<glm::vec3> pile;
    for (int i = 0; i < 40; ++i) pile.emplace_back(-12.0f + 0.01f * static_cast<float>(i % 7), 0.0f, 12.0f + 0.01f * static_cast<float>(i % 5));
    out.push_back({"all in one cell", AvoidanceQuality::NONE, pile, {}, 0});
    std::vector<int> everyThird;
    for (int i = 0; i < 400; i += 3) everyThird.push_back(i);
    out.push_back({"removed and re-added", AvoidanceQuality::NONE, Lattice({-19.0f, 0, -19.0f}, 20, 20, 0.35f), everyThird, 60});
    return out;
}

// Squared ground distances of the nearest MAX_NEIGHBOURS within range, by brute force.
std::vector<float> BruteForce(const std::vector<glm::vec3>& at, size_t self, float range, float height) {
    std::vector<float> d2;
    for (size_t j = 0; j < at.size(); ++j) {
        if (j == self || std::abs(at[j].y - at[self].y) >= height) continue;
        const float dx = at[self].x - at[j].x, dz = at[self].z - at[j].z;
        const float d = dx * dx + dz * dz;
        if (d <= range * range) d2.push_back(d);
    }
    std::sort(d2.begin(), d2.end());
    if (d2.size() > static_cast<size_t>(NavCrowd::MAX_NEIGHBOURS)) d2.resize(NavCrowd::MAX_NEIGHBOURS);
    return d2;
}

TEST_F(CrowdScale, TheGridFindsTheNeighboursABruteForceSearchFinds) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        NavCrowd crowd(*s_mesh, 512);
        NavAgentParams params;
        params.Radius = 0.35f;
        params.Avoidance = layout.avoidance;
        const float range = params.Radius * (layout.avoidance == AvoidanceQuality::NONE ? 2.5f : 6.0f);
        std::vector<NavAgentId> ids;
        for (const glm::vec3& p : layout.points) ids.push_back(crowd.AddAgent(p, params));
        for (int i : layout.removed) {
            crowd.RemoveAgent(ids[static_cast<size_t>(i)]);
            ids[static_cast<size_t>(i)] = INVALID_AGENT;
        }
        for (int i = 0; i < layout.readded; ++i) ids.push_back(crowd.AddAgent(layout.points[static_cast<size_t>(i)], params));
        std::erase(ids, INVALID_AGENT);
        ASSERT_EQ(crowd.AgentCount(), static_cast<int>(ids.size()));
        // The search reads the positions as they are when the update starts.
        std::vector<glm::vec3> at;
        for (NavAgentId id : ids) at.push_back(crowd.Position(id));
        crowd.Update(DT);

        int withNeighbours = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            NavAgentId found[NavCrowd::MAX_NEIGHBOURS + 1];
            const int n = crowd.Neighbours(ids[i], found);
            const std::vector<float> want = BruteForce(at, i, range, params.Height);
            ASSERT_EQ(n, static_cast<int>(want.size())) << "agent " << i;
            withNeighbours += n > 0 ? 1 : 0;
            for (int k = 0; k < n; ++k) {
                const auto j = static_cast<size_t>(std::find(ids.begin(), ids.end(), found[k]) - ids.begin());
                ASSERT_LT(j, ids.size()) << "agent " << i << " has a neighbour not in the crowd";
                EXPECT_NE(j, i);
                const float dx = at[i].x - at[j].x, dz = at[i].z - at[j].z;
                // The same distances, nearest first (agents at equal distance may swap).
                EXPECT_NEAR(dx * dx + dz * dz, want[static_cast<size_t>(k)], 1e-4f) << "agent " << i << " rank " << k;
            }
        }
        EXPECT_GT(withNeighbours, 0);
    }
}

// Between updates the neighbours found by the last one stay with their
// agents while others leave (the last of the dense list moves into the
// leaver's place), join or are warped away.
TEST_F(CrowdScale, NeighboursOfTheLastUpdateStayWithTheirAgentsUntilTheNext) {
    struct Case {
        const char* name;
        std::vector<int> removed;  // by place of adding, after the update
        bool addOne;               // one more agent joins after the removals
        int warped;                // agent warped away (-1: none)
    };
    const Case cases[] = {
        {"the last leaves", {399}, false, -1},
        {"every fifth leaves", [] {
             std::vector<int> v;
             for (int i = 0; i < 400; i += 5) v.push_back(i);
             return v;
         }(), false, -1},
        {"the first ten leave, then one joins", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, -1},
        {"one is warped, one leaves", {17}, false, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavCrowd crowd(*s_mesh, 512);
        NavAgentParams params;
        params.Radius = 0.35f;
        params.Avoidance = AvoidanceQuality::NONE;
        std::vector<NavAgentId> ids;
        for (const glm::vec3& p : Lattice({-19.0f, 0, -19.0f}, 20, 20, 0.35f)) ids.push_back(crowd.AddAgent(p, params));
        crowd.Update(DT);
        std::vector<std::vector<NavAgentId>> before(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            NavAgentId found[NavCrowd::MAX_NEIGHBOURS];
            before[i].assign(found, found + crowd.Neighbours(ids[i], found));
            ASSERT_FALSE(before[i].empty()) << "agent " << i;
        }
        if (c.warped >= 0) {
            ASSERT_TRUE(crowd.Warp(ids[static_cast<size_t>(c.warped)], {-5.0f, 0.0f, 15.0f}));
        }
        std::vector<bool> gone(ids.size(), false);
        for (int r : c.removed) {
            crowd.RemoveAgent(ids[static_cast<size_t>(r)]);
            gone[static_cast<size_t>(r)] = true;
        }
        // Joining after the removals, it takes a place in the dense list
        // that an agent of the update held.
        NavAgentId joined = INVALID_AGENT;
        if (c.addOne) joined = crowd.AddAgent({-5.0f, 0.0f, -15.0f}, params);
        const auto staying = [&](const std::vector<NavAgentId>& list) {
            std::vector<NavAgentId> out;
            for (NavAgentId id : list) {
                const auto j = static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
                if (j < ids.size() && !gone[j]) out.push_back(id);
            }
            return out;
        };
        for (size_t i = 0; i < ids.size(); ++i) {
            NavAgentId found[NavCrowd::MAX_NEIGHBOURS];
            const int n = crowd.Neighbours(ids[i], found);
            if (gone[i] || static_cast<int>(i) == c.warped) {
                EXPECT_EQ(n, 0) << "agent " << i << (gone[i] ? " left" : " was warped");
                continue;
            }
            EXPECT_EQ(staying(std::vector<NavAgentId>(found, found + n)), staying(before[i])) << "agent " << i;
        }
        if (joined != INVALID_AGENT) {
            NavAgentId found[NavCrowd::MAX_NEIGHBOURS];
            EXPECT_EQ(crowd.Neighbours(joined, found), 0) << "the agent that joined after the update";
        }
    }
}

// Avoiding agents sample their velocities against their neighbours as the
// update found them, whatever their order in the crowd's dense list (changed
// by every agent that leaves: the last takes its place). Two crowds hold the
// same agents in the same slots, one after some have left and come back in
// other places of the list; through a chase every agent walks to the bit
// alike in both.
TEST_F(CrowdScale, AvoidingAgentsWalkAlikeInAnyOrderOfTheDenseList) {
    // Scattered at random on the open ground beside the block.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-19.5f, -11.5f), z(-19.0f, 19.0f);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 200; ++i) points.emplace_back(x(rng), 0.0f, z(rng));
    NavCrowd inOrder(*s_mesh, 256);
    NavCrowd shuffled(*s_mesh, 256);
    const auto params = [](size_t i) {
        NavAgentParams p;
        p.Radius = 0.35f;
        p.Avoidance = AvoidanceQuality::MEDIUM;
        p.Speed = 2.5f + 0.1f * static_cast<float>(i % 11);
        p.StoppingDistance = 0.3f;
        return p;
    };
    std::vector<NavAgentId> a, b;  // by place of adding: the same slots
    for (size_t i = 0; i < points.size(); ++i) {
        a.push_back(inOrder.AddAgent(points[i], params(i)));
        b.push_back(shuffled.AddAgent(points[i], params(i)));
    }
    // Every fourth leaves, and they come back in the slots they left (the
    // last freed first), now at the list's end in reverse order.
    std::vector<size_t> left;
    for (size_t i = 0; i < points.size(); i += 4) left.push_back(i);
    for (size_t i : left) shuffled.RemoveAgent(b[i]);
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        b[*it] = shuffled.AddAgent(points[*it], params(*it));
        ASSERT_EQ(b[*it] & 0xFFFF, a[*it] & 0xFFFF) << "agent " << *it << " came back to another slot";
    }
    for (int u = 0; u < 150; ++u) {
        const glm::vec3 target(-15.0f + 3.0f * std::sin(0.02f * static_cast<float>(u)), 0.0f,
                               8.0f * std::cos(0.03f * static_cast<float>(u)));
        if (u % 4 == 0) {
            for (size_t i = 0; i < a.size(); ++i) {
                inOrder.SetDestination(a[i], target);
                shuffled.SetDestination(b[i], target);
            }
        }
        inOrder.Update(DT);
        shuffled.Update(DT);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(inOrder.Position(a[i]) == shuffled.Position(b[i]) &&
                        inOrder.Velocity(a[i]) == shuffled.Velocity(b[i]))
                << "agent " << i << " update " << u;
        }
    }
    int walked = 0;
    for (size_t i = 0; i < a.size(); ++i) walked += glm::distance(inOrder.Position(a[i]), points[i]) > 1.0f ? 1 : 0;
    EXPECT_GT(walked, 150) << "the chase moved few agents";
}

// A chase: chasers round the building go for a target that walks a square
// round it, re-aiming every few updates as the enemies do. Returns per
// chaser the length walked and the update it first came within `reach`.
struct ChaseResult {
    std::vector<float> walked;
    std::vector<int> caught;
};

ChaseResult Chase(const NavMesh& mesh, int cornerRefresh) {
    NavCrowd crowd(mesh, 64);
    crowd.SetCornerRefreshUpdates(cornerRefresh);
    NavAgentParams params;
    params.Radius = 0.35f;
    params.Speed = 4.0f;
    params.Acceleration = 12.0f;
    params.Avoidance = AvoidanceQuality::NONE;
    std::vector<NavAgentId> chasers;
    std::vector<glm::vec3> last;
    for (int i = 0; i < 8; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
        chasers.push_back(crowd.AddAgent({std::cos(angle) * 16.0f, 0, std::sin(angle) * 16.0f}, params));
        last.push_back(crowd.Position(chasers.back()));
    }
    ChaseResult r{std::vector<float>(chasers.size(), 0.0f), std::vector<int>(chasers.size(), -1)};
    constexpr int UPDATES = 60 * 20;
    for (int u = 0; u < UPDATES; ++u) {
        // The target walks 1.5 m/s round the middle building along the
        // streets about it, an 8 m square.
        const float s = std::fmod(1.5f * static_cast<float>(u) * DT, 32.0f);
        const int side = static_cast<int>(s / 8.0f);
        const float t = s - 8.0f * static_cast<float>(side) - 4.0f;
        const glm::vec3 target = side == 0 ? glm::vec3(t, 0, -4) : side == 1 ? glm::vec3(4, 0, t)
                                 : side == 2 ? glm::vec3(-t, 0, 4) : glm::vec3(-4, 0, -t);
        if (u % 3 == 0) {
            for (NavAgentId id : chasers) crowd.SetDestination(id, target);
        }
        crowd.Update(DT);
        for (size_t i = 0; i < chasers.size(); ++i) {
            const glm::vec3 p = crowd.Position(chasers[i]);
            r.walked[i] += glm::distance(p, last[i]);
            last[i] = p;
            if (r.caught[i] < 0 && glm::distance(glm::vec2(p.x, p.z), glm::vec2(target.x, target.z)) < 1.5f) {
                r.caught[i] = u;
            }
        }
    }
    return r;
}

TEST_F(CrowdScale, CornersPulledAtAnIntervalWalkTheChaseAsPulledEveryUpdate) {
    // The bound the interval is kept under: each chaser walks within 0.25% of
    // the length it walks with corners pulled on every update (measured: at
    // most 0.1%; without the sliding end between pulls, up to 0.6%) and
    // catches up within one update of it (measured: the same update).
    const ChaseResult every = Chase(*s_mesh, 1);
    const ChaseResult interval = Chase(*s_mesh, NavCrowd::CORNER_REFRESH_UPDATES);
    for (size_t i = 0; i < every.walked.size(); ++i) {
        SCOPED_TRACE("chaser " + std::to_string(i));
        ASSERT_GE(every.caught[i], 0) << "never caught up";
        ASSERT_GE(interval.caught[i], 0) << "never caught up";
        EXPECT_GT(every.walked[i], 20.0f);
        EXPECT_NEAR(interval.walked[i] / every.walked[i], 1.0f, 0.0025f);
        EXPECT_LE(std::abs(interval.caught[i] - every.caught[i]), 1);
    }
}

}  // namespace
}  // namespace bt::navigation
