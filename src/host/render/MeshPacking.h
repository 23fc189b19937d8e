#pragma once
// Turns a mesh of the library into what the GPU draws: interleaved vertices
// (position, normal, RGBA8 colour) and 32-bit indices. The mesh builder
// writes three vertices per triangle; corners that agree on all three
// attributes are shared here, so a box is 24 vertices instead of 36 and the
// vertex stage (on a software rasteriser, one thread) shades each once.
// Triangles naming a vertex that does not exist are dropped.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "host/mesh/Mesh.h"

namespace bt::render {

struct MeshVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
};

struct PackedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    glm::vec3 lo{0.0f}, hi{0.0f};  // bounds of the vertices kept
};

// Empty when the mesh has no triangles or its attribute arrays disagree.
PackedMesh PackMesh(const mesh::Mesh& m);

}  // namespace bt::render
