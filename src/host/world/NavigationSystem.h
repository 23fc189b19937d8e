#pragma once
// The level's navigation: the mesh built from the static colliders once the
// block has been laid out, one crowd with local avoidance, and agents as
// components.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/navigation/NavCrowd.h"
#include "host/navigation/NavMesh.h"
#include "host/navigation/NavSettings.h"

namespace bt {

class NavMeshAgent;
class PhysicsSystem;

class NavigationSystem final : public EngineSystem {
public:
    NavigationSystem(Engine& engine, PhysicsSystem& physics, navigation::NavSettings settings);
    ~NavigationSystem() override;
    static NavigationSystem* Current();

    // Builds the mesh from the static colliders now; "" or the reason.
    std::string Build();
    // Asks for a build in this frame's systems phase (after first frames, so
    // a block laid out on the first frame is in it).
    void RequestBuild() { m_buildRequested = true; }
    const navigation::NavMesh* Mesh() const { return m_mesh.get(); }
    navigation::NavCrowd* Crowd() { return m_crowd.get(); }
    double LastBuildMs() const { return m_lastBuildMs; }
    // Seconds spent in the last crowd update (for the benchmarks).
    double LastCrowdMs() const { return m_lastCrowdMs; }
    // Milliseconds the agents took over the crowd's results after its last update.
    double LastAgentsMs() const { return m_lastAgentsMs; }
    const navigation::NavSettings& Settings() const { return m_settings; }
    // The crowd made by Build holds every agent registered by then, and at
    // least this many.
    static constexpr int DEFAULT_CROWD_CAPACITY = 2048;

    void Register(NavMeshAgent* a);
    void Unregister(NavMeshAgent* a);
    // The agents in the crowd, which alone the crowd's update moves: an agent
    // joins on entering the crowd and leaves on leaving it.
    void Joined(NavMeshAgent* a);
    void Left(NavMeshAgent* a);
    int JoinedCount() const { return static_cast<int>(m_joined.size()); }

    void LateSystems(float deltaTime, float unscaledDeltaTime) override;
    void BeforeSceneUnload() override;

private:
    Engine& m_engine;
    PhysicsSystem& m_physics;
    navigation::NavSettings m_settings;
    std::unique_ptr<navigation::NavMesh> m_mesh;
    std::unique_ptr<navigation::NavCrowd> m_crowd;
    std::vector<NavMeshAgent*> m_agents;
    std::vector<NavMeshAgent*> m_joined;  // in the crowd, in the order of their memory
    bool m_buildRequested = false;
    double m_lastBuildMs = 0.0;
    double m_lastCrowdMs = 0.0;
    double m_lastAgentsMs = 0.0;
};

// Asks for the navigation mesh on its first frame. One per level scene,
// after the block generator.
class NavMeshBaker : public Component {
public:
    static void Reflect(Fields<NavMeshBaker>&) {}

protected:
    void OnFirstFrame() override;
};

class NavMeshAgent : public Component {
public:
    static void Reflect(Fields<NavMeshAgent>& f);

    std::string agentType = "Humanoid";
    float speed = 3.5f;
    float angularSpeed = 360.0f;  // degrees per second when turning to face its way
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    int32_t avoidancePriority = 2;  // 0 none .. 4 high
    bool updatePosition = true;
    bool updateRotation = true;

    bool SetDestination(glm::vec3 target);
    void ResetPath();
    bool Warp(glm::vec3 position);
    void SetStopped(bool stopped);
    bool IsStopped() const;
    void SetSpeed(float s);
    void SetStoppingDistance(float d);
    float RemainingDistance() const;
    bool PathPending() const;
    bool HasPath() const;
    glm::vec3 Velocity() const;
    glm::vec3 DesiredVelocity() const;
    glm::vec3 Destination() const;
    // On the mesh (an agent in the crowd).
    bool IsOnNavMesh() const { return m_agent != navigation::INVALID_AGENT; }
    // Where the crowd put the agent this frame.
    glm::vec3 NextPosition() const;
    // What the crowd is given for this agent.
    navigation::NavAgentParams Params() const;

    // Engine side.
    void Join(navigation::NavCrowd& crowd);
    void Leave();
    void AfterCrowdUpdate(float dt);
    void Detach() {
        Leave();
        m_system = nullptr;
    }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    NavigationSystem* m_system = nullptr;
    navigation::NavCrowd* m_crowd = nullptr;
    navigation::NavAgentId m_agent = navigation::INVALID_AGENT;
    bool m_joined = false;  // in the system's list of agents in the crowd
    friend class NavigationSystem;
    bool m_pendingDestination = false;
    glm::vec3 m_destination{0.0f};
    bool m_stopped = false;
    // The largest turn of one update and its half-angle cosine, worked out
    // again only when the turn rate or the frame's length changes.
    float m_maxTurn = -1.0f;
    float m_cosHalfMaxTurn = 1.0f;
};

void RegisterNavigationComponents();

}  // namespace bt
