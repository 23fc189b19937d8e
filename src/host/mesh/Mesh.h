#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/mesh/TriangleSoup.h"

namespace bt::mesh {

struct MeshBounds {
    glm::vec3 Min{0.0f};
    glm::vec3 Max{0.0f};
};

// A renderable mesh: per-vertex position, unit normal and RGBA colour, and
// 32-bit triangle indices (counter-clockwise front faces).
struct Mesh {
    std::string Name;
    std::vector<glm::vec3> Positions;
    std::vector<glm::vec3> Normals;
    std::vector<glm::vec4> Colors;
    std::vector<std::uint32_t> Indices;
    MeshBounds Bounds;

    [[nodiscard]] std::size_t VertexCount() const { return Positions.size(); }
    [[nodiscard]] std::size_t TriangleCount() const { return Indices.size() / 3; }
    void ComputeBounds();
    // The mesh's triangles as a soup, transformed.
    [[nodiscard]] TriangleSoup ToTriangleSoup(const glm::mat4& transform = glm::mat4(1.0f)) const;
};

}  // namespace bt::mesh
