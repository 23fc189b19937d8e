#pragma once

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace bt::mesh {

// Bare triangles (positions and indices) for colliders and navmesh input.
struct TriangleSoup {
    std::vector<glm::vec3> Vertices;
    std::vector<std::uint32_t> Indices;  // three per triangle

    [[nodiscard]] std::size_t TriangleCount() const { return Indices.size() / 3; }
    void Clear();
    // A closed box: 8 corners, 12 outward-facing triangles.
    void AddBox(glm::vec3 center, glm::vec3 halfExtents,
                glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // A horizontal rectangle facing +Y.
    void AddQuadXZ(glm::vec3 center, float halfX, float halfZ);
    // Appends another soup with every vertex transformed.
    void Append(const TriangleSoup& other, const glm::mat4& transform = glm::mat4(1.0f));
};

}  // namespace bt::mesh
