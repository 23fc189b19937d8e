/*
 * Builds primitives from separate triangles and appends them to the target mesh. The shapes work
 * out their corners in local space and hand them to Quad or Triangle; Triangle is the one place
 * that applies the current transform, computes the normal and writes vertices and indices. Box,
 * BoxFace and QuadXZ put their own placement on top of the current transform and restore it before
 * they return, so a transform holds until the caller sets another. Corner orders are chosen to run
 * counter-clockwise seen from outside for positive sizes.
 */
#include "host/mesh/MeshBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace bt::mesh {

namespace {

// Maps a point given with the primitive's axis as local "up" (y) into the
// primitive's space.
glm::vec3 AlongAxis(Axis axis, float radial0, float along, float radial1) {
    // For X the local (x, y, z) comes out as (y, z, x) and for Z as (z, x, y); exchanging just two
    // coordinates would mirror the shape instead.
    switch (axis) {
        case Axis::X:
            return {along, radial1, radial0};  // cyclic, so windings keep facing out
        case Axis::Y:
            return {radial0, along, radial1};
        case Axis::Z:
            return {radial1, radial0, along};
    }
    return {};
}

}  // namespace

// A negative determinant means the transform mirrors, which would make counter-clockwise corners
// clockwise; Triangle reads m_flips to undo that. Change the transform only through here, so that
// the flag stays in step with it.
void MeshBuilder::SetTransform(const glm::mat4& transform) {
    m_transform = transform;
    const glm::mat3 linear(transform);
    m_normalMatrix = glm::transpose(glm::inverse(linear));
    m_flips = glm::determinant(linear) < 0.0f;
}

void MeshBuilder::Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
    glm::vec3 p[3] = {glm::vec3(m_transform * glm::vec4(a, 1.0f)),
                      glm::vec3(m_transform * glm::vec4(b, 1.0f)),
                      glm::vec3(m_transform * glm::vec4(c, 1.0f))};
    if (m_flips) {
        std::swap(p[1], p[2]);
    }
    // Taken from the corners after the transform and the swap, so the normal agrees with the final
    // winding under uneven scales and mirrors too.
    glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
    const float len = glm::length(n);
    // The negated comparison also leaves out a NaN length. len is twice the triangle's area.
    if (!(len > 1e-12f)) {
        return;  // degenerate (e.g. a zero-scale piece): leave it out
    }
    n /= len;
    // Read before the pushes below: the three new vertices get the indices base to base + 2.
    const auto base = static_cast<std::uint32_t>(m_mesh.Positions.size());
    for (const auto& v : p) {
        m_mesh.Positions.push_back(v);
        m_mesh.Normals.push_back(n);
        m_mesh.Colors.push_back(color);
    }
    m_mesh.Indices.insert(m_mesh.Indices.end(), {base, base + 1, base + 2});
}

// Splits along the diagonal a-c, so the corners must go round a flat convex outline in order.
void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
    Triangle(a, b, c, color);
    Triangle(a, c, d, color);
}

void MeshBuilder::Box(glm::vec3 center, glm::vec3 h, glm::vec4 color, float yawDegrees) {
    const glm::mat4 saved = m_transform;
    // Read from right to left: the box is turned about its own centre, moved to `center`, then
    // placed by the caller's transform.
    SetTransform(saved * glm::rotate(glm::translate(glm::mat4(1.0f), center), glm::radians(yawDegrees),
                                     glm::vec3(0, 1, 0)));
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: c(5) is (+h.x, -h.y, +h.z).
    auto c = [&](int i) {
        return glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    };
    Quad(c(0), c(4), c(6), c(2), color);  // -X
    Quad(c(1), c(3), c(7), c(5), color);  // +X
    Quad(c(0), c(1), c(5), c(4), color);  // -Y
    Quad(c(2), c(6), c(7), c(3), color);  // +Y
    Quad(c(0), c(2), c(3), c(1), color);  // -Z
    Quad(c(4), c(5), c(7), c(6), color);  // +Z
    SetTransform(saved);
}

void MeshBuilder::BoxFace(glm::vec3 center, glm::vec3 h, int face, glm::vec4 color, float yawDegrees) {
    const glm::mat4 saved = m_transform;
    SetTransform(saved * glm::rotate(glm::translate(glm::mat4(1.0f), center), glm::radians(yawDegrees),
                                     glm::vec3(0, 1, 0)));
    auto c = [&](int i) {
        return glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    };
    // The same corners and windings as Box's faces.
    static constexpr int CORNERS[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Any other face number adds nothing, and the transform is still restored below.
    if (face >= 0 && face < 6) {
        const int* k = CORNERS[face];
        Quad(c(k[0]), c(k[1]), c(k[2]), c(k[3]), color);
    }
    SetTransform(saved);
}

void MeshBuilder::QuadXZ(glm::vec3 center, float halfX, float halfZ, glm::vec4 color, float yawDegrees) {
    const glm::mat4 saved = m_transform;
    SetTransform(saved * glm::rotate(glm::translate(glm::mat4(1.0f), center), glm::radians(yawDegrees),
                                     glm::vec3(0, 1, 0)));
    Quad({-halfX, 0, -halfZ}, {-halfX, 0, halfZ}, {halfX, 0, halfZ}, {halfX, 0, -halfZ}, color);
    SetTransform(saved);
}

void MeshBuilder::Prism(glm::vec3 base, Axis axis, float radius, float length, int sides, glm::vec4 color) {
    sides = std::clamp(sides, 3, 64);
    std::vector<glm::vec3> bottom(static_cast<std::size_t>(sides));
    std::vector<glm::vec3> top(static_cast<std::size_t>(sides));
    for (int i = 0; i < sides; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(sides);
        const float s = std::sin(a) * radius;
        const float k = std::cos(a) * radius;
        bottom[static_cast<std::size_t>(i)] = base + AlongAxis(axis, s, 0.0f, k);
        top[static_cast<std::size_t>(i)] = base + AlongAxis(axis, s, length, k);
    }
    const glm::vec3 capBottom = base;
    const glm::vec3 capTop = base + AlongAxis(axis, 0.0f, length, 0.0f);
    for (int i = 0; i < sides; ++i) {
        // The last side wraps to corner 0 itself rather than computing the angle of a full turn,
        // so the ring closes without a rounding gap. Each side adds four triangles: 8 sides make
        // 32.
        const auto j = static_cast<std::size_t>((i + 1) % sides);
        const auto ii = static_cast<std::size_t>(i);
        Quad(bottom[ii], bottom[j], top[j], top[ii], color);
        Triangle(capTop, top[ii], top[j], color);
        Triangle(capBottom, bottom[j], bottom[ii], color);
    }
}

void MeshBuilder::Cone(glm::vec3 base, Axis axis, float radius, float length, int sides, glm::vec4 color) {
    sides = std::clamp(sides, 3, 64);
    const glm::vec3 tip = base + AlongAxis(axis, 0.0f, length, 0.0f);
    // The corner at angle 0, where the sine is 0 and the cosine 1. The loop runs up to i == sides
    // to come back here, which it does to within float rounding.
    glm::vec3 prev = base + AlongAxis(axis, 0.0f, 0.0f, radius);
    for (int i = 1; i <= sides; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(sides);
        const glm::vec3 next = base + AlongAxis(axis, std::sin(a) * radius, 0.0f, std::cos(a) * radius);
        Triangle(prev, next, tip, color);
        Triangle(base, next, prev, color);
        prev = next;
    }
}

void MeshBuilder::Sphere(glm::vec3 center, float radius, int detail, glm::vec4 color) {
    // The golden ratio: with it, (0, ±1, ±t) and its cyclic shifts are the twelve corners of a
    // regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<glm::vec3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<glm::vec3, 3>> faces;
    static constexpr int F[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (const auto& f : F) {
        faces.push_back({glm::normalize(v[static_cast<std::size_t>(f[0])]),
                         glm::normalize(v[static_cast<std::size_t>(f[1])]),
                         glm::normalize(v[static_cast<std::size_t>(f[2])])});
    }
    // Each level turns a face into four: 20 triangles at detail 0, 80 at 1, 320 at 2.
    for (int level = 0; level < std::clamp(detail, 0, 2); ++level) {
        std::vector<std::array<glm::vec3, 3>> finer;
        finer.reserve(faces.size() * 4);
        for (const auto& f : faces) {
            // Midpoints are pushed out to the unit sphere. Two faces sharing an edge get the very
            // same point, since the sum does not depend on the order of its ends, so no crack
            // opens between them.
            const glm::vec3 ab = glm::normalize(f[0] + f[1]);
            const glm::vec3 bc = glm::normalize(f[1] + f[2]);
            const glm::vec3 ca = glm::normalize(f[2] + f[0]);
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces = std::move(finer);
    }
    for (const auto& f : faces) {
        Triangle(center + f[0] * radius, center + f[1] * radius, center + f[2] * radius, color);
    }
}

}  // namespace bt::mesh
