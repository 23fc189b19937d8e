/*
 * Builds indexed triangle geometry by appending to two shared arrays. Each adder notes the vertex
 * count first, pushes its own vertices, then offsets its local indices by that count, so shapes
 * accumulate without disturbing earlier ones.
 */
#include "host/mesh/TriangleSoup.h"

namespace bt::mesh {

void TriangleSoup::Clear() {
    Vertices.clear();
    Indices.clear();
}

void TriangleSoup::AddBox(glm::vec3 center, glm::vec3 halfExtents, glm::quat rotation) {
    const auto base = static_cast<std::uint32_t>(Vertices.size());
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the +X, +Y and +Z sides, so corner 5 is (+x, -y, +z). FACES
        // depends on this numbering.
        const glm::vec3 corner((i & 1) ? halfExtents.x : -halfExtents.x,
                               (i & 2) ? halfExtents.y : -halfExtents.y,
                               (i & 4) ? halfExtents.z : -halfExtents.z);
        Vertices.push_back(center + rotation * corner);
    }
    // Counter-clockwise seen from outside.
    static constexpr std::uint32_t FACES[36] = {
        0, 4, 6, 0, 6, 2,  // -X
        1, 3, 7, 1, 7, 5,  // +X
        0, 1, 5, 0, 5, 4,  // -Y
        2, 6, 7, 2, 7, 3,  // +Y
        0, 2, 3, 0, 3, 1,  // -Z
        4, 5, 7, 4, 7, 6,  // +Z
    };
    for (const std::uint32_t index : FACES) {
        Indices.push_back(base + index);
    }
}

void TriangleSoup::AddQuadXZ(glm::vec3 center, float halfX, float halfZ) {
    const auto base = static_cast<std::uint32_t>(Vertices.size());
    Vertices.push_back(center + glm::vec3(-halfX, 0.0f, -halfZ));
    Vertices.push_back(center + glm::vec3(halfX, 0.0f, -halfZ));
    Vertices.push_back(center + glm::vec3(halfX, 0.0f, halfZ));
    Vertices.push_back(center + glm::vec3(-halfX, 0.0f, halfZ));
    // Corners run 0, 1, 2, 3 around the rectangle; taking them in that order would face -Y, hence
    // 0, 2, 1.
    for (const std::uint32_t index : {0u, 2u, 1u, 0u, 3u, 2u}) {
        Indices.push_back(base + index);
    }
}

void TriangleSoup::Append(const TriangleSoup& other, const glm::mat4& transform) {
    const auto base = static_cast<std::uint32_t>(Vertices.size());
    for (const auto& v : other.Vertices) {
        // w = 1 lets the matrix's translation apply. Winding is copied unchanged, so a mirroring
        // transform turns faces inward.
        Vertices.emplace_back(transform * glm::vec4(v, 1.0f));
    }
    for (const std::uint32_t index : other.Indices) {
        Indices.push_back(base + index);
    }
}

}  // namespace bt::mesh
