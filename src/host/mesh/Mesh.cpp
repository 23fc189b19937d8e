/*
 * Computes a mesh's axis-aligned bounds and copies its triangles, with transformed positions, into
 * a TriangleSoup.
 */
#include "host/mesh/Mesh.h"

#include <glm/common.hpp>

namespace bt::mesh {

void Mesh::ComputeBounds() {
    if (Positions.empty()) {
        Bounds = {};
        return;
    }
    // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
    // it.
    Bounds.Min = Bounds.Max = Positions.front();
    for (const auto& p : Positions) {
        Bounds.Min = glm::min(Bounds.Min, p);
        Bounds.Max = glm::max(Bounds.Max, p);
    }
}

TriangleSoup Mesh::ToTriangleSoup(const glm::mat4& transform) const {
    TriangleSoup soup;
    soup.Vertices.reserve(Positions.size());
    for (const auto& p : Positions) {
        soup.Vertices.emplace_back(transform * glm::vec4(p, 1.0f));
    }
    soup.Indices = Indices;
    return soup;
}

}  // namespace bt::mesh
