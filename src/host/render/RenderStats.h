#pragma once
// Counters of the last rendered frame, for the overlay and the benchmark.

#include <cstdint>

namespace bt::render {

struct RenderStats {
    uint32_t drawCalls = 0;        // every draw call of the frame, all passes
    uint32_t shadowDrawCalls = 0;  // of which in the shadow pass
    uint64_t triangles = 0;        // submitted, all passes
    uint32_t renderers = 0;        // enabled mesh renderers looked at
    uint32_t instances = 0;        // drawn in the main pass
    uint32_t transparent = 0;      // faded objects drawn one by one
    uint32_t meshes = 0;           // meshes on the GPU
    uint32_t particles = 0;        // points and line segments
    uint32_t uiQuads = 0;          // UI quads and glyphs
    double cpuMilliseconds = 0.0;  // time spent in Render on the CPU
};

}  // namespace bt::render
