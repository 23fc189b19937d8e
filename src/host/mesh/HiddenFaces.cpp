#include "host/mesh/HiddenFaces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

namespace bt::mesh {

namespace {

// Metres: how far a corner may stand outside a plane and still count as on
// it (the builder's transforms leave errors far below this, a part's
// smallest size is far above it).
constexpr float ON_PLANE = 1e-5f;
constexpr float SAME_NORMAL = 0.9999f;

struct Plane {
    glm::vec3 normal;
    float offset;  // dot(normal, p) == offset on the plane; larger is outside
};

struct Solid {
    std::uint32_t first = 0, end = 0;  // its triangles
    std::vector<Plane> planes;
};

// Whether every edge of the piece's triangles is met by the same edge run
// the other way in another of them: a surface without holes (the builder's
// shapes have no T-junctions).
bool Closed(const Mesh& m, const ConvexPiece& piece) {
    const auto corner = [&](std::uint32_t t, int k) {
        return m.Positions[m.Indices[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k % 3)]];
    };
    const auto same = [](const glm::vec3& a, const glm::vec3& b) {
        return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(ON_PLANE)));
    };
    const std::uint32_t end = piece.firstTriangle + piece.triangleCount;
    for (std::uint32_t t = piece.firstTriangle; t < end; ++t) {
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 a = corner(t, k), b = corner(t, k + 1);
            bool met = false;
            for (std::uint32_t u = piece.firstTriangle; u < end && !met; ++u) {
                if (u == t) continue;
                for (int j = 0; j < 3 && !met; ++j) met = same(corner(u, j), b) && same(corner(u, j + 1), a);
            }
            if (!met) return false;
        }
    }
    return true;
}

// The distinct planes of a piece, or none when the piece is not a closed
// convex outward-wound solid.
std::vector<Plane> PlanesOf(const Mesh& m, const ConvexPiece& piece) {
    std::vector<Plane> planes;
    const std::size_t triangles = m.Indices.size() / 3;
    if (piece.triangleCount < 4 || piece.firstTriangle >= triangles ||
        triangles - piece.firstTriangle < piece.triangleCount) {
        return {};
    }
    const std::size_t n = m.Positions.size();
    float volume = 0.0f;
    for (std::uint32_t t = piece.firstTriangle; t < piece.firstTriangle + piece.triangleCount; ++t) {
        const std::uint32_t* tri = &m.Indices[static_cast<std::size_t>(t) * 3];
        if (tri[0] >= n || tri[1] >= n || tri[2] >= n) return {};
        const glm::vec3 a = m.Positions[tri[0]], b = m.Positions[tri[1]], c = m.Positions[tri[2]];
        volume += glm::dot(a, glm::cross(b, c)) / 6.0f;
        glm::vec3 normal = glm::cross(b - a, c - a);
        const float len = glm::length(normal);
        if (!(len > 1e-12f)) continue;
        normal /= len;
        const float offset = glm::dot(normal, a);
        const bool known = std::any_of(planes.begin(), planes.end(), [&](const Plane& p) {
            return glm::dot(p.normal, normal) >= SAME_NORMAL && std::abs(p.offset - offset) <= ON_PLANE;
        });
        if (!known) planes.push_back(Plane{normal, offset});
    }
    // Outward-wound, holding something, and convex: every corner of it on
    // the inner side of every one of its planes.
    if (!(volume > 1e-9f) || planes.size() < 4 || !Closed(m, piece)) return {};
    for (std::uint32_t t = piece.firstTriangle; t < piece.firstTriangle + piece.triangleCount; ++t) {
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 p = m.Positions[m.Indices[static_cast<std::size_t>(t) * 3 + k]];
            for (const Plane& pl : planes) {
                if (glm::dot(pl.normal, p) - pl.offset > ON_PLANE) return {};
            }
        }
    }
    return planes;
}

// Whether triangle a, b, c (unit normal n) is out of sight behind `solid`.
bool HiddenBy(const Solid& solid, const glm::vec3 (&corner)[3], const glm::vec3& n) {
    for (const Plane& pl : solid.planes) {
        float highest = -1e30f, lowest = 1e30f;
        for (const glm::vec3& p : corner) {
            const float d = glm::dot(pl.normal, p) - pl.offset;
            highest = std::max(highest, d);
            lowest = std::min(lowest, d);
        }
        if (highest > ON_PLANE) return false;  // sticks out of the solid
        // On this face of the solid and looking the same way: both are seen.
        if (lowest >= -ON_PLANE && glm::dot(pl.normal, n) >= SAME_NORMAL) return false;
    }
    return true;
}

}  // namespace

std::size_t RemoveHiddenTriangles(Mesh& mesh, std::span<const ConvexPiece> pieces) {
    std::vector<Solid> solids;
    for (const ConvexPiece& piece : pieces) {
        Solid s;
        s.planes = PlanesOf(mesh, piece);
        if (s.planes.empty()) continue;
        s.first = piece.firstTriangle;
        s.end = piece.firstTriangle + piece.triangleCount;
        solids.push_back(std::move(s));
    }
    if (solids.empty()) return 0;
    const std::size_t n = mesh.Positions.size();
    std::size_t kept = 0, dropped = 0;
    for (std::size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
        const std::uint32_t* tri = &mesh.Indices[i];
        bool hidden = false;
        if (tri[0] < n && tri[1] < n && tri[2] < n) {
            const glm::vec3 corner[3] = {mesh.Positions[tri[0]], mesh.Positions[tri[1]],
                                         mesh.Positions[tri[2]]};
            const glm::vec3 normal = glm::cross(corner[1] - corner[0], corner[2] - corner[0]);
            const float len = glm::length(normal);
            const auto t = static_cast<std::uint32_t>(i / 3);
            for (const Solid& s : solids) {
                if (t >= s.first && t < s.end) continue;  // its own piece
                if (len > 1e-12f && HiddenBy(s, corner, normal / len)) {
                    hidden = true;
                    break;
                }
            }
        }
        if (hidden) {
            ++dropped;
            continue;
        }
        std::copy(tri, tri + 3, mesh.Indices.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += 3;
    }
    mesh.Indices.resize(kept);
    return dropped;
}

}  // namespace bt::mesh
