#pragma once
// What the particle, trail and line effects hand to the renderer each frame
// (world space, metres). Points are drawn as soft round camera-facing discs;
// line strips as camera-facing ribbons whose width and colour may change
// along the strip (trails thin out and fade towards their tail).
//
// A producer owns one list (or one per blend mode), clears and refills it
// every frame before rendering (LateSystems is the place), and registers it
// once with DrawLists::AddParticles. Storage is reused: Clear keeps capacity.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace bt {

enum class ParticleBlend : int32_t {
    ALPHA = 0,     // ordinary transparency: smoke, dust, debris
    ADDITIVE = 1,  // adds light: muzzle flashes, sparks, fire, tracers
};

struct ParticlePoint {
    glm::vec3 position{0.0f};
    float size = 0.1f;        // diameter in metres
    glm::vec4 color{1.0f};    // alpha fades the point
};

struct LineVertex {
    glm::vec3 position{0.0f};
    float width = 0.05f;      // metres
    glm::vec4 color{1.0f};
};

// A run of at least two consecutive vertices of ParticleDrawList::lineVertices.
struct LineStrip {
    uint32_t first = 0;
    uint32_t count = 0;
};

struct ParticleDrawList {
    ParticleBlend blend = ParticleBlend::ALPHA;
    std::vector<ParticlePoint> points;
    std::vector<LineVertex> lineVertices;
    std::vector<LineStrip> strips;

    void Clear() {
        points.clear();
        lineVertices.clear();
        strips.clear();
    }
    void AddPoint(const glm::vec3& p, float size, const glm::vec4& color) { points.push_back({p, size, color}); }
    // Starts a strip; the next AddStripVertex calls extend it.
    void BeginStrip() { strips.push_back({static_cast<uint32_t>(lineVertices.size()), 0}); }
    void AddStripVertex(const glm::vec3& p, float width, const glm::vec4& color) {
        lineVertices.push_back({p, width, color});
        if (!strips.empty()) ++strips.back().count;
    }
};

}  // namespace bt
