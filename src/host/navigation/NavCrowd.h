#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class dtCrowd;
class dtNavMeshQuery;

namespace bt::navigation {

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

using NavAgentId = int;
constexpr NavAgentId INVALID_AGENT = -1;

// Agents walking a NavMesh with local avoidance. All agent storage is made
// in the constructor; adding, removing and updating agents allocates nothing.
//
// Path semantics: SetDestination only files a request; the path is searched
// in later Updates (PathPending is true until then). While the path is
// pending, RemainingDistance is the straight distance to the destination;
// once it is known, the distance along the path. An agent with a stopping
// distance halts once it is that close, keeping its destination.
class NavCrowd {
public:
    explicit NavCrowd(const NavMesh& mesh, int maxAgents = 2048, float maxAgentRadius = 1.0f);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    [[nodiscard]] bool IsValid() const { return m_crowd != nullptr; }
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

private:
    struct AgentState {
        bool InUse = false;
        bool Stopped = false;
        bool HasDestination = false;
        bool Arrived = false;
        float Speed = 0.0f;
        float StoppingDistance = 0.0f;
        glm::vec3 Destination{0.0f};
    };

    [[nodiscard]] const AgentState* State(NavAgentId agent) const;
    AgentState* State(NavAgentId agent);
    [[nodiscard]] float StraightDistanceToDestination(NavAgentId agent) const;
    bool ReachedDirectly(NavAgentId agent, const glm::vec3& target) const;

    const NavMesh& m_mesh;
    dtCrowd* m_crowd = nullptr;
    dtNavMeshQuery* m_query = nullptr;
    std::vector<AgentState> m_states;
    std::vector<unsigned int> m_scratchPolys;
    int m_maxAgents = 0;
    int m_agentCount = 0;
};

}  // namespace bt::navigation
