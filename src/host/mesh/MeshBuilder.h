#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/mesh/Mesh.h"

namespace bt::mesh {

enum class Axis : std::uint8_t { X, Y, Z };

// Appends flat-shaded low-poly primitives to a Mesh. Every primitive is given
// in local coordinates and placed by the builder's current transform; faces
// never share vertices, so each face keeps its own normal and colour.
class MeshBuilder {
public:
    explicit MeshBuilder(Mesh& target) : m_mesh(target) {}

    void SetTransform(const glm::mat4& transform);
    [[nodiscard]] const glm::mat4& Transform() const { return m_transform; }

    // Axis-aligned box (in local space) turned by `yawDegrees` about its centre's Y axis.
    void Box(glm::vec3 center, glm::vec3 halfExtents, glm::vec4 color, float yawDegrees = 0.0f);
    // One face of the box Box would build: a one-sided rectangle for a thin
    // mark on a surface (eyes, mouths, stripes), facing along `face` (0..5:
    // -X, +X, -Y, +Y, -Z, +Z), the other five faces left out.
    void BoxFace(glm::vec3 center, glm::vec3 halfExtents, int face, glm::vec4 color, float yawDegrees = 0.0f);
    // Horizontal rectangle facing +Y at height center.y, turned about Y.
    void QuadXZ(glm::vec3 center, float halfX, float halfZ, glm::vec4 color, float yawDegrees = 0.0f);
    // Prism with `sides` faces around `axis`; `base` is the centre of one cap,
    // the other lies `length` along the positive axis.
    void Prism(glm::vec3 base, Axis axis, float radius, float length, int sides, glm::vec4 color);
    // Cone from a base disc (centre `base`) to a tip `length` along the positive axis.
    void Cone(glm::vec3 base, Axis axis, float radius, float length, int sides, glm::vec4 color);
    // Low-poly sphere: an icosahedron subdivided `detail` times (0..2).
    void Sphere(glm::vec3 center, float radius, int detail, glm::vec4 color);

    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color);
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);

private:
    Mesh& m_mesh;
    glm::mat4 m_transform{1.0f};
    glm::mat3 m_normalMatrix{1.0f};
    bool m_flips = false;
};

}  // namespace bt::mesh
