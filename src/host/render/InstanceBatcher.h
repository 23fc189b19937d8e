#pragma once
// Groups the frame's mesh draws into instanced batches: one batch per mesh,
// so the number of draw calls follows the number of distinct meshes, never
// the number of enemies, projectiles or pickups on screen.
//
// Within a mesh's batch the instances are laid out
//   [shadow only][shadow and main][main only]
// so the shadow pass draws the first two groups and the main pass the last
// two, each with one call. Transparent items (faded buildings) cannot be
// instanced: they are drawn one by one, far to near, after everything opaque;
// their shadow, if they cast one, stays in their mesh's shadow-only group.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace bt::render {

// Colour alpha at or above this counts as opaque.
constexpr float OPAQUE_ALPHA = 0.999f;

// What the GPU receives per instance.
struct InstanceData {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 glow{0.0f};
};

struct DrawItem {
    uint32_t mesh = 0;          // dense mesh id, < the count given to Begin
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 glow{0.0f};       // mixed over the lit colour by its alpha
    bool inMain = true;         // visible to the camera
    bool inShadow = false;      // casts a shadow inside the shadow volume
    float viewDepth = 0.0f;     // distance from the camera, for sorting
};

struct MeshBatch {
    uint32_t mesh = 0;
    uint32_t first = 0;         // first instance of the shadow range
    uint32_t shadowCount = 0;
    uint32_t mainFirst = 0;     // first instance of the main range
    uint32_t mainCount = 0;
};

struct TransparentDraw {
    uint32_t mesh = 0;
    uint32_t instance = 0;
    float viewDepth = 0.0f;
};

class InstanceBatcher {
public:
    // Starts a frame; meshCount bounds the mesh ids of this frame.
    void Begin(uint32_t meshCount);
    void Add(const DrawItem& item);
    // Lays out the instances; call once after the last Add.
    void Build();

    const std::vector<InstanceData>& Instances() const { return m_instances; }
    // Non-empty batches in mesh id order.
    const std::vector<MeshBatch>& Batches() const { return m_batches; }
    // Transparent draws, farthest first.
    const std::vector<TransparentDraw>& Transparent() const { return m_transparent; }

private:
    struct Counts {
        uint32_t shadowOnly = 0;
        uint32_t both = 0;
        uint32_t mainOnly = 0;
    };
    uint32_t m_meshCount = 0;
    std::vector<DrawItem> m_items;
    std::vector<Counts> m_counts;
    std::vector<uint32_t> m_cursor;  // next free slot per group, 3 per mesh
    std::vector<InstanceData> m_instances;
    std::vector<MeshBatch> m_batches;
    std::vector<TransparentDraw> m_transparent;
};

}  // namespace bt::render
