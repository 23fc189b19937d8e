#include "host/navigation/NavCrowd.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include <DetourCommon.h>
#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>
#include <glm/geometric.hpp>

#include "host/navigation/NavMesh.h"

namespace bt::navigation {

namespace {

constexpr int QUERY_NODES = 2048;
constexpr int MAX_CORRIDOR = 256;
constexpr int MAX_CORNERS = 4;
constexpr float SNAP_EXTENTS[3] = {2.0f, 4.0f, 2.0f};
// A new destination this close to the current one slides the path's end
// instead of searching a new path (chasers re-aim every few frames).
constexpr float SLIDE_TARGET_DISTANCE = 3.0f;
constexpr float SLIDE_TOLERANCE = 0.05f;
// Each corridor is re-searched locally for shortcuts about this often; one
// agent per update at most.
constexpr float TOPOLOGY_SECONDS = 0.5f;
constexpr int COLLISION_ITERATIONS = 4;
constexpr float COLLISION_RESOLVE_FACTOR = 0.7f;
// Cells of half an agent's diameter: a horde pressed round its target packs
// far closer than its agents' size (their nearest few lie within a third of
// a metre), and the first ring of small cells holds them; a sparse crowd
// visits more cells, which are empty and cheap. Round 8,000 chasers cells of
// 0.5 m take about a tenth off the crowd's update against cells of 0.7 m;
// 0.35 m bought no more and widens the search of avoiding agents.
constexpr float GRID_CELL = 0.5f;   // m, at least
constexpr int GRID_MAX_CELLS = 1 << 20;
constexpr float GRID_MARGIN = 4.0f;   // m round the mesh; agents beyond share the border cells
// Without velocity sampling only touching neighbours matter (separation), so
// a horde looks up a much smaller neighbourhood.
constexpr float QUERY_RANGE_PLAIN = 2.5f;      // radii
constexpr float QUERY_RANGE_AVOIDING = 6.0f;   // radii

enum class Target : std::uint8_t { NONE, REQUESTING, VALID, FAILED };

constexpr int SLOT_BITS = 16;
constexpr NavAgentId MakeId(int index, std::uint16_t generation) {
    return index | (static_cast<int>(generation) << SLOT_BITS);
}

glm::vec3 ToGlm(const float* v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

// Velocity sampling for LOW, MEDIUM, GOOD, HIGH (1 to 4): more sampling rings
// and depth cost more.
const dtObstacleAvoidanceParams& AvoidancePreset(std::uint8_t quality) {
    static const std::array<dtObstacleAvoidanceParams, 4> presets = [] {
        const struct {
            unsigned char divs, rings, depth;
        } shape[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        std::array<dtObstacleAvoidanceParams, 4> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            dtObstacleAvoidanceParams& p = out[i];
            p.velBias = 0.5f;
            p.weightDesVel = 2.0f;
            p.weightCurVel = 0.75f;
            p.weightSide = 0.75f;
            p.weightToi = 2.5f;
            p.horizTime = 2.5f;
            p.gridSize = 33;
            p.adaptiveDivs = shape[i].divs;
            p.adaptiveRings = shape[i].rings;
            p.adaptiveDepth = shape[i].depth;
        }
        return out;
    }();
    return presets[static_cast<std::size_t>(std::clamp<int>(quality, 1, 4) - 1)];
}

struct alignas(64) NavCrowd::Agent {
    // Read every update, kept together; what the grid copies comes first, in
    // the agent's first cache line.
    float pos[3] = {0, 0, 0};
    float radius = 0.5f;
    float height = 2.0f;
    float queryRange = 1.25f;
    float vel[3] = {0, 0, 0};
    float dvel[3] = {0, 0, 0};
    float nvel[3] = {0, 0, 0};
    float maxAcceleration = 8.0f;
    float separationWeight = 2.0f;
    float desiredSpeed = 0.0f;
    float stoppingDistance = 0.0f;
    float topologyTime = 0.0f;
    int cornerCount = 0;
    float corners[MAX_CORNERS * 3] = {};
    unsigned char cornerFlags[MAX_CORNERS] = {};
    dtPolyRef cornerPolys[MAX_CORNERS] = {};
    dtPolyRef cornersFrom = 0;  // first corridor polygon when the corners were pulled
    std::uint8_t cornerAge = 0;
    bool cornersStale = true;
    std::uint8_t avoidance = 0;  // 0: none, else preset + 1
    Target target = Target::NONE;
    bool partial = false;
    bool queued = false;
    bool inUse = false;
    std::uint16_t generation = 1;  // bumped when the slot is given up
    int activeIndex = -1;          // place in m_active while in use
    bool stopped = false;
    bool hasDestination = false;
    bool arrived = false;
    dtPolyRef targetRef = 0;
    float targetPos[3] = {0, 0, 0};
    glm::vec3 destination{0.0f};
    glm::vec3 requested{0.0f};  // the point last asked for, before snapping
};

// What the game writes every frame for every agent (its top speed, from its
// walk's animation), kept by slot apart from the agents with the slot's
// generation, so that call reads and writes a small array that stays in the
// cache instead of an agent's record.
struct NavCrowd::Slot {
    std::uint16_t live = 0;  // the agent's generation while the slot is in use, else 0
    float speed = 0.0f;
};

// Agents bucketed by cell of a grid over the mesh, rebuilt each update with a
// counting pass over the occupied cells only: an occupied cell c holds items
// [cells[c].start, cells[c].start + cells[c].count), every other cell has
// count 0. The update
// touches the cells its agents stand in and reads the cells round them, so
// its cost follows the agents, not the size of the grid.
struct NavCrowd::Grid {
    struct Item {
        int agent;
        // Copied, so the neighbour search and the push-apart read one array.
        float x, y, z, height, radius, range;
        float dx, dz;  // this round's push
    };
    // An item's neighbours (item indices), nearest first: written in item
    // order by the search and read in item order by the push-apart. The
    // steering reads them in the agents' order, and takes each neighbour's
    // offset (from it to the agent, on the ground) from here rather than
    // from the neighbour's item, which lies anywhere in the grid's order.
    struct Hood {
        int count;
        int item[MAX_NEIGHBOURS];
        float distSqr[MAX_NEIGHBOURS];
        float dx[MAX_NEIGHBOURS], dz[MAX_NEIGHBOURS];
    };
    float originX = 0.0f, originZ = 0.0f, cell = GRID_CELL;
    int width = 1, depth = 1;
    struct Cell {
        int start = 0;  // meaningful where count > 0
        int count = 0;  // 0 outside the occupied cells
    };
    std::vector<Cell> cells;    // by cell, a run of items each
    std::vector<int> occupied;  // the cells with agents, in order of first agent
    std::vector<int> cellOf;    // by place in the active list, while sorting
    std::vector<int> itemOf;    // by place in the active list: its item of the last update, -1: none
    std::vector<Item> staged;   // by place in the active list, while sorting
    std::vector<Item> items;
    std::vector<Hood> hoods;  // by item

    void Cover(const NavBounds& b) {
        originX = b.Min.x - GRID_MARGIN;
        originZ = b.Min.z - GRID_MARGIN;
        const float sx = b.Max.x - b.Min.x + 2.0f * GRID_MARGIN;
        const float sz = b.Max.z - b.Min.z + 2.0f * GRID_MARGIN;
        cell = GRID_CELL;
        while ((sx / cell + 1.0f) * (sz / cell + 1.0f) > static_cast<float>(GRID_MAX_CELLS)) cell *= 2.0f;
        width = std::max(1, static_cast<int>(std::ceil(sx / cell)));
        depth = std::max(1, static_cast<int>(std::ceil(sz / cell)));
        cells.assign(static_cast<std::size_t>(width * depth), Cell{});
    }
    int Column(float x) const { return std::clamp(static_cast<int>(std::floor((x - originX) / cell)), 0, width - 1); }
    int Row(float z) const { return std::clamp(static_cast<int>(std::floor((z - originZ) / cell)), 0, depth - 1); }
    int CellOf(const float* pos) const { return Row(pos[2]) * width + Column(pos[0]); }
};

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents) : m_mesh(mesh) {
    m_maxAgents = std::clamp(maxAgents, 1, MAX_AGENTS);
    m_query = dtAllocNavMeshQuery();
    m_pathQuery = dtAllocNavMeshQuery();
    m_avoidance = dtAllocObstacleAvoidanceQuery();
    const bool ok = m_query != nullptr && m_pathQuery != nullptr && m_avoidance != nullptr &&
                    dtStatusSucceed(m_query->init(mesh.Detour(), QUERY_NODES)) &&
                    dtStatusSucceed(m_pathQuery->init(mesh.Detour(), QUERY_NODES)) &&
                    m_avoidance->init(MAX_NEIGHBOURS, 8);
    m_agents = std::make_unique<Agent[]>(static_cast<std::size_t>(m_maxAgents));
    m_slots = std::make_unique<Slot[]>(static_cast<std::size_t>(m_maxAgents));
    m_corridors = std::make_unique<dtPathCorridor[]>(static_cast<std::size_t>(m_maxAgents));
    m_boundaries = std::make_unique<dtLocalBoundary[]>(static_cast<std::size_t>(m_maxAgents));
    for (int i = 0; ok && i < m_maxAgents; ++i) {
        if (!m_corridors[static_cast<std::size_t>(i)].init(MAX_CORRIDOR)) {
            dtFreeNavMeshQuery(m_query);
            m_query = nullptr;
            break;
        }
    }
    if (!ok || m_query == nullptr) {
        dtFreeNavMeshQuery(m_query);
        dtFreeNavMeshQuery(m_pathQuery);
        dtFreeObstacleAvoidanceQuery(m_avoidance);
        m_query = nullptr;
        m_pathQuery = nullptr;
        m_avoidance = nullptr;
        return;
    }
    m_grid = std::make_unique<Grid>();
    m_grid->Cover(mesh.Bounds());
    m_grid->items.resize(static_cast<std::size_t>(m_maxAgents));
    m_grid->hoods.resize(static_cast<std::size_t>(m_maxAgents));
    m_grid->occupied.reserve(static_cast<std::size_t>(m_maxAgents));
    m_grid->cellOf.resize(static_cast<std::size_t>(m_maxAgents));
    m_grid->itemOf.assign(static_cast<std::size_t>(m_maxAgents), -1);
    m_grid->staged.resize(static_cast<std::size_t>(m_maxAgents));
    m_active.reserve(static_cast<std::size_t>(m_maxAgents));
    // Free slots, lowest on top.
    m_free.resize(static_cast<std::size_t>(m_maxAgents));
    for (int i = 0; i < m_maxAgents; ++i) m_free[static_cast<std::size_t>(i)] = m_maxAgents - 1 - i;
    m_requests.reserve(static_cast<std::size_t>(m_maxAgents) * 2);
    m_scratchPolys.resize(NavMesh::MAX_PATH_POLYS);
}

void NavCrowd::SetCornerRefreshUpdates(int updates) {
    m_cornerRefresh = static_cast<std::uint8_t>(std::clamp(updates, 1, 255));
}

int NavCrowd::Neighbours(NavAgentId agent, std::span<NavAgentId> out) const {
    const Agent* a = Find(agent);
    if (a == nullptr || m_grid == nullptr) return 0;
    const int item = m_grid->itemOf[static_cast<std::size_t>(a->activeIndex)];
    if (item < 0) return 0;
    const Grid::Hood& hood = m_grid->hoods[static_cast<std::size_t>(item)];
    const int n = std::min(hood.count, static_cast<int>(out.size()));
    for (int j = 0; j < n; ++j) {
        const int slot = m_grid->items[static_cast<std::size_t>(hood.item[j])].agent;
        out[static_cast<std::size_t>(j)] = MakeId(slot, m_agents[static_cast<std::size_t>(slot)].generation);
    }
    return n;
}

NavCrowd::~NavCrowd() {
    dtFreeObstacleAvoidanceQuery(m_avoidance);
    dtFreeNavMeshQuery(m_pathQuery);
    dtFreeNavMeshQuery(m_query);
}


const NavCrowd::Agent* NavCrowd::Find(NavAgentId agent) const {
    if (m_query == nullptr || agent < 0) {
        return nullptr;
    }
    const int index = agent & ((1 << SLOT_BITS) - 1);
    const int generation = agent >> SLOT_BITS;
    if (index >= m_maxAgents) {
        return nullptr;
    }
    const Agent& a = m_agents[static_cast<std::size_t>(index)];
    return a.inUse && a.generation == generation ? &a : nullptr;
}

NavCrowd::Agent* NavCrowd::Find(NavAgentId agent) {
    return const_cast<Agent*>(static_cast<const NavCrowd*>(this)->Find(agent));
}

std::size_t NavCrowd::IndexOf(const Agent& a) const {
    return static_cast<std::size_t>(&a - m_agents.get());
}

dtPathCorridor& NavCrowd::Corridor(const Agent& a) const {
    return m_corridors[IndexOf(a)];
}

dtLocalBoundary& NavCrowd::Boundary(const Agent& a) const {
    return m_boundaries[IndexOf(a)];
}

NavAgentId NavCrowd::AddAgent(glm::vec3 position, const NavAgentParams& params) {
    if (m_query == nullptr) {
        return INVALID_AGENT;
    }
    dtPolyRef ref = 0;
    float nearest[3];
    m_query->findNearestPoly(&position.x, SNAP_EXTENTS, &m_mesh.Filter(), &ref, nearest);
    if (ref == 0) {
        return INVALID_AGENT;
    }
    if (m_free.empty()) {
        return INVALID_AGENT;
    }
    const int index = m_free.back();
    m_free.pop_back();
    Agent& a = m_agents[static_cast<std::size_t>(index)];
    a.inUse = true;
    m_slots[static_cast<std::size_t>(index)].live = a.generation;
    a.activeIndex = static_cast<int>(m_active.size());
    m_active.push_back(index);
    a.radius = std::max(params.Radius, 0.01f);
    a.height = std::max(params.Height, 0.01f);
    a.maxAcceleration = std::max(params.Acceleration, 0.0f);
    m_slots[static_cast<std::size_t>(index)].speed = std::max(params.Speed, 0.0f);
    a.separationWeight = std::max(params.SeparationWeight, 0.0f);
    a.avoidance = static_cast<std::uint8_t>(params.Avoidance);
    a.queryRange = a.radius * (a.avoidance == 0 ? QUERY_RANGE_PLAIN : QUERY_RANGE_AVOIDING);
    a.stoppingDistance = std::max(params.StoppingDistance, 0.0f);
    a.stopped = false;
    Corridor(a).reset(ref, nearest);
    Boundary(a).reset();
    dtVcopy(a.pos, nearest);
    // Spread the shortcut searches and corner pulls over time, so a wave
    // spawned at once does not do them all in the same update.
    a.topologyTime = static_cast<float>(index % 16) * (TOPOLOGY_SECONDS / 16.0f);
    ClearTarget(a);
    a.cornerAge = static_cast<std::uint8_t>(index % m_cornerRefresh);
    a.hasDestination = false;
    a.arrived = false;
    if (m_grid != nullptr) m_grid->itemOf[static_cast<std::size_t>(a.activeIndex)] = -1;
    ++m_agentCount;
    return MakeId(index, a.generation);
}

void NavCrowd::ClearTarget(Agent& a) {
    a.target = Target::NONE;
    a.targetRef = 0;
    a.partial = false;
    dtVset(a.targetPos, 0, 0, 0);
    dtVset(a.dvel, 0, 0, 0);
    dtVset(a.nvel, 0, 0, 0);
    a.desiredSpeed = 0.0f;
    a.cornerCount = 0;
    a.cornersStale = true;
}

void NavCrowd::Forget(const Agent& a) {
    if (m_searching == static_cast<int>(IndexOf(a))) {
        m_searching = INVALID_AGENT;
    }
}

void NavCrowd::RemoveAgent(NavAgentId agent) {
    Agent* a = Find(agent);
    if (a == nullptr) {
        return;
    }
    Forget(*a);
    ClearTarget(*a);
    dtVset(a->vel, 0, 0, 0);
    a->inUse = false;
    m_slots[IndexOf(*a)].live = 0;
    // The last agent of the dense list takes the place of the one leaving.
    const int last = m_active.back();
    m_active[static_cast<std::size_t>(a->activeIndex)] = last;
    m_agents[static_cast<std::size_t>(last)].activeIndex = a->activeIndex;
    // The agent moved into the place keeps its neighbours of the last update.
    m_grid->itemOf[static_cast<std::size_t>(a->activeIndex)] = m_grid->itemOf[m_active.size() - 1];
    m_active.pop_back();
    a->activeIndex = -1;
    m_free.push_back(static_cast<int>(IndexOf(*a)));
    // Generations stay positive and never 0, so ids are never INVALID_AGENT.
    a->generation = static_cast<std::uint16_t>(a->generation % 0x7FFF + 1);
    a->hasDestination = false;
    a->arrived = false;
    --m_agentCount;
}

bool NavCrowd::Contains(NavAgentId agent) const {
    return Find(agent) != nullptr;
}

float NavCrowd::StraightDistanceToDestination(const Agent& a) const {
    return glm::distance(ToGlm(a.pos), a.destination);
}

bool NavCrowd::ReachedDirectly(const Agent& a, const glm::vec3& target) const {
    const dtPolyRef start = Corridor(a).getFirstPoly();
    if (start == 0) {
        return false;
    }
    float t = 0.0f;
    float normal[3];
    int npath = 0;
    const dtStatus status = m_query->raycast(start, a.pos, &target.x, &m_mesh.Filter(), &t, normal,
                                             const_cast<dtPolyRef*>(m_scratchPolys.data()), &npath,
                                             static_cast<int>(m_scratchPolys.size()));
    return dtStatusSucceed(status) && t >= FLT_MAX;
}

void NavCrowd::Request(Agent& a) {
    Forget(a);  // a search for an older destination is of no use
    a.target = Target::REQUESTING;
    if (!a.queued) {
        a.queued = true;
        if (m_requestHead > 0 && m_requests.size() == m_requests.capacity()) {
            m_requests.erase(m_requests.begin(), m_requests.begin() + static_cast<std::ptrdiff_t>(m_requestHead));
            m_requestHead = 0;
        }
        m_requests.push_back(static_cast<int>(IndexOf(a)));
    }
}

bool NavCrowd::SetDestination(NavAgentId agent, glm::vec3 target) {
    Agent* a = Find(agent);
    if (a == nullptr) {
        return false;
    }
    // Asking again for the very same point changes nothing (a chaser re-aiming
    // at a target that stands still), unless that point was already reached
    // and the agent has been pushed off since.
    if (a->hasDestination && !a->arrived && a->requested == target && a->target != Target::FAILED) {
        return true;
    }
    dtPolyRef ref = 0;
    float nearest[3];
    m_query->findNearestPoly(&target.x, SNAP_EXTENTS, &m_mesh.Filter(), &ref, nearest);
    if (ref == 0) {
        return false;
    }
    a->requested = target;
    const bool hadDestination = a->hasDestination;
    a->destination = ToGlm(nearest);
    a->hasDestination = true;

    // Already within stopping distance with a clear line: nothing to walk.
    if (a->stoppingDistance > 0.0f && StraightDistanceToDestination(*a) <= a->stoppingDistance &&
        ReachedDirectly(*a, a->destination)) {
        Forget(*a);
        ClearTarget(*a);
        a->arrived = true;
        return true;
    }
    a->arrived = false;

    // A small move of a known end slides the corridor instead of searching again.
    if (hadDestination && a->target == Target::VALID && !a->partial &&
        dtVdist(a->targetPos, nearest) < SLIDE_TARGET_DISTANCE) {
        if (Corridor(*a).moveTargetPosition(nearest, m_query, &m_mesh.Filter()) &&
            dtVdist2D(Corridor(*a).getTarget(), nearest) < SLIDE_TOLERANCE) {
            a->targetRef = Corridor(*a).getLastPoly();
            dtVcopy(a->targetPos, Corridor(*a).getTarget());
            return true;
        }
    }
    // A pending request for nearly the same point keeps its place in the queue.
    if (a->target == Target::REQUESTING && dtVdist(a->targetPos, nearest) < SLIDE_TOLERANCE) {
        return true;
    }
    a->targetRef = ref;
    dtVcopy(a->targetPos, nearest);
    a->partial = false;
    Request(*a);
    return true;
}

void NavCrowd::ResetPath(NavAgentId agent) {
    Agent* a = Find(agent);
    if (a == nullptr) {
        return;
    }
    Forget(*a);
    ClearTarget(*a);
    a->hasDestination = false;
    a->arrived = false;
}

bool NavCrowd::Warp(NavAgentId agent, glm::vec3 position) {
    Agent* a = Find(agent);
    if (a == nullptr) {
        return false;
    }
    dtPolyRef ref = 0;
    float nearest[3];
    m_query->findNearestPoly(&position.x, SNAP_EXTENTS, &m_mesh.Filter(), &ref, nearest);
    if (ref == 0) {
        return false;
    }
    Forget(*a);
    ClearTarget(*a);
    Corridor(*a).reset(ref, nearest);
    Boundary(*a).reset();
    m_grid->itemOf[static_cast<std::size_t>(a->activeIndex)] = -1;
    dtVset(a->vel, 0, 0, 0);
    dtVcopy(a->pos, nearest);
    a->hasDestination = false;
    a->arrived = false;
    return true;
}

void NavCrowd::SetStopped(NavAgentId agent, bool stopped) {
    if (Agent* a = Find(agent); a != nullptr) {
        a->stopped = stopped;
    }
}

bool NavCrowd::IsStopped(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr && a->stopped;
}

NavCrowd::Slot* NavCrowd::FindSlot(NavAgentId agent) const {
    if (m_query == nullptr || agent < 0) return nullptr;
    const int index = agent & ((1 << SLOT_BITS) - 1);
    if (index >= m_maxAgents) return nullptr;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    return slot.live == (agent >> SLOT_BITS) ? &slot : nullptr;
}

void NavCrowd::SetSpeed(NavAgentId agent, float speed) {
    if (Slot* slot = FindSlot(agent); slot != nullptr) slot->speed = std::max(speed, 0.0f);
}

float NavCrowd::GetSpeed(NavAgentId agent) const {
    const Slot* slot = FindSlot(agent);
    return slot != nullptr ? slot->speed : 0.0f;
}

void NavCrowd::SetAcceleration(NavAgentId agent, float acceleration) {
    if (Agent* a = Find(agent); a != nullptr) {
        a->maxAcceleration = std::max(acceleration, 0.0f);
    }
}

void NavCrowd::SetStoppingDistance(NavAgentId agent, float distance) {
    if (Agent* a = Find(agent); a != nullptr) {
        a->stoppingDistance = std::max(distance, 0.0f);
    }
}

float NavCrowd::GetStoppingDistance(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr ? a->stoppingDistance : 0.0f;
}

bool NavCrowd::PathPending(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr && !a->arrived && a->target == Target::REQUESTING;
}

bool NavCrowd::HasPath(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr && !a->arrived && a->target == Target::VALID;
}

float NavCrowd::RemainingAlongCorners(const Agent& a) const {
    // Along the corners kept for steering; past the last known corner,
    // straight on to the path's end.
    float distance = 0.0f;
    const float* from = a.pos;
    for (int i = 0; i < a.cornerCount; ++i) {
        const float* corner = &a.corners[i * 3];
        distance += dtVdist(from, corner);
        from = corner;
    }
    if ((a.cornerFlags[a.cornerCount - 1] & DT_STRAIGHTPATH_END) == 0) {
        distance += dtVdist(from, Corridor(a).getTarget());
    }
    return distance;
}

float NavCrowd::RemainingDistance(NavAgentId agent) const {
    const Agent* a = Find(agent);
    if (a == nullptr || !a->hasDestination) {
        return 0.0f;
    }
    if (a->arrived || a->target != Target::VALID || a->cornerCount == 0) {
        return StraightDistanceToDestination(*a);
    }
    return RemainingAlongCorners(*a);
}

glm::vec3 NavCrowd::Destination(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr ? a->destination : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Position(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr ? ToGlm(a->pos) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Velocity(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr ? ToGlm(a->vel) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::DesiredVelocity(NavAgentId agent) const {
    const Agent* a = Find(agent);
    return a != nullptr ? ToGlm(a->dvel) : glm::vec3(0.0f);
}

// ---- path searches ------------------------------------------------------------

void NavCrowd::FinishSearch() {
    Agent& a = m_agents[static_cast<std::size_t>(m_searching)];
    m_searching = INVALID_AGENT;
    int count = 0;
    dtPolyRef* path = m_scratchPolys.data();
    // A search that could not reach the target ends at the polygon nearest to it.
    const dtStatus status = m_pathQuery->finalizeSlicedFindPath(path, &count, MAX_CORRIDOR);
    if (dtStatusFailed(status) || count == 0) {
        a.target = Target::FAILED;
        a.cornerCount = 0;
        return;
    }
    float end[3];
    if (path[count - 1] != a.targetRef) {
        // Out of reach: walk to the nearest point of the last polygon found.
        if (dtStatusFailed(m_query->closestPointOnPoly(path[count - 1], a.targetPos, end, nullptr))) {
            a.target = Target::FAILED;
            a.cornerCount = 0;
            return;
        }
        a.partial = true;
    } else {
        dtVcopy(end, a.targetPos);
        a.partial = false;
    }
    Corridor(a).setCorridor(end, path, count);
    // The agent may have walked on while the search ran: join its position.
    Corridor(a).movePosition(a.pos, m_query, &m_mesh.Filter());
    Boundary(a).reset();
    a.target = Target::VALID;
    a.cornersStale = true;
}

void NavCrowd::ServePathRequests() {
    int budget = PATH_STEPS_PER_UPDATE;
    while (budget > 0) {
        if (m_searching == INVALID_AGENT) {
            if (m_requestHead >= m_requests.size()) {
                m_requests.clear();
                m_requestHead = 0;
                return;
            }
            const int id = m_requests[m_requestHead++];
            Agent& a = m_agents[static_cast<std::size_t>(id)];
            a.queued = false;
            if (!a.inUse || a.target != Target::REQUESTING) {
                continue;
            }
            const dtPolyRef start = Corridor(a).getFirstPoly();
            if (start == 0 || dtStatusFailed(m_pathQuery->initSlicedFindPath(start, a.targetRef, a.pos, a.targetPos,
                                                                             &m_mesh.Filter()))) {
                a.target = Target::FAILED;
                continue;
            }
            m_searching = id;
        }
        int done = 0;
        const dtStatus status = m_pathQuery->updateSlicedFindPath(budget, &done);
        budget -= std::max(done, 1);
        if (dtStatusInProgress(status)) {
            continue;  // the budget is spent; go on next update
        }
        FinishSearch();
    }
}

// ---- the update ------------------------------------------------------------------

void NavCrowd::FindNeighbours() {
    Grid& g = *m_grid;
    // Counting sort over the occupied cells: last update's cells are emptied,
    // this update's counted, given their runs, then filled (the counts
    // serving as cursors come back to the counts). The agents are read once,
    // in the order of the active list, into a staging copy; the items are
    // filled from it.
    for (int c : g.occupied) g.cells[static_cast<std::size_t>(c)].count = 0;
    g.occupied.clear();
    const std::size_t active = m_active.size();
    for (std::size_t i = 0; i < active; ++i) {
        const int id = m_active[i];
        const Agent& a = m_agents[static_cast<std::size_t>(id)];
        g.staged[i] = Grid::Item{id, a.pos[0], a.pos[1], a.pos[2], a.height, a.radius, a.queryRange, 0.0f, 0.0f};
        const int c = g.CellOf(a.pos);
        g.cellOf[i] = c;
        if (g.cells[static_cast<std::size_t>(c)].count++ == 0) g.occupied.push_back(c);
    }
    int run = 0;
    for (int c : g.occupied) {
        Grid::Cell& cell = g.cells[static_cast<std::size_t>(c)];
        cell.start = run;
        run += cell.count;
        cell.count = 0;
    }
    for (std::size_t i = 0; i < active; ++i) {
        Grid::Cell& cell = g.cells[static_cast<std::size_t>(g.cellOf[i])];
        const int k = cell.start + cell.count++;
        g.items[static_cast<std::size_t>(k)] = g.staged[i];
        g.itemOf[i] = k;
    }
    // The nearest few within each agent's range, nearest first, looked for
    // ring by ring of cells round the agent's own: a ring no nearer than the
    // farthest of a full set ends the search, so in a packed horde the first
    // rings decide and the work per agent stays the same however dense it is.
    // The search reads the items alone and writes the hoods in item order.
    const int count = static_cast<int>(active);
    for (int self = 0; self < count; ++self) {
        const Grid::Item& me = g.items[static_cast<std::size_t>(self)];
        Grid::Hood& hood = g.hoods[static_cast<std::size_t>(self)];
        hood.count = 0;
        const float r = me.range;
        const float rangeSqr = r * r;
        // Candidates in range are picked out without branching (most of a
        // crowded cell is out of range, and a branch on each would
        // mispredict), then kept nearest first.
        constexpr int BATCH = 64;
        int inRange[BATCH];
        float inRangeDistSqr[BATCH];
        float inRangeDx[BATCH];
        float inRangeDz[BATCH];
        const auto keep = [&hood](int k, float d2, float dx, float dz) {
            int at = hood.count;
            if (at == MAX_NEIGHBOURS && d2 >= hood.distSqr[MAX_NEIGHBOURS - 1]) return;
            if (at == MAX_NEIGHBOURS) --at;
            while (at > 0 && hood.distSqr[at - 1] > d2) {
                hood.item[at] = hood.item[at - 1];
                hood.distSqr[at] = hood.distSqr[at - 1];
                hood.dx[at] = hood.dx[at - 1];
                hood.dz[at] = hood.dz[at - 1];
                --at;
            }
            hood.item[at] = k;
            hood.distSqr[at] = d2;
            hood.dx[at] = dx;
            hood.dz[at] = dz;
            hood.count = std::min(hood.count + 1, MAX_NEIGHBOURS);
        };
        const auto scanRun = [&](int k, int end) {
            while (k < end) {
                const int batchEnd = std::min(end, k + BATCH);
                // Once the set is full only nearer ones can enter it: in a
                // pile every agent round is in range, and this keeps most of
                // them from the sorted insert.
                const float worst = hood.count == MAX_NEIGHBOURS ? hood.distSqr[MAX_NEIGHBOURS - 1] : FLT_MAX;
                int found = 0;
                for (; k < batchEnd; ++k) {
                    const Grid::Item& item = g.items[static_cast<std::size_t>(k)];
                    const float dx = me.x - item.x;
                    const float dz = me.z - item.z;
                    const float d2 = dx * dx + dz * dz;
                    const bool near = (d2 <= rangeSqr) & (d2 < worst) & (k != self) &
                                      (std::abs(me.y - item.y) < (me.height + item.height) * 0.5f);
                    inRange[found] = k;
                    inRangeDistSqr[found] = d2;
                    inRangeDx[found] = dx;
                    inRangeDz[found] = dz;
                    found += near ? 1 : 0;
                }
                for (int i = 0; i < found; ++i) {
                    keep(inRange[i], inRangeDistSqr[i], inRangeDx[i], inRangeDz[i]);
                }
            }
        };
        // Cells x0..x1 of a row: the items of consecutive occupied cells
        // lie one after the other, so they are scanned as one run.
        const auto scanRow = [&](int row, int x0, int x1) {
            const Grid::Cell* cells = &g.cells[static_cast<std::size_t>(row * g.width)];
            int runStart = 0, runEnd = 0;
            for (int column = x0; column <= x1; ++column) {
                const Grid::Cell& cell = cells[column];
                if (cell.count == 0) continue;
                if (cell.start != runEnd) {
                    scanRun(runStart, runEnd);
                    runStart = cell.start;
                }
                runEnd = cell.start + cell.count;
            }
            scanRun(runStart, runEnd);
        };
        const int cx = g.Column(me.x), cz = g.Row(me.z);
        const float fx = me.x - (g.originX + static_cast<float>(cx) * g.cell);
        const float fz = me.z - (g.originZ + static_cast<float>(cz) * g.cell);
        if (!(fx >= 0.0f && fx <= g.cell && fz >= 0.0f && fz <= g.cell)) {
            // Off the grid (kept in a border cell): every cell of the range.
            for (int row = g.Row(me.z - r); row <= g.Row(me.z + r); ++row) scanRow(row, g.Column(me.x - r), g.Column(me.x + r));
            continue;
        }
        // Agents kept in border cells from beyond the grid are farther than
        // their cells, so the bound on a ring's distance holds for them too.
        const float edge = std::min(std::min(fx, g.cell - fx), std::min(fz, g.cell - fz));
        // A cell of the first ring is read only if its nearest point could
        // hold one of the set: in a pile the agent's own cell fills the set
        // with agents a few centimetres off, and most of the ring is then
        // passed by (it nearly halves the agents looked at round 8,000). The
        // bound holds for agents kept in border cells from beyond the grid
        // too, as they are farther than their cells.
        const auto scanNear = [&](int column, int row, float d2) {
            if (column < 0 || column >= g.width || row < 0 || row >= g.depth) return;
            const Grid::Cell& cell = g.cells[static_cast<std::size_t>(row * g.width + column)];
            if (cell.count == 0 || d2 > rangeSqr) return;
            if (hood.count == MAX_NEIGHBOURS && d2 >= hood.distSqr[MAX_NEIGHBOURS - 1]) return;
            scanRun(cell.start, cell.start + cell.count);
        };
        scanRow(cz, cx, cx);
        for (int ring = 1;; ++ring) {
            const float nearest = static_cast<float>(ring - 1) * g.cell + edge;
            if (nearest > r) break;
            if (hood.count == MAX_NEIGHBOURS && nearest * nearest >= hood.distSqr[MAX_NEIGHBOURS - 1]) break;
            if (ring == 1) {
                // The cells across the edges, nearest first, then the corners.
                const bool west = fx < g.cell - fx, south = fz < g.cell - fz;
                const int xNear = west ? cx - 1 : cx + 1, xFar = west ? cx + 1 : cx - 1;
                const int zNear = south ? cz - 1 : cz + 1, zFar = south ? cz + 1 : cz - 1;
                const float gxNear = std::min(fx, g.cell - fx), gxFar = std::max(fx, g.cell - fx);
                const float gzNear = std::min(fz, g.cell - fz), gzFar = std::max(fz, g.cell - fz);
                scanNear(xNear, cz, gxNear * gxNear);
                scanNear(cx, zNear, gzNear * gzNear);
                scanNear(xFar, cz, gxFar * gxFar);
                scanNear(cx, zFar, gzFar * gzFar);
                scanNear(xNear, zNear, gxNear * gxNear + gzNear * gzNear);
                scanNear(xNear, zFar, gxNear * gxNear + gzFar * gzFar);
                scanNear(xFar, zNear, gxFar * gxFar + gzNear * gzNear);
                scanNear(xFar, zFar, gxFar * gxFar + gzFar * gzFar);
                continue;
            }
            // Farther rings are reached in sparse crowds, whose cells are
            // mostly empty: a row's cells are read as runs without the bound.
            const int x0 = std::max(cx - ring, 0), x1 = std::min(cx + ring, g.width - 1);
            if (cz - ring >= 0) scanRow(cz - ring, x0, x1);
            if (cz + ring < g.depth) scanRow(cz + ring, x0, x1);
            for (int row = std::max(cz - ring + 1, 0); row <= std::min(cz + ring - 1, g.depth - 1); ++row) {
                if (cx - ring >= 0) scanRow(row, cx - ring, cx - ring);
                if (cx + ring < g.width) scanRow(row, cx + ring, cx + ring);
            }
        }
    }
}

void NavCrowd::RefreshCorners(Agent& a) {
    if (a.target == Target::NONE || a.target == Target::FAILED) {
        a.cornerCount = 0;
        return;
    }
    const dtPolyRef first = Corridor(a).getFirstPoly();
    bool pull = a.cornersStale || first != a.cornersFrom || a.cornerCount == 0 ||
                ++a.cornerAge >= m_cornerRefresh;
    // About to pass the first corner: the next one must be known now.
    if (!pull && dtVdist2DSqr(a.pos, a.corners) < a.radius * a.radius) pull = true;
    if (pull) {
        a.cornerCount = Corridor(a).findCorners(a.corners, a.cornerFlags, a.cornerPolys, MAX_CORNERS, m_query,
                                               &m_mesh.Filter());
        a.cornersFrom = first;
        a.cornerAge = 0;
        a.cornersStale = false;
        return;
    }
    // Between pulls the path's end may slide (a chased target); follow it.
    const int last = a.cornerCount - 1;
    if ((a.cornerFlags[last] & DT_STRAIGHTPATH_END) != 0) dtVcopy(&a.corners[last * 3], Corridor(a).getTarget());
}

void NavCrowd::Steer(Agent& a, int item) {
    const Grid::Hood& hood = m_grid->hoods[static_cast<std::size_t>(item)];
    float dvel[3] = {0, 0, 0};
    a.desiredSpeed = 0.0f;
    if (!a.stopped && a.cornerCount > 0 && a.target != Target::NONE && a.target != Target::FAILED) {
        // Aim past the first corner toward the second, so turns are rounded.
        const float* p0 = a.corners;
        const float* p1 = &a.corners[std::min(1, a.cornerCount - 1) * 3];
        float dir0[3], dir1[3];
        dtVsub(dir0, p0, a.pos);
        dtVsub(dir1, p1, a.pos);
        dir0[1] = 0;
        dir1[1] = 0;
        const float len0 = dtVlen(dir0);
        const float len1 = dtVlen(dir1);
        if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
        dvel[0] = dir0[0] - dir1[0] * len0 * 0.5f;
        dvel[2] = dir0[2] - dir1[2] * len0 * 0.5f;
        if (dtVlenSqr(dvel) > 1e-12f) dtVnormalize(dvel);
        // Slow down over the last two radii of the path.
        const float slowDown = a.radius * 2.0f;
        float toGoal = slowDown;
        if ((a.cornerFlags[a.cornerCount - 1] & DT_STRAIGHTPATH_END) != 0) {
            toGoal = std::min(dtVdist2D(a.pos, &a.corners[(a.cornerCount - 1) * 3]), slowDown);
        }
        a.desiredSpeed = m_slots[IndexOf(a)].speed;
        dtVscale(dvel, dvel, a.desiredSpeed * toGoal / slowDown);
    }
    // Separation: push away from neighbours inside the query range.
    if (!a.stopped && a.separationWeight > 0.0f && hood.count > 0) {
        const float invRange = 1.0f / a.queryRange;
        float push[3] = {0, 0, 0};
        float w = 0.0f;
        // The agent has not moved since the search: its offsets still hold.
        for (int j = 0; j < hood.count; ++j) {
            float diff[3] = {hood.dx[j], 0.0f, hood.dz[j]};
            const float d2 = dtVlenSqr(diff);
            if (d2 < 0.00001f || d2 > a.queryRange * a.queryRange) continue;
            const float d = std::sqrt(d2);
            const float weight = a.separationWeight * (1.0f - (d * invRange) * (d * invRange));
            dtVmad(push, push, diff, weight / d);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            dtVmad(dvel, dvel, push, 1.0f / w);
            const float s2 = dtVlenSqr(dvel);
            const float want2 = a.desiredSpeed * a.desiredSpeed;
            if (s2 > want2) dtVscale(dvel, dvel, s2 > 0.0f ? want2 / s2 : 0.0f);
        }
    }
    dtVcopy(a.dvel, dvel);
}

void NavCrowd::PlanVelocity(Agent& a) {
    if (a.avoidance == 0 || a.stopped) {
        dtVcopy(a.nvel, a.dvel);
        return;
    }
    // Walls near the agent, refreshed when it has moved a quarter of its range.
    const float refresh = a.queryRange * 0.25f;
    if (dtVdist2DSqr(a.pos, Boundary(a).getCenter()) > refresh * refresh ||
        !Boundary(a).isValid(m_query, &m_mesh.Filter())) {
        Boundary(a).update(Corridor(a).getFirstPoly(), a.pos, a.queryRange, m_query, &m_mesh.Filter());
    }
    m_avoidance->reset();
    const Grid::Hood& hood = m_grid->hoods[static_cast<std::size_t>(m_grid->itemOf[static_cast<std::size_t>(a.activeIndex)])];
    for (int j = 0; j < hood.count; ++j) {
        const Agent& n = m_agents[static_cast<std::size_t>(m_grid->items[static_cast<std::size_t>(hood.item[j])].agent)];
        m_avoidance->addCircle(n.pos, n.radius, n.vel, n.dvel);
    }
    for (int j = 0; j < Boundary(a).getSegmentCount(); ++j) {
        const float* seg = Boundary(a).getSegment(j);
        if (dtTriArea2D(a.pos, seg, seg + 3) < 0.0f) continue;  // facing away
        m_avoidance->addSegment(seg, seg + 3);
    }
    m_avoidance->sampleVelocityAdaptive(a.pos, a.radius, a.desiredSpeed, a.vel, a.dvel, a.nvel, &AvoidancePreset(a.avoidance));
}

void NavCrowd::ResolveCollisions() {
    // Overlapping neighbours push each other apart, a share each, in a few
    // rounds, on the grid's copies of the positions.
    std::vector<Grid::Item>& items = m_grid->items;
    const std::vector<Grid::Hood>& hoods = m_grid->hoods;
    const std::vector<int>& itemOf = m_grid->itemOf;
    const std::size_t count = m_active.size();
    // Agents are read and written in the active list's order (their memory's).
    for (std::size_t i = 0; i < count; ++i) {
        const Agent& a = m_agents[static_cast<std::size_t>(m_active[i])];
        Grid::Item& item = items[static_cast<std::size_t>(itemOf[i])];
        item.x = a.pos[0];
        item.z = a.pos[2];
    }
    for (int iter = 0; iter < COLLISION_ITERATIONS; ++iter) {
        for (std::size_t k = 0; k < count; ++k) {
            Grid::Item& me = items[k];
            const Grid::Hood& hood = hoods[k];
            float px = 0.0f, pz = 0.0f;
            float w = 0.0f;
            for (int j = 0; j < hood.count; ++j) {
                const Grid::Item& n = items[static_cast<std::size_t>(hood.item[j])];
                float dx = me.x - n.x;
                float dz = me.z - n.z;
                const float reach = me.radius + n.radius;
                const float d2 = dx * dx + dz * dz;
                if (d2 > reach * reach) continue;
                const float d = std::sqrt(d2);
                float pen;
                if (d < 0.0001f) {
                    // On top of each other: part sideways, opposite ways.
                    const float side = me.agent > n.agent ? 1.0f : -1.0f;
                    const Agent& a = m_agents[static_cast<std::size_t>(me.agent)];
                    dx = -a.dvel[2] * side;
                    dz = a.dvel[0] * side;
                    pen = 0.01f;
                } else {
                    pen = (1.0f / d) * ((reach - d) * 0.5f) * COLLISION_RESOLVE_FACTOR;
                }
                px += dx * pen;
                pz += dz * pen;
                w += 1.0f;
            }
            if (w > 0.0001f) {
                px /= w;
                pz /= w;
            }
            me.dx = px;
            me.dz = pz;
        }
        for (std::size_t k = 0; k < count; ++k) {
            items[k].x += items[k].dx;
            items[k].z += items[k].dz;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        Agent& a = m_agents[static_cast<std::size_t>(m_active[i])];
        const Grid::Item& item = items[static_cast<std::size_t>(itemOf[i])];
        a.pos[0] = item.x;
        a.pos[2] = item.z;
    }
}

void NavCrowd::MoveOnMesh(Agent& a) {
    // Slides the wanted position along the mesh and follows it with the corridor.
    Corridor(a).movePosition(a.pos, m_query, &m_mesh.Filter());
    dtVcopy(a.pos, Corridor(a).getPos());
    if (a.target == Target::NONE || a.target == Target::FAILED) {
        // Without a path the corridor is just the polygon underfoot.
        Corridor(a).reset(Corridor(a).getFirstPoly(), a.pos);
    }
}

void NavCrowd::OptimiseOneCorridor(float dt) {
    int best = INVALID_AGENT;
    float bestTime = TOPOLOGY_SECONDS;
    for (int id : m_active) {
        Agent& a = m_agents[static_cast<std::size_t>(id)];
        if (a.target != Target::VALID) continue;
        a.topologyTime += dt;
        if (a.topologyTime >= bestTime) {
            bestTime = a.topologyTime;
            best = id;
        }
    }
    if (best == INVALID_AGENT) return;
    Agent& a = m_agents[static_cast<std::size_t>(best)];
    a.topologyTime = 0.0f;
    if (Corridor(a).optimizePathTopology(m_query, &m_mesh.Filter())) a.cornersStale = true;
}

void NavCrowd::CheckArrivals() {
    for (int id : m_active) {
        Agent& a = m_agents[static_cast<std::size_t>(id)];
        if (a.stopped) {
            dtVset(a.vel, 0, 0, 0);
            continue;
        }
        if (a.hasDestination && !a.arrived && a.stoppingDistance > 0.0f && a.target == Target::VALID &&
            a.cornerCount > 0 && RemainingAlongCorners(a) <= a.stoppingDistance) {
            ClearTarget(a);
            a.arrived = true;
        }
    }
}

void NavCrowd::Update(float dt) {
    if (m_query == nullptr || !(dt > 0.0f)) {
        return;
    }
    ServePathRequests();
    OptimiseOneCorridor(dt);
    FindNeighbours();
    // The agents' own work goes in the order of the active list, which keeps
    // the order of their slots (and so of their memory) until agents leave.
    const std::size_t count = m_active.size();
    bool avoiding = false;
    for (std::size_t i = 0; i < count; ++i) {
        Agent& a = m_agents[static_cast<std::size_t>(m_active[i])];
        RefreshCorners(a);
        Steer(a, m_grid->itemOf[i]);
        avoiding |= a.avoidance != 0;
    }
    // Velocity sampling reads its neighbours' positions and velocities as
    // the update found them, so all of it is done before anyone moves
    // (else an agent would see the neighbours before it in the list moved).
    if (avoiding) {
        for (std::size_t i = 0; i < count; ++i) PlanVelocity(m_agents[static_cast<std::size_t>(m_active[i])]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        Agent& a = m_agents[static_cast<std::size_t>(m_active[i])];
        if (!avoiding) dtVcopy(a.nvel, a.dvel);
        // Acceleration-limited change toward the planned velocity.
        float dv[3];
        dtVsub(dv, a.nvel, a.vel);
        const float ds = dtVlen(dv);
        const float maxDelta = a.maxAcceleration * dt;
        if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
        dtVadd(a.vel, a.vel, dv);
        if (a.stopped) dtVset(a.vel, 0, 0, 0);
        if (dtVlen(a.vel) > 0.0001f) {
            dtVmad(a.pos, a.pos, a.vel, dt);
        } else {
            dtVset(a.vel, 0, 0, 0);
        }
    }
    ResolveCollisions();
    for (int id : m_active) MoveOnMesh(m_agents[static_cast<std::size_t>(id)]);
    CheckArrivals();
}

}  // namespace bt::navigation
