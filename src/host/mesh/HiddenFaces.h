#pragma once
// Removes the triangles of a rigid mesh that no eye can see because they lie
// inside another closed convex piece of the same mesh (a hand's top inside
// the sleeve, the top of a head under its hair), or face to face on its
// surface. The pieces move together, so the removal is exact: the picture,
// the shadow and the outline stay the same while the rasteriser sets up
// fewer triangles.
//
// A triangle lying on a piece's face and turned the same way as it is kept
// (the two are coplanar and both visible).

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/mesh/Mesh.h"

namespace bt::mesh {

// Triangles [first, first + count) of a mesh, in triangles, that were built
// as one closed convex solid (a box, prism, cone or sphere).
struct ConvexPiece {
    std::uint32_t firstTriangle = 0;
    std::uint32_t triangleCount = 0;
};

// Drops every triangle whose corners all lie inside (or on the surface of) a
// piece other than its own, keeping those on a face of that piece that looks
// the same way; returns how many were dropped. Pieces that are not closed,
// convex and outward-wound (checked here) hide nothing. Unused vertices are
// left in place: the mesh's arrays keep their indices.
std::size_t RemoveHiddenTriangles(Mesh& mesh, std::span<const ConvexPiece> pieces);

}  // namespace bt::mesh
