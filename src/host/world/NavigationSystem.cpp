/*
 * Turns the level's static colliders into a navigation mesh, moves one crowd of agents over it,
 * and copies the crowd's results onto the agents' transforms. A requested build waits for
 * LateSystems, which builds first, then updates the crowd, then lets the joined agents read it.
 * Agents register when created and join when enabled if a crowd exists, or else at the end of
 * Build. While outside the crowd they keep their destination and stopped state, which Join hands
 * over. Agents must leave before the crowd is reset, since they hold a pointer to it.
 */
#include "host/world/NavigationSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include <glm/gtx/quaternion.hpp>

#include "host/Log.h"
#include "host/Scene.h"
#include "host/navigation/NavMeshBuilder.h"
#include "host/world/PhysicsSystem.h"

namespace bt {

namespace {
// The system constructed last. Agents look it up once, in OnCreate, so one created while this is
// null stays without a system.
NavigationSystem* g_nav = nullptr;
}

NavigationSystem::NavigationSystem(Engine& engine, PhysicsSystem& physics, navigation::NavSettings settings)
    : m_engine(engine), m_physics(physics), m_settings(std::move(settings)) {
    g_nav = this;
    m_agents.reserve(DEFAULT_CROWD_CAPACITY);
}

NavigationSystem::~NavigationSystem() {
    // Detach also clears the agent's system pointer, so an agent destroyed later does not call
    // into a dead system. It changes m_joined but not m_agents, so this loop stays valid, and the
    // crowd is still alive to take back the ids.
    for (NavMeshAgent* a : m_agents) a->Detach();
    m_engine.RemoveSystem(this);
    // A newer system may have taken the pointer over; then it stays.
    if (g_nav == this) g_nav = nullptr;
}

NavigationSystem* NavigationSystem::Current() { return g_nav; }

std::string NavigationSystem::Build() {
    const auto t0 = std::chrono::steady_clock::now();
    // Ids are given back while the old crowd still exists. If the build fails further down, the
    // system is left with neither mesh nor crowd and the agents wait outside.
    for (NavMeshAgent* a : m_agents) a->Leave();
    m_crowd.reset();
    m_mesh.reset();
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    m_physics.GatherStaticTriangles(vertices, indices);
    if (indices.empty()) return "no static colliders to build a navigation mesh from";
    // The widest walker decides how far the mesh keeps from walls.
    navigation::NavAgentSettings widest = m_settings.Agents.empty() ? navigation::NavAgentSettings{} : m_settings.Agents[0];
    // The whole entry is taken, not just its radius, and the first wins a tie: radii 0.5, 0.8, 0.8
    // select the second entry.
    for (const auto& a : m_settings.Agents) {
        if (a.Radius > widest.Radius) widest = a;
    }
    // The walkable island is the one the player stands on.
    std::vector<glm::vec3> seeds;
    if (SceneObject* player = m_engine.GetScene().FindWithTag("Player")) seeds.push_back(player->GetTransform().Position());
    // The origin is added with or without a player, so the seed list is never empty.
    seeds.emplace_back(0.0f, 0.0f, 0.0f);
    auto result = navigation::NavMeshBuilder::Build(vertices, indices, widest, m_settings.Build, seeds);
    if (!result.Mesh) return result.Error;
    m_mesh = std::move(result.Mesh);
    // Room for every agent of the level (pools are made before the build)
    // and never fewer than a horde's usual number.
    m_crowd = std::make_unique<navigation::NavCrowd>(
        *m_mesh, std::clamp(static_cast<int>(m_agents.size()), DEFAULT_CROWD_CAPACITY, navigation::NavCrowd::MAX_AGENTS));
    // Never more in the crowd than it holds: joining allocates nothing.
    m_joined.reserve(static_cast<std::size_t>(m_crowd->MaxAgents()));
    // Puts back the agents that left above and brings in those enabled before there was a crowd.
    // Disabled ones join through their own OnEnable.
    for (NavMeshAgent* a : m_agents) {
        if (a->IsActiveAndEnabled()) a->Join(*m_crowd);
    }
    // Reached only on success, so a failed build keeps the previous time.
    m_lastBuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return {};
}

void NavigationSystem::Register(NavMeshAgent* a) {
    if (std::find(m_agents.begin(), m_agents.end(), a) == m_agents.end()) m_agents.push_back(a);
}

void NavigationSystem::Unregister(NavMeshAgent* a) { std::erase(m_agents, a); }

// The agents in the crowd are kept in the order of their memory: the pass
// after the crowd's update then walks the components and their transforms
// forward, which at 8,000 agents takes a third of the time it takes in the
// order they joined in (a wave spawns its kinds by turns). Joining and
// leaving move at most the list's pointers.
void NavigationSystem::Joined(NavMeshAgent* a) {
    // The flag makes a second call harmless, so the list holds no agent twice.
    if (a->m_joined) return;
    a->m_joined = true;
    // std::less orders pointers to unrelated objects, which a plain < does not promise. Left's
    // binary search depends on this order.
    m_joined.insert(std::upper_bound(m_joined.begin(), m_joined.end(), a, std::less<>()), a);
}

void NavigationSystem::Left(NavMeshAgent* a) {
    if (!a->m_joined) return;
    a->m_joined = false;
    const auto at = std::lower_bound(m_joined.begin(), m_joined.end(), a, std::less<>());
    if (at != m_joined.end() && *at == a) m_joined.erase(at);
}

void NavigationSystem::LateSystems(float deltaTime, float /*unscaledDeltaTime*/) {
    if (m_buildRequested) {
        // Cleared before building, so a failure is logged once per request and not retried each
        // frame.
        m_buildRequested = false;
        const std::string err = Build();
        if (!err.empty()) Log::Error("navigation mesh not built: " + err);
    }
    if (!m_crowd) return;
    const auto t0 = std::chrono::steady_clock::now();
    m_crowd->Update(deltaTime);
    const auto t1 = std::chrono::steady_clock::now();
    m_lastCrowdMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Only the agents in the crowd: a level's pools hold many more, asleep.
    for (NavMeshAgent* a : m_joined) a->AfterCrowdUpdate(deltaTime);
    m_lastAgentsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
}

void NavigationSystem::BeforeSceneUnload() {
    for (NavMeshAgent* a : m_agents) a->Leave();
    m_crowd.reset();
    m_mesh.reset();
}

// Only raises a flag, so several requests before the next LateSystems make a single build.
void NavMeshBaker::OnFirstFrame() {
    if (NavigationSystem* n = NavigationSystem::Current()) n->RequestBuild();
}

// ---- NavMeshAgent -----------------------------------------------------------

void NavMeshAgent::Reflect(Fields<NavMeshAgent>& f) {
    f.Field("agentType", &NavMeshAgent::agentType)
        .Field("speed", &NavMeshAgent::speed)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("avoidancePriority", &NavMeshAgent::avoidancePriority)
        .Field("updatePosition", &NavMeshAgent::updatePosition)
        .Field("updateRotation", &NavMeshAgent::updateRotation);
}

// Radius and height come from the settings entry named by agentType; without a match they keep the
// defaults of NavAgentParams. The result is a snapshot: writing acceleration later does not alter
// parameters already handed out.
navigation::NavAgentParams NavMeshAgent::Params() const {
    navigation::NavAgentParams p;
    if (m_system != nullptr) {
        if (const auto* s = m_system->Settings().FindAgent(agentType)) {
            p.Radius = s->Radius;
            p.Height = s->Height;
        }
    }
    p.Speed = speed;
    p.Acceleration = acceleration;
    p.StoppingDistance = stoppingDistance;
    // Clamped so that the cast gets 0 to 4: -3 becomes 0 and 9 becomes 4.
    p.Avoidance = static_cast<navigation::AvoidanceQuality>(std::clamp(avoidancePriority, 0, 4));
    return p;
}

void NavMeshAgent::OnCreate() {
    m_system = NavigationSystem::Current();
    if (m_system != nullptr) m_system->Register(this);
}

void NavMeshAgent::OnEnable() {
    if (m_system != nullptr && m_system->Crowd() != nullptr) Join(*m_system->Crowd());
}

void NavMeshAgent::OnDisable() { Leave(); }

void NavMeshAgent::OnDestroyed() {
    Leave();
    if (m_system != nullptr) m_system->Unregister(this);
}

void NavMeshAgent::Join(navigation::NavCrowd& crowd) {
    if (m_agent != navigation::INVALID_AGENT) return;
    m_crowd = &crowd;
    m_agent = crowd.AddAgent(GetTransform().Position(), Params());
    // m_crowd is already set here, but the other methods test m_agent before using it, so a
    // refused agent acts as one outside.
    if (m_agent == navigation::INVALID_AGENT) return;
    // Only members of the system's own crowd are listed, and so get AfterCrowdUpdate from
    // LateSystems.
    if (m_system != nullptr && &crowd == m_system->Crowd()) m_system->Joined(this);
    if (m_stopped) crowd.SetStopped(m_agent, true);
    // The pending flag is cleared by ResetPath alone, so an agent that is disabled and enabled
    // again, or lives through a rebuild, heads for its last destination anew.
    if (m_pendingDestination) crowd.SetDestination(m_agent, m_destination);
}

// May be called repeatedly: the second time the id is invalid and Left returns at once. The id and
// crowd are cleared last because RemoveAgent needs both.
void NavMeshAgent::Leave() {
    if (m_crowd != nullptr && m_agent != navigation::INVALID_AGENT) m_crowd->RemoveAgent(m_agent);
    if (m_system != nullptr) m_system->Left(this);
    m_agent = navigation::INVALID_AGENT;
    m_crowd = nullptr;
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    m_destination = target;
    m_pendingDestination = true;
    // False here does not lose the target; it is stored above and Join passes it on.
    if (m_agent == navigation::INVALID_AGENT) return false;
    return m_crowd->SetDestination(m_agent, target);
}

void NavMeshAgent::ResetPath() {
    m_pendingDestination = false;
    if (m_agent != navigation::INVALID_AGENT) m_crowd->ResetPath(m_agent);
}

bool NavMeshAgent::Warp(glm::vec3 position) {
    // The transform moves even when the result is false, and a later Join starts from it.
    GetTransform().SetPosition(position);
    if (m_agent == navigation::INVALID_AGENT) return false;
    return m_crowd->Warp(m_agent, position);
}

void NavMeshAgent::SetStopped(bool stopped) {
    m_stopped = stopped;
    if (m_agent != navigation::INVALID_AGENT) m_crowd->SetStopped(m_agent, stopped);
}

bool NavMeshAgent::IsStopped() const { return m_stopped; }

void NavMeshAgent::SetSpeed(float s) {
    speed = s;
    if (m_agent != navigation::INVALID_AGENT) m_crowd->SetSpeed(m_agent, s);
}

void NavMeshAgent::SetStoppingDistance(float d) {
    stoppingDistance = d;
    if (m_agent != navigation::INVALID_AGENT) m_crowd->SetStoppingDistance(m_agent, d);
}

float NavMeshAgent::RemainingDistance() const {
    if (m_agent == navigation::INVALID_AGENT) {
        // Straight-line distance, as there is no path outside the crowd: from (0,0,0) to (3,0,4)
        // it gives 5.
        return m_pendingDestination ? glm::length(m_destination - GetTransform().Position()) : 0.0f;
    }
    return m_crowd->RemainingDistance(m_agent);
}

bool NavMeshAgent::PathPending() const {
    if (m_agent == navigation::INVALID_AGENT) return m_pendingDestination;
    return m_crowd->PathPending(m_agent);
}

bool NavMeshAgent::HasPath() const { return m_agent != navigation::INVALID_AGENT && m_crowd->HasPath(m_agent); }

glm::vec3 NavMeshAgent::Velocity() const {
    return m_agent == navigation::INVALID_AGENT ? glm::vec3(0.0f) : m_crowd->Velocity(m_agent);
}

glm::vec3 NavMeshAgent::DesiredVelocity() const {
    return m_agent == navigation::INVALID_AGENT ? glm::vec3(0.0f) : m_crowd->DesiredVelocity(m_agent);
}

glm::vec3 NavMeshAgent::Destination() const { return m_destination; }

// With updatePosition off this can differ from the transform, which is then left to game code.
glm::vec3 NavMeshAgent::NextPosition() const {
    return m_agent == navigation::INVALID_AGENT ? GetTransform().Position() : m_crowd->Position(m_agent);
}

void NavMeshAgent::AfterCrowdUpdate(float dt) {
    if (m_agent == navigation::INVALID_AGENT || !IsActiveAndEnabled()) return;
    if (updatePosition) GetTransform().SetPosition(m_crowd->Position(m_agent));
    if (updateRotation) {
        const glm::vec3 v = m_crowd->Velocity(m_agent);
        const glm::vec3 flat(v.x, 0.0f, v.z);
        const float len2 = glm::dot(flat, flat);
        // Compares a squared speed, so the limit is 0.01 units per second. Below it the agent
        // keeps its facing, and the division by the length never meets zero.
        if (len2 > 1e-4f) {
            // Facing the way it walks: a turn about the vertical by the
            // heading's angle, from its half-angle cosine and sine.
            const glm::vec3 d = flat / std::sqrt(len2);
            // d.z is the cosine of the angle from +Z. Walking along +X gives d.z = 0, so c and sn
            // are both 0.707, a quarter turn; along -Z they are 0 and 1, a half turn. The max
            // absorbs rounding that takes d.z just past 1.
            const float c = std::sqrt(std::max(0.0f, (1.0f + d.z) * 0.5f));
            const float sn = std::copysign(std::sqrt(std::max(0.0f, (1.0f - d.z) * 0.5f)), d.x);
            const glm::quat want(c, 0.0f, sn, 0.0f);
            const glm::quat have = GetTransform().Rotation();
            const float maxStep = glm::radians(angularSpeed) * dt;
            // m_maxTurn starts at -1, so the first update fills the cache. At 360 degrees per
            // second and 1/60 s the step is 6 degrees, and the cosine of 3 degrees is about
            // 0.9986.
            if (maxStep != m_maxTurn) {
                m_maxTurn = maxStep;
                m_cosHalfMaxTurn = std::cos(0.5f * maxStep);
            }
            // The turn left is 2 acos |have . want|; within this update's
            // largest turn (most updates: the agent walks on straight) it
            // faces the way at once, without working the angle out.
            const float cosHalf = std::min(1.0f, std::abs(glm::dot(have, want)));
            const float angle = cosHalf >= m_cosHalfMaxTurn ? 0.0f : 2.0f * std::acos(cosHalf);  // radians
            if (angle <= maxStep || angle < 1e-5f) {
                GetTransform().SetRotation(want);
            } else {
                // Goes the allowed share of the way: 6 of 90 degrees left is a fraction of 1/15.
                // The angle exceeds the step here, so it is neither zero nor able to overshoot.
                GetTransform().SetRotation(glm::slerp(have, want, maxStep / angle));
            }
        }
    }
}

void RegisterNavigationComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<NavMeshAgent>("NavMeshAgent");
    r.Register<NavMeshBaker>("NavMeshBaker");
}

}  // namespace bt
