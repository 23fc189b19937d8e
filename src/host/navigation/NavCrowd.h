#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

class dtLocalBoundary;
class dtNavMeshQuery;
class dtObstacleAvoidanceQuery;
class dtPathCorridor;
struct dtObstacleAvoidanceParams;

namespace bt::navigation {

// The velocity sampling of avoidance quality LOW, MEDIUM, GOOD, HIGH (1 to 4;
// out-of-range values are clamped): more sampling rings and depth cost more.
const dtObstacleAvoidanceParams& AvoidancePreset(std::uint8_t quality);

class NavMesh;

enum class AvoidanceQuality : std::uint8_t { NONE, LOW, MEDIUM, GOOD, HIGH };

struct NavAgentParams {
    float Radius = 0.5f;            // m
    float Height = 2.0f;            // m
    float Speed = 3.5f;             // m/s, top speed
    float Acceleration = 8.0f;      // m/s^2
    float StoppingDistance = 0.0f;  // m, stop this far from the destination
    AvoidanceQuality Avoidance = AvoidanceQuality::MEDIUM;
    float SeparationWeight = 2.0f;  // how hard agents keep apart
};

// An agent's id: its slot in the low 16 bits and the slot's generation
// above, so an id kept after its agent was removed never reaches the agent
// that takes the slot next (every call on it then does nothing).
using NavAgentId = int;
constexpr NavAgentId INVALID_AGENT = -1;

// Agents walking a NavMesh: path corridors over the mesh, steering round
// corners, separation and push-apart between neighbours, and velocity
// sampling against neighbours and walls for agents with avoidance. All agent
// storage is made in the constructor; adding, removing and updating agents
// allocates nothing.
//
// Built for hordes: agents in use are one dense list; neighbours come from a
// uniform grid whose occupied cells alone are rebuilt each update, so an
// update costs in proportion to its agents, not to the crowd's capacity or the
// mesh's size; and path searches share a per-update budget of search steps.
//
// Path semantics: SetDestination only files a request; the path is searched
// in later Updates (PathPending is true until then). While the path is
// pending, RemainingDistance is the straight distance to the destination;
// once it is known, the distance along the path. An agent with a stopping
// distance halts once it is that close, keeping its destination.
class NavCrowd {
public:
    // At most MAX_AGENTS agents.
    explicit NavCrowd(const NavMesh& mesh, int maxAgents = 2048);
    static constexpr int MAX_AGENTS = 1 << 16;
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    [[nodiscard]] bool IsValid() const { return m_query != nullptr; }
    [[nodiscard]] int MaxAgents() const { return m_maxAgents; }
    [[nodiscard]] int AgentCount() const { return m_agentCount; }

    // Places an agent at the mesh point nearest to `position`. Returns
    // INVALID_AGENT when the crowd is full or no mesh is near.
    NavAgentId AddAgent(glm::vec3 position, const NavAgentParams& params);
    void RemoveAgent(NavAgentId agent);
    [[nodiscard]] bool Contains(NavAgentId agent) const;

    // Returns false (and keeps the old destination) when no mesh is near `target`.
    bool SetDestination(NavAgentId agent, glm::vec3 target);
    void ResetPath(NavAgentId agent);
    // Moves the agent to the mesh point nearest to `position` at once and clears its path.
    bool Warp(NavAgentId agent, glm::vec3 position);

    // A stopped agent keeps its path and destination but does not move.
    void SetStopped(NavAgentId agent, bool stopped);
    [[nodiscard]] bool IsStopped(NavAgentId agent) const;

    void SetSpeed(NavAgentId agent, float speed);
    [[nodiscard]] float GetSpeed(NavAgentId agent) const;
    void SetAcceleration(NavAgentId agent, float acceleration);
    void SetStoppingDistance(NavAgentId agent, float distance);
    [[nodiscard]] float GetStoppingDistance(NavAgentId agent) const;

    [[nodiscard]] bool PathPending(NavAgentId agent) const;
    // True while the agent has a usable path (possibly to the nearest reachable point).
    [[nodiscard]] bool HasPath(NavAgentId agent) const;
    [[nodiscard]] float RemainingDistance(NavAgentId agent) const;
    [[nodiscard]] glm::vec3 Destination(NavAgentId agent) const;
    [[nodiscard]] glm::vec3 Position(NavAgentId agent) const;
    [[nodiscard]] glm::vec3 Velocity(NavAgentId agent) const;
    [[nodiscard]] glm::vec3 DesiredVelocity(NavAgentId agent) const;

    void Update(float dt);

    // The agents the last Update found next to `agent` (those within its
    // neighbour range, the nearest MAX_NEIGHBOURS of them), nearest first;
    // writes at most out.size() and returns how many.
    int Neighbours(NavAgentId agent, std::span<NavAgentId> out) const;
    static constexpr int MAX_NEIGHBOURS = 6;

    // Steering corners are string-pulled again every this many updates, at
    // once when the agent enters another polygon, its corridor changes or it
    // reaches its first corner; in between only the path's end slides with a
    // moving destination. Over a chase round a city block, every 4 updates
    // walks within 0.1% of the length walked with every update and catches
    // up on the same update (NavCrowdScaleTest holds it under 0.25%).
    static constexpr int CORNER_REFRESH_UPDATES = 4;
    void SetCornerRefreshUpdates(int updates);

    // Search steps (polygons expanded) all path requests may take per update.
    static constexpr int PATH_STEPS_PER_UPDATE = 1500;

private:
    struct Agent;
    struct Grid;
    struct Slot;

    [[nodiscard]] const Agent* Find(NavAgentId agent) const;
    [[nodiscard]] std::size_t IndexOf(const Agent& a) const;
    dtPathCorridor& Corridor(const Agent& a) const;
    dtLocalBoundary& Boundary(const Agent& a) const;
    Agent* Find(NavAgentId agent);
    [[nodiscard]] Slot* FindSlot(NavAgentId agent) const;
    [[nodiscard]] float StraightDistanceToDestination(const Agent& a) const;
    bool ReachedDirectly(const Agent& a, const glm::vec3& target) const;
    void Request(Agent& a);
    void Forget(const Agent& a);
    void ClearTarget(Agent& a);
    void ServePathRequests();
    void FinishSearch();
    void FindNeighbours();
    void RefreshCorners(Agent& a);
    void Steer(Agent& a, int item);  // item: its place in the grid
    void PlanVelocity(Agent& a);
    void ResolveCollisions();
    void MoveOnMesh(Agent& a);
    void OptimiseOneCorridor(float dt);
    void CheckArrivals();
    [[nodiscard]] float RemainingAlongCorners(const Agent& a) const;

    const NavMesh& m_mesh;
    dtNavMeshQuery* m_query = nullptr;       // corridor upkeep, snapping, rays
    dtNavMeshQuery* m_pathQuery = nullptr;   // the one path search in progress
    dtObstacleAvoidanceQuery* m_avoidance = nullptr;
    std::unique_ptr<Agent[]> m_agents;             // what every update reads
    std::unique_ptr<Slot[]> m_slots;               // by agent index
    std::unique_ptr<dtPathCorridor[]> m_corridors;  // by agent index
    std::unique_ptr<dtLocalBoundary[]> m_boundaries;
    std::unique_ptr<Grid> m_grid;
    std::vector<int> m_active;       // slots of the agents in use, dense (a leaving agent's place goes to the last)
    std::vector<int> m_free;         // slots not in use, the next one to give out last
    std::vector<int> m_requests;     // FIFO of agents waiting for a path search
    std::size_t m_requestHead = 0;
    std::vector<unsigned int> m_scratchPolys;
    int m_searching = INVALID_AGENT;  // agent whose path is being searched
    int m_maxAgents = 0;
    int m_agentCount = 0;
    std::uint8_t m_cornerRefresh = CORNER_REFRESH_UPDATES;
};

}  // namespace bt::navigation
