#pragma once
// Draws the frame's small vertex-lit meshes (characters' parts, projectiles,
// small props) as one stream of world-space vertices instead of one instance
// each. On a software rasteriser every instance of an instanced draw runs the
// vertex pipeline on its own, and a crowd is thousands of instances of a few
// dozen corners: that set-up, not the shading, was most of its cost.
//
// Per instance the CPU transforms the mesh's faces (runs of triangles that
// share one plane) into the world, leaves out the faces turned from the eye
// (back-face culling would drop them after shading anyway) and those too
// small on screen to cover a pixel's centre but by chance, and lights the
// rest as the scene shader lights a vertex-lit mesh: the albedo in linear
// light (converted once, when the mesh is prepared), the hemispherical
// ambient and the fog folded into one colour, the sun into another. The
// vertex program is left with the position, the shadow lookup for corners
// facing the sun, and the display transform.
//
// The vertex and index arrays keep their capacity from frame to frame: a
// steady frame allocates nothing.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/render/MeshPacking.h"

namespace bt::render {

// What the batched vertex program reads per corner.
struct BatchVertex {
    BatchVertex() {}  // left unset: Add writes every field of the corners it keeps
    float position[3];     // world
    float shadowPoint[3];  // world, pushed along the normal against shadow acne
    float ambient[4];      // rgb: albedo x ambient with the fog mixed in (linear); a: opacity
    float sun[3];          // albedo x sunlight x (1 - fog); zero on faces turned from the sun
    uint8_t glow[4];       // mixed over the finished colour by its alpha
};

// The light of the frame, as the scene shader gets it.
struct BatchLighting {
    glm::vec3 eye{0.0f};                     // faces turned from it are left out
    glm::vec3 lightDir{0.0f, -1.0f, 0.0f};   // the way the sunlight travels, unit length
    glm::vec3 lightColor{1.0f};              // linear, times the intensity
    glm::vec3 sky{0.5f}, ground{0.5f};       // linear ambient from above and below
    glm::vec3 fogColor{0.0f};                // linear
    float fogStart = 70.0f, fogEnd = 220.0f, fogAmount = 0.0f;
    float normalOffset = 0.0f;               // metres at a face lit head-on
    bool gamma = true;                       // colours are converted to linear light
    // Faces whose area on screen is under `minFacePixels` square pixels are
    // left out, the area worked out with `pixelsPerRadian` (half the viewport
    // height over the tangent of half the vertical field of view). Such a face
    // covers a pixel's centre only by chance (a pixel now and then along a
    // grazing side or a far thin part), yet costs the rasteriser a triangle
    // set-up and a block of shading like any other. 0 keeps every face.
    float pixelsPerRadian = 0.0f;
    float minFacePixels = 0.0f;
};

class SmallMeshBatcher {
public:
    // Meshes with more corners than this are drawn instanced.
    static constexpr uint32_t MAX_MESH_VERTICES = 512;

    // Takes mesh `id` into the batch (colours converted with or without the
    // gamma); false, and the mesh stays instanced, when it is too big or empty.
    bool Prepare(uint32_t id, const PackedMesh& packed, bool gamma);
    // Forgets a mesh whose GPU copy is freed.
    void Forget(uint32_t id);
    bool Has(uint32_t id) const { return id < m_meshes.size() && !m_meshes[id].faces.empty(); }

    void Begin(const BatchLighting& light);
    // Appends the visible faces of one opaque instance of a prepared mesh.
    void Add(uint32_t id, const glm::mat4& model, const glm::vec4& tint, const glm::vec4& glow);

    const std::vector<BatchVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    uint32_t Instances() const { return m_instances; }

private:
    struct Corner {
        glm::vec3 position;
        glm::vec4 albedo;  // linear rgb, alpha
    };
    struct Face {
        glm::vec3 normal;     // model space, unit (all its triangles share it)
        float area = 0.0f;    // model space, square metres
        uint32_t firstCorner = 0, cornerCount = 0;
        uint32_t firstIndex = 0, indexCount = 0;  // indices count from the face's first corner
    };
    struct Prepared {
        std::vector<Corner> corners;
        std::vector<uint32_t> indices;
        std::vector<Face> faces;
    };
    std::vector<Prepared> m_meshes;
    BatchLighting m_light;
    std::vector<BatchVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    uint32_t m_instances = 0;
};

}  // namespace bt::render
