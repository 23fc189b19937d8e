#include "host/navigation/NavCrowd.h"

#include <algorithm>
#include <cfloat>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/geometric.hpp>

#include "host/navigation/NavMesh.h"

namespace bt::navigation {

namespace {

constexpr int QUERY_NODES = 2048;
constexpr float SNAP_EXTENTS[3] = {2.0f, 4.0f, 2.0f};
// A new destination this close to the current one slides the path's end
// instead of searching a new path (chasers re-aim every few frames).
constexpr float SLIDE_TARGET_DISTANCE = 3.0f;
constexpr float SLIDE_TOLERANCE = 0.05f;

glm::vec3 ToGlm(const float* v) {
    return {v[0], v[1], v[2]};
}

bool IsPending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

unsigned char UpdateFlagsFor(AvoidanceQuality quality) {
    unsigned char flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (quality != AvoidanceQuality::NONE) {
        flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    }
    return flags;
}

unsigned char AvoidanceIndex(AvoidanceQuality quality) {
    return quality == AvoidanceQuality::NONE ? 0 : static_cast<unsigned char>(static_cast<int>(quality) - 1);
}

dtCrowdAgentParams MakeParams(const NavAgentParams& p) {
    dtCrowdAgentParams ap{};
    ap.radius = std::max(p.Radius, 0.01f);
    ap.height = std::max(p.Height, 0.01f);
    ap.maxAcceleration = std::max(p.Acceleration, 0.0f);
    ap.maxSpeed = std::max(p.Speed, 0.0f);
    // Without obstacle sampling only touching neighbours matter (separation),
    // so a horde looks up a much smaller neighbourhood.
    ap.collisionQueryRange = ap.radius * (p.Avoidance == AvoidanceQuality::NONE ? 2.5f : 6.0f);
    ap.pathOptimizationRange = ap.radius * 30.0f;
    ap.separationWeight = std::max(p.SeparationWeight, 0.0f);
    ap.updateFlags = UpdateFlagsFor(p.Avoidance);
    ap.obstacleAvoidanceType = AvoidanceIndex(p.Avoidance);
    ap.queryFilterType = 0;
    ap.userData = nullptr;
    return ap;
}

}  // namespace

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents, float maxAgentRadius) : m_mesh(mesh) {
    m_maxAgents = std::max(maxAgents, 1);
    m_crowd = dtAllocCrowd();
    if (m_crowd == nullptr || !m_crowd->init(m_maxAgents, maxAgentRadius, mesh.Detour())) {
        dtFreeCrowd(m_crowd);
        m_crowd = nullptr;
        return;
    }
    m_query = dtAllocNavMeshQuery();
    if (m_query == nullptr || dtStatusFailed(m_query->init(mesh.Detour(), QUERY_NODES))) {
        dtFreeNavMeshQuery(m_query);
        m_query = nullptr;
        dtFreeCrowd(m_crowd);
        m_crowd = nullptr;
        return;
    }
    // Avoidance presets LOW, MEDIUM, GOOD, HIGH: more sampling rings and depth cost more.
    const struct {
        unsigned char Divs, Rings, Depth;
    } presets[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        dtObstacleAvoidanceParams params = *m_crowd->getObstacleAvoidanceParams(0);
        params.velBias = 0.5f;
        params.adaptiveDivs = presets[i].Divs;
        params.adaptiveRings = presets[i].Rings;
        params.adaptiveDepth = presets[i].Depth;
        m_crowd->setObstacleAvoidanceParams(i, &params);
    }
    m_states.resize(static_cast<std::size_t>(m_maxAgents));
    m_scratchPolys.resize(NavMesh::MAX_PATH_POLYS);
}

NavCrowd::~NavCrowd() {
    dtFreeNavMeshQuery(m_query);
    dtFreeCrowd(m_crowd);
}

const NavCrowd::AgentState* NavCrowd::State(NavAgentId agent) const {
    if (m_crowd == nullptr || agent < 0 || agent >= m_maxAgents) {
        return nullptr;
    }
    const AgentState& s = m_states[static_cast<std::size_t>(agent)];
    return s.InUse ? &s : nullptr;
}

NavCrowd::AgentState* NavCrowd::State(NavAgentId agent) {
    return const_cast<AgentState*>(static_cast<const NavCrowd*>(this)->State(agent));
}

NavAgentId NavCrowd::AddAgent(glm::vec3 position, const NavAgentParams& params) {
    if (m_crowd == nullptr) {
        return INVALID_AGENT;
    }
    dtPolyRef ref = 0;
    float nearest[3];
    m_query->findNearestPoly(&position.x, SNAP_EXTENTS, &m_mesh.Filter(), &ref, nearest);
    if (ref == 0) {
        return INVALID_AGENT;
    }
    const dtCrowdAgentParams ap = MakeParams(params);
    const int index = m_crowd->addAgent(nearest, &ap);
    if (index < 0) {
        return INVALID_AGENT;
    }
    // The crowd snaps with a smaller box than ours; place it exactly.
    dtCrowdAgent* ag = m_crowd->getEditableAgent(index);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        ag->corridor.reset(ref, nearest);
        dtVcopy(ag->npos, nearest);
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    }
    AgentState& s = m_states[static_cast<std::size_t>(index)];
    s = AgentState{};
    s.InUse = true;
    s.Speed = ap.maxSpeed;
    s.StoppingDistance = std::max(params.StoppingDistance, 0.0f);
    ++m_agentCount;
    return index;
}

void NavCrowd::RemoveAgent(NavAgentId agent) {
    AgentState* s = State(agent);
    if (s == nullptr) {
        return;
    }
    m_crowd->removeAgent(agent);
    *s = AgentState{};
    --m_agentCount;
}

bool NavCrowd::Contains(NavAgentId agent) const {
    return State(agent) != nullptr;
}

float NavCrowd::StraightDistanceToDestination(NavAgentId agent) const {
    const AgentState& s = m_states[static_cast<std::size_t>(agent)];
    return glm::distance(ToGlm(m_crowd->getAgent(agent)->npos), s.Destination);
}

bool NavCrowd::ReachedDirectly(NavAgentId agent, const glm::vec3& target) const {
    const dtCrowdAgent* ag = m_crowd->getAgent(agent);
    const dtPolyRef start = ag->corridor.getFirstPoly();
    if (start == 0) {
        return false;
    }
    float t = 0.0f;
    float normal[3];
    int npath = 0;
    const dtStatus status = m_query->raycast(start, ag->npos, &target.x, &m_mesh.Filter(), &t, normal,
                                             const_cast<dtPolyRef*>(m_scratchPolys.data()), &npath,
                                             static_cast<int>(m_scratchPolys.size()));
    return dtStatusSucceed(status) && t >= FLT_MAX;
}

bool NavCrowd::SetDestination(NavAgentId agent, glm::vec3 target) {
    AgentState* s = State(agent);
    if (s == nullptr) {
        return false;
    }
    dtPolyRef ref = 0;
    float nearest[3];
    m_query->findNearestPoly(&target.x, SNAP_EXTENTS, &m_mesh.Filter(), &ref, nearest);
    if (ref == 0) {
        return false;
    }
    const glm::vec3 dest = ToGlm(nearest);
    dtCrowdAgent* ag = m_crowd->getEditableAgent(agent);
    const bool hadDestination = s->HasDestination;
    s->Destination = dest;
    s->HasDestination = true;

    // Already within stopping distance with a clear line: nothing to walk.
    if (s->StoppingDistance > 0.0f && StraightDistanceToDestination(agent) <= s->StoppingDistance &&
        ReachedDirectly(agent, dest)) {
        m_crowd->resetMoveTarget(agent);
        s->Arrived = true;
        return true;
    }
    s->Arrived = false;

    // A small move of a known end slides the corridor instead of searching again.
    if (hadDestination && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->partial &&
        dtVdist(ag->targetPos, nearest) < SLIDE_TARGET_DISTANCE) {
        if (ag->corridor.moveTargetPosition(nearest, m_query, &m_mesh.Filter()) &&
            dtVdist2D(ag->corridor.getTarget(), nearest) < SLIDE_TOLERANCE) {
            ag->targetRef = ag->corridor.getLastPoly();
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            return true;
        }
    }
    // A pending request for nearly the same point keeps its place in the queue.
    if (IsPending(*ag) && dtVdist(ag->targetPos, nearest) < SLIDE_TOLERANCE) {
        return true;
    }
    return m_crowd->requestMoveTarget(agent, ref, nearest);
}

void NavCrowd::ResetPath(NavAgentId agent) {
    AgentState* s = State(agent);
    if (s == nullptr) {
        return;
    }
    m_crowd->resetMoveTarget(agent);
    s->HasDestination = false;
    s->Arrived = false;
}

bool NavCrowd::Warp(NavAgentId agent, glm::vec3 position) {
    AgentState* s = State(agent);
    if (s == nullptr) {
        return false;
    }
    dtPolyRef ref = 0;
    float nearest[3];
    m_query->findNearestPoly(&position.x, SNAP_EXTENTS, &m_mesh.Filter(), &ref, nearest);
    if (ref == 0) {
        return false;
    }
    dtCrowdAgent* ag = m_crowd->getEditableAgent(agent);
    m_crowd->resetMoveTarget(agent);
    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0.0f;
    ag->targetReplanTime = 0.0f;
    ag->nneis = 0;
    ag->ncorners = 0;
    ag->desiredSpeed = 0.0f;
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->disp, 0, 0, 0);
    dtVcopy(ag->npos, nearest);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    s->HasDestination = false;
    s->Arrived = false;
    return true;
}

void NavCrowd::SetStopped(NavAgentId agent, bool stopped) {
    if (AgentState* s = State(agent); s != nullptr) {
        s->Stopped = stopped;
    }
}

bool NavCrowd::IsStopped(NavAgentId agent) const {
    const AgentState* s = State(agent);
    return s != nullptr && s->Stopped;
}

void NavCrowd::SetSpeed(NavAgentId agent, float speed) {
    if (AgentState* s = State(agent); s != nullptr) {
        s->Speed = std::max(speed, 0.0f);
    }
}

float NavCrowd::GetSpeed(NavAgentId agent) const {
    const AgentState* s = State(agent);
    return s != nullptr ? s->Speed : 0.0f;
}

void NavCrowd::SetAcceleration(NavAgentId agent, float acceleration) {
    if (State(agent) != nullptr) {
        m_crowd->getEditableAgent(agent)->params.maxAcceleration = std::max(acceleration, 0.0f);
    }
}

void NavCrowd::SetStoppingDistance(NavAgentId agent, float distance) {
    if (AgentState* s = State(agent); s != nullptr) {
        s->StoppingDistance = std::max(distance, 0.0f);
    }
}

float NavCrowd::GetStoppingDistance(NavAgentId agent) const {
    const AgentState* s = State(agent);
    return s != nullptr ? s->StoppingDistance : 0.0f;
}

bool NavCrowd::PathPending(NavAgentId agent) const {
    const AgentState* s = State(agent);
    return s != nullptr && !s->Arrived && IsPending(*m_crowd->getAgent(agent));
}

bool NavCrowd::HasPath(NavAgentId agent) const {
    const AgentState* s = State(agent);
    return s != nullptr && !s->Arrived && m_crowd->getAgent(agent)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

float NavCrowd::RemainingDistance(NavAgentId agent) const {
    const AgentState* s = State(agent);
    if (s == nullptr || !s->HasDestination) {
        return 0.0f;
    }
    const dtCrowdAgent* ag = m_crowd->getAgent(agent);
    if (s->Arrived || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0) {
        return StraightDistanceToDestination(agent);
    }
    // Along the corners the crowd keeps for steering; past the last known
    // corner, straight on to the path's end.
    float distance = 0.0f;
    const float* from = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        const float* corner = &ag->cornerVerts[i * 3];
        distance += dtVdist(from, corner);
        from = corner;
    }
    if ((ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) == 0) {
        distance += dtVdist(from, ag->corridor.getTarget());
    }
    return distance;
}

glm::vec3 NavCrowd::Destination(NavAgentId agent) const {
    const AgentState* s = State(agent);
    return s != nullptr ? s->Destination : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Position(NavAgentId agent) const {
    return State(agent) != nullptr ? ToGlm(m_crowd->getAgent(agent)->npos) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Velocity(NavAgentId agent) const {
    return State(agent) != nullptr ? ToGlm(m_crowd->getAgent(agent)->vel) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::DesiredVelocity(NavAgentId agent) const {
    return State(agent) != nullptr ? ToGlm(m_crowd->getAgent(agent)->dvel) : glm::vec3(0.0f);
}

void NavCrowd::Update(float dt) {
    if (m_crowd == nullptr || !(dt > 0.0f)) {
        return;
    }
    for (int i = 0; i < m_maxAgents; ++i) {
        const AgentState& s = m_states[static_cast<std::size_t>(i)];
        if (!s.InUse) {
            continue;
        }
        dtCrowdAgent* ag = m_crowd->getEditableAgent(i);
        ag->params.maxSpeed = s.Stopped ? 0.0f : s.Speed;
        if (s.Stopped) {
            dtVset(ag->vel, 0, 0, 0);
        }
    }
    m_crowd->update(dt, nullptr);
    for (int i = 0; i < m_maxAgents; ++i) {
        AgentState& s = m_states[static_cast<std::size_t>(i)];
        if (!s.InUse) {
            continue;
        }
        dtCrowdAgent* ag = m_crowd->getEditableAgent(i);
        if (s.Stopped) {
            dtVset(ag->vel, 0, 0, 0);
            continue;
        }
        if (s.HasDestination && !s.Arrived && s.StoppingDistance > 0.0f &&
            ag->targetState == DT_CROWDAGENT_TARGET_VALID && RemainingDistance(i) <= s.StoppingDistance) {
            m_crowd->resetMoveTarget(i);
            s.Arrived = true;
        }
    }
}

}  // namespace bt::navigation
