/*
 * Answers point, path and ray questions on a finished Detour mesh. Each question first snaps its
 * input points to nearby polygons, then runs on polygon references through one shared query object
 * and one filter. The filter accepts polygons that carry the walk flag, which is how islands
 * switched off by the builder stay out of results. Path and ray calls write into the same two
 * scratch buffers, so they must not overlap even though they are const.
 */
#include "host/navigation/NavMesh.h"

#include <cfloat>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/geometric.hpp>

namespace bt::navigation {

namespace {
// Caps the nodes one search may open. A search that runs out ends at the best polygon found so
// far, which FindPath then reports as partial.
constexpr int QUERY_NODES = 4096;
// Half sizes, so path ends and ray starts are looked for in a box of 4 x 8 x 4 centred on the
// point.
constexpr float SNAP_EXTENTS[3] = {2.0f, 4.0f, 2.0f};
}  // namespace

// Takes ownership of the mesh. A failed query setup shows only as a null m_query, which the
// builder checks before handing the object out; the other methods use it unchecked.
NavMesh::NavMesh(dtNavMesh* mesh, NavBounds bounds)
    : m_mesh(mesh), m_filter(std::make_unique<dtQueryFilter>()), m_bounds(bounds) {
    m_filter->setIncludeFlags(0x01);  // polygons of detached islands carry no flags
    m_filter->setExcludeFlags(0);
    m_query = dtAllocNavMeshQuery();
    if (m_query != nullptr && dtStatusFailed(m_query->init(m_mesh, QUERY_NODES))) {
        dtFreeNavMeshQuery(m_query);
        m_query = nullptr;
    }
    m_polys.resize(MAX_PATH_POLYS);
    m_straight.resize(static_cast<std::size_t>(MAX_PATH_POLYS) * 3);
}

NavMesh::~NavMesh() {
    // The query holds a pointer into the mesh, so it goes first.
    dtFreeNavMeshQuery(m_query);
    dtFreeNavMesh(m_mesh);
}

std::optional<glm::vec3> NavMesh::SamplePosition(glm::vec3 point, float maxDistance) const {
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(m_query->findNearestPoly(&point.x, extents, m_filter.get(), &ref, nearest)) ||
        ref == 0) {
        return std::nullopt;
    }
    const glm::vec3 p(nearest[0], nearest[1], nearest[2]);
    // The search box is a cube, and its corners lie beyond the radius: with maxDistance 2, a point
    // off by 1.5 on each axis is inside the box but about 2.6 away, so it is rejected here.
    if (glm::distance(p, point) > maxDistance) {
        return std::nullopt;
    }
    return p;
}

bool NavMesh::FindPath(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& corners, bool* partial) const {
    corners.clear();
    if (partial != nullptr) {
        *partial = false;
    }
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float s[3];
    float e[3];
    // The statuses can be ignored because a failed or empty search leaves the reference at 0,
    // tested below.
    m_query->findNearestPoly(&start.x, SNAP_EXTENTS, m_filter.get(), &startRef, s);
    m_query->findNearestPoly(&end.x, SNAP_EXTENTS, m_filter.get(), &endRef, e);
    if (startRef == 0 || endRef == 0) {
        return false;
    }
    int npolys = 0;
    const dtStatus status =
        m_query->findPath(startRef, endRef, s, e, m_filter.get(), m_polys.data(), &npolys, MAX_PATH_POLYS);
    if (dtStatusFailed(status) || npolys == 0) {
        return false;
    }
    float target[3] = {e[0], e[1], e[2]};
    // Detour still succeeds when the goal is unreachable, returning a corridor to the closest
    // polygon it reached; only the last polygon tells the two cases apart.
    const bool isPartial = m_polys[static_cast<std::size_t>(npolys - 1)] != endRef;
    if (isPartial) {
        // Aim at the closest point of the last polygon reached.
        m_query->closestPointOnPoly(m_polys[static_cast<std::size_t>(npolys - 1)], e, target, nullptr);
    }
    if (partial != nullptr) {
        *partial = isPartial || dtStatusDetail(status, DT_PARTIAL_RESULT);
    }
    // Pulls the polygon corridor tight into corners. The limit of 512 corners matches m_straight,
    // which holds three floats for each.
    int ncorners = 0;
    if (dtStatusFailed(m_query->findStraightPath(s, target, m_polys.data(), npolys, m_straight.data(),
                                                 nullptr, nullptr, &ncorners, MAX_PATH_POLYS))) {
        return false;
    }
    corners.reserve(static_cast<std::size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i) {
        const float* v = &m_straight[static_cast<std::size_t>(i) * 3];
        corners.emplace_back(v[0], v[1], v[2]);
    }
    return true;
}

std::optional<glm::vec3> NavMesh::Raycast(glm::vec3 start, glm::vec3 end) const {
    dtPolyRef startRef = 0;
    float s[3];
    m_query->findNearestPoly(&start.x, SNAP_EXTENTS, m_filter.get(), &startRef, s);
    if (startRef == 0) {
        // With no mesh under the start, the walk counts as blocked at once, so the caller gets its
        // own unsnapped point back.
        return glm::vec3(start);
    }
    float t = 0.0f;
    float normal[3];
    int npath = 0;
    if (dtStatusFailed(m_query->raycast(startRef, s, &end.x, m_filter.get(), &t, normal, m_polys.data(),
                                        &npath, MAX_PATH_POLYS))) {
        return glm::vec3(s[0], s[1], s[2]);
    }
    // Detour sets t to FLT_MAX when the ray reaches its end without meeting a wall.
    if (t >= FLT_MAX || t >= 1.0f) {
        return std::nullopt;
    }
    const glm::vec3 from(s[0], s[1], s[2]);
    // t is the fraction walked from the snapped start: from x = 0 to x = 10 with t = 0.25 the hit
    // is at x = 2.5. Height is interpolated along the line too, not read from the surface.
    return from + (end - from) * t;
}

int NavMesh::PolygonCount() const {
    int count = 0;
    const dtNavMesh* mesh = m_mesh;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        // Unused tile slots have no header. Polygons on switched-off islands still count, since
        // they lose only their flags.
        if (tile != nullptr && tile->header != nullptr) {
            count += tile->header->polyCount;
        }
    }
    return count;
}

}  // namespace bt::navigation
