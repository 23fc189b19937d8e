/*
 * Welds identical triangle corners into an indexed mesh. Each source index is turned into a packed
 * vertex, looked up by its bytes in a hash map, and replaced by the index of the first equal
 * vertex. Bounds are then taken over the vertices kept.
 */
#include "host/render/MeshPacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace bt::render {

namespace {

// Clamps first, so out-of-range colours saturate instead of wrapping; 0.5 becomes 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

struct VertexHash {
    size_t operator()(const MeshVertex& v) const {
        uint32_t words[7];
        // Seven words cover all 28 bytes, so hash and equality see the same data.
        std::memcpy(words, &v, sizeof(words));
        size_t h = 1469598103934665603ull;
        for (uint32_t w : words) h = (h ^ w) * 1099511628211ull;
        return h;
    }
};
struct VertexEqual {
    bool operator()(const MeshVertex& a, const MeshVertex& b) const {
        return std::memcmp(&a, &b, sizeof(MeshVertex)) == 0;
    }
};

}  // namespace

static_assert(sizeof(MeshVertex) == 28, "no padding: vertices are compared byte by byte");

PackedMesh PackMesh(const mesh::Mesh& m) {
    PackedMesh out;
    const size_t n = m.Positions.size();
    if (n == 0 || m.Indices.empty() || m.Normals.size() != n || m.Colors.size() != n) return out;
    std::unordered_map<MeshVertex, uint32_t, VertexHash, VertexEqual> shared;
    shared.reserve(n);
    // Remembers source indices already resolved, so a repeated index skips the hashing; UINT32_MAX
    // means not seen yet.
    std::vector<uint32_t> remap(n, UINT32_MAX);
    const auto vertex = [&](uint32_t i) {
        if (remap[i] != UINT32_MAX) return remap[i];
        const glm::vec3& p = m.Positions[i];
        const glm::vec3& nn = m.Normals[i];
        const glm::vec4& c = m.Colors[i];
        // +0.0 for -0.0 so equal corners compare equal byte by byte.
        const MeshVertex v{{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f},
                           {nn.x + 0.0f, nn.y + 0.0f, nn.z + 0.0f},
                           {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}};
        // The candidate index is the next free position, so it is right only if the vertex is
        // appended at once when it is new.
        const auto [it, added] = shared.try_emplace(v, static_cast<uint32_t>(out.vertices.size()));
        if (added) out.vertices.push_back(v);
        remap[i] = it->second;
        return it->second;
    };
    out.indices.reserve(m.Indices.size());
    for (size_t i = 0; i + 2 < m.Indices.size(); i += 3) {
        const uint32_t a = m.Indices[i], b = m.Indices[i + 1], c = m.Indices[i + 2];
        // Checked before vertex() runs, so a dropped triangle adds no vertices and cannot stretch
        // the bounds.
        if (a >= n || b >= n || c >= n) continue;
        out.indices.insert(out.indices.end(), {vertex(a), vertex(b), vertex(c)});
    }
    // With every triangle dropped, the bounds stay zero rather than the inverted start values
    // below.
    if (out.vertices.empty()) return out;
    out.lo = glm::vec3(1e30f);
    out.hi = glm::vec3(-1e30f);
    for (const MeshVertex& v : out.vertices) {
        const glm::vec3 p(v.position[0], v.position[1], v.position[2]);
        out.lo = glm::min(out.lo, p);
        out.hi = glm::max(out.hi, p);
    }
    return out;
}

}  // namespace bt::render
