/*
 * Wraps a dtCrowd so that it steers agents over a NavMesh's Detour mesh. The constructor allocates
 * the crowd, gives it the mesh's filter and loads the avoidance presets that AddAgent later picks
 * from. SetDestination only files a request, and the path is found and walked in later Update
 * calls, after which Position reads the result. A null m_crowd marks failed setup, and each method
 * then does nothing or returns a fallback.
 */
#include "host/navigation/DetourCrowdReference.h"

#include <algorithm>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "host/navigation/NavCrowd.h"
#include "host/navigation/NavMesh.h"

namespace bt::navigation {

namespace {
// NavCrowd's neighbour ranges, in radii (see NavCrowd.cpp).
constexpr float QUERY_RANGE_PLAIN = 2.5f;
constexpr float QUERY_RANGE_AVOIDING = 6.0f;
constexpr float SNAP_EXTENTS[3] = {2.0f, 4.0f, 2.0f};
}  // namespace

DetourCrowdReference::DetourCrowdReference(const NavMesh& mesh, int maxAgents, float maxAgentRadius)
    : m_mesh(mesh) {
    m_crowd = dtAllocCrowd();
    if (m_crowd == nullptr || !m_crowd->init(std::max(1, maxAgents), maxAgentRadius, mesh.Detour())) {
        // Also reached when the allocation itself failed, as dtFreeCrowd accepts null.
        dtFreeCrowd(m_crowd);
        m_crowd = nullptr;
        return;
    }
    *m_crowd->getEditableFilter(0) = mesh.Filter();
    // NavCrowd's velocity sampling presets LOW .. HIGH as Detour's 0 .. 3.
    for (int i = 0; i < 4; ++i)
        m_crowd->setObstacleAvoidanceParams(i, &AvoidancePreset(static_cast<std::uint8_t>(i + 1)));
}

DetourCrowdReference::~DetourCrowdReference() {
    dtFreeCrowd(m_crowd);
}

int DetourCrowdReference::AddAgent(glm::vec3 position, const NavAgentParams& params) {
    if (m_crowd == nullptr) return -1;
    dtCrowdAgentParams p{};
    p.radius = params.Radius;
    p.height = params.Height;
    p.maxAcceleration = params.Acceleration;
    p.maxSpeed = params.Speed;
    const bool avoiding = params.Avoidance != AvoidanceQuality::NONE;
    // In world units: a radius of 0.5 looks 3.0 far when avoiding, else 1.25.
    p.collisionQueryRange = params.Radius * (avoiding ? QUERY_RANGE_AVOIDING : QUERY_RANGE_PLAIN);
    p.pathOptimizationRange = params.Radius * 30.0f;
    p.separationWeight = params.SeparationWeight;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO |
                    (params.SeparationWeight > 0.0f ? DT_CROWD_SEPARATION : 0) |
                    (avoiding ? DT_CROWD_OBSTACLE_AVOIDANCE : 0);
    // Qualities count from 1 but the presets were stored from slot 0, so quality 4 takes slot 3.
    // Without avoidance the 0 has no effect, since the flag above is off.
    p.obstacleAvoidanceType =
        static_cast<unsigned char>(avoiding ? static_cast<int>(params.Avoidance) - 1 : 0);
    return m_crowd->addAgent(&position.x, &p);
}

bool DetourCrowdReference::SetDestination(int agent, glm::vec3 target) {
    if (m_crowd == nullptr) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    m_crowd->getNavMeshQuery()->findNearestPoly(&target.x, SNAP_EXTENTS, m_crowd->getFilter(0), &ref,
                                                nearest);
    // A ref of 0 means no polygon lay within the search box, so the request is not made.
    return ref != 0 && m_crowd->requestMoveTarget(agent, ref, nearest);
}

void DetourCrowdReference::Update(float dt) {
    if (m_crowd != nullptr) m_crowd->update(dt, nullptr);
}

glm::vec3 DetourCrowdReference::Position(int agent) const {
    // getAgent returns null for an index out of range, so the -1 of a failed AddAgent yields the
    // origin.
    const dtCrowdAgent* a = m_crowd != nullptr ? m_crowd->getAgent(agent) : nullptr;
    return a != nullptr ? glm::vec3(a->npos[0], a->npos[1], a->npos[2]) : glm::vec3(0.0f);
}

}  // namespace bt::navigation
