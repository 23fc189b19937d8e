#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace bt::navigation {

struct NavBounds {
    glm::vec3 Min{0.0f};
    glm::vec3 Max{0.0f};
};

// A built navigation mesh with its own query object. Made by NavMeshBuilder.
// Queries are for the main thread only.
class NavMesh {
public:
    static constexpr int MAX_PATH_POLYS = 512;

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Nearest point on the mesh within `maxDistance` of `point` (measured in
    // 3D), or nullopt when there is none.
    [[nodiscard]] std::optional<glm::vec3> SamplePosition(glm::vec3 point, float maxDistance) const;

    // Corner points of the shortest path from `start` to `end` (both snapped to
    // the mesh), start and end included. Returns false when either end is off
    // the mesh or no path exists; a path to the reachable point nearest to an
    // unreachable `end` counts as found and sets *partial.
    bool FindPath(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& corners,
                  bool* partial = nullptr) const;

    // Straight walk along the surface: the point where a line from `start`
    // towards `end` leaves the mesh, or nullopt when it reaches `end` unblocked.
    [[nodiscard]] std::optional<glm::vec3> Raycast(glm::vec3 start, glm::vec3 end) const;

    [[nodiscard]] int PolygonCount() const;
    [[nodiscard]] NavBounds Bounds() const { return m_bounds; }

    [[nodiscard]] dtNavMesh* Detour() const { return m_mesh; }
    [[nodiscard]] const dtQueryFilter& Filter() const { return *m_filter; }

private:
    friend class NavMeshBuilder;
    NavMesh(dtNavMesh* mesh, NavBounds bounds);

    dtNavMesh* m_mesh = nullptr;
    dtNavMeshQuery* m_query = nullptr;
    std::unique_ptr<dtQueryFilter> m_filter;
    NavBounds m_bounds;
    mutable std::vector<unsigned int> m_polys;
    mutable std::vector<float> m_straight;
};

}  // namespace bt::navigation
