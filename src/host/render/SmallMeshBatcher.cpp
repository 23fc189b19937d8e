#include "host/render/SmallMeshBatcher.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace bt::render {

static_assert(sizeof(BatchVertex) == 56, "vertex layout the batched vertex program reads");

namespace {

// Triangles belong to one face when their normals and planes agree this well.
constexpr float SAME_NORMAL = 0.99999f;
constexpr float SAME_PLANE = 1e-4f;

glm::vec3 PositionOf(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
glm::vec3 NormalOf(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

bool SmallMeshBatcher::Prepare(uint32_t id, const PackedMesh& packed, bool gamma) {
    if (id >= m_meshes.size()) m_meshes.resize(id + 1);
    Prepared& p = m_meshes[id];
    p = Prepared{};
    if (packed.indices.empty() || packed.vertices.size() > MAX_MESH_VERTICES) return false;
    // The albedo in linear light, as the scene shader works it out per corner.
    float linear[256];
    for (int i = 0; i < 256; ++i) {
        const float c = static_cast<float>(i) / 255.0f;
        linear[i] = gamma ? std::pow(c, 2.2f) : c;
    }
    std::vector<uint32_t> local(packed.vertices.size(), UINT32_MAX);  // packed corner -> this face's corner
    std::vector<uint32_t> owner(packed.vertices.size(), UINT32_MAX);  // the face that numbered it
    float plane = 0.0f;
    for (size_t t = 0; t + 2 < packed.indices.size(); t += 3) {
        const uint32_t* tri = &packed.indices[t];
        const MeshVertex& first = packed.vertices[tri[0]];
        const glm::vec3 n = NormalOf(first);
        const float d = glm::dot(n, PositionOf(first));
        const bool joins = !p.faces.empty() && glm::dot(p.faces.back().normal, n) >= SAME_NORMAL &&
                           std::abs(d - plane) <= SAME_PLANE;
        if (!joins) {
            Face f;
            f.normal = n;
            f.firstCorner = static_cast<uint32_t>(p.corners.size());
            f.firstIndex = static_cast<uint32_t>(p.indices.size());
            p.faces.push_back(f);
            plane = d;
        }
        Face& f = p.faces.back();
        const auto faceId = static_cast<uint32_t>(p.faces.size() - 1);
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = tri[k];
            if (owner[v] != faceId) {
                owner[v] = faceId;
                local[v] = f.cornerCount++;
                const MeshVertex& mv = packed.vertices[v];
                p.corners.push_back(Corner{PositionOf(mv),
                                           glm::vec4(linear[mv.color[0]], linear[mv.color[1]], linear[mv.color[2]],
                                                     static_cast<float>(mv.color[3]) / 255.0f)});
            }
            p.indices.push_back(local[v]);
        }
        f.indexCount += 3;
        const glm::vec3 a = PositionOf(first), b = PositionOf(packed.vertices[tri[1]]), c = PositionOf(packed.vertices[tri[2]]);
        f.area += 0.5f * glm::length(glm::cross(b - a, c - a));
    }
    return true;
}

void SmallMeshBatcher::Forget(uint32_t id) {
    if (id < m_meshes.size()) m_meshes[id] = Prepared{};
}

void SmallMeshBatcher::Begin(const BatchLighting& light) {
    m_light = light;
    m_vertices.clear();
    m_indices.clear();
    m_instances = 0;
}

void SmallMeshBatcher::Add(uint32_t id, const glm::mat4& model, const glm::vec4& tint, const glm::vec4& glow) {
    if (!Has(id)) return;
    const Prepared& p = m_meshes[id];
    const BatchLighting& L = m_light;
    ++m_instances;
    const glm::mat3 m(model);
    const glm::vec3 t(model[3]);
    // Normals as the scene shader turns them: the inverse transpose of a
    // rotation-and-scale matrix, without an inverse.
    const glm::vec3 invScale2(1.0f / std::max(glm::dot(m[0], m[0]), 1e-8f), 1.0f / std::max(glm::dot(m[1], m[1]), 1e-8f),
                              1.0f / std::max(glm::dot(m[2], m[2]), 1e-8f));
    // The cofactor matrix turns a face's normal the way the transform turns
    // its winding (a mirroring transform flips it), which is what the
    // rasteriser's culling goes by.
    const glm::mat3 cof(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
    const auto lin = [&](float c) { return L.gamma && c != 1.0f ? std::pow(std::max(c, 0.0f), 2.2f) : c; };
    const glm::vec3 tintLinear(lin(tint.r), lin(tint.g), lin(tint.b));
    const uint8_t glowBytes[4] = {ToByte(glow.r), ToByte(glow.g), ToByte(glow.b), ToByte(glow.a)};
    const float fogSpan = 1.0f / std::max(L.fogEnd - L.fogStart, 0.001f);
    // A face of model area A, turned by the cofactor matrix to the area vector
    // cof * n * A in the world, spans A * dot(cof * n, e) / |e|^3 radians
    // squared seen from the eye at e from its first corner; compared squared,
    // without a root: (A * dot * k)^2 < |e|^6 with k = pixelsPerRadian^2 / minFacePixels.
    const bool dropSmall = L.minFacePixels > 0.0f && L.pixelsPerRadian > 0.0f;
    const float pixelScale = dropSmall ? L.pixelsPerRadian * L.pixelsPerRadian / L.minFacePixels : 0.0f;
    // Room for every corner and index of the instance, so the loops below
    // write without checking (the arrays keep their capacity across frames).
    size_t vertexCount = m_vertices.size(), indexCount = m_indices.size();
    m_vertices.resize(vertexCount + p.corners.size());
    m_indices.resize(indexCount + p.indices.size());
    BatchVertex* const vertexOut = m_vertices.data();
    uint32_t* const indexOut = m_indices.data();
    for (const Face& f : p.faces) {
        const Corner* corners = &p.corners[f.firstCorner];
        const glm::vec3 first = m * corners[0].position + t;
        const glm::vec3 toEye = L.eye - first;
        const float facing = glm::dot(cof * f.normal, toEye);
        if (facing <= 0.0f) continue;  // turned from the eye
        if (dropSmall) {
            const float seen = f.area * facing * pixelScale, d2 = glm::dot(toEye, toEye);
            if (seen * seen < d2 * d2 * d2) continue;  // under minFacePixels on screen
        }
        const glm::vec3 n = glm::normalize(m * (f.normal * invScale2));
        const float ndl = std::max(glm::dot(n, -L.lightDir), 0.0f);
        const glm::vec3 ambient = glm::mix(L.ground, L.sky, n.y * 0.5f + 0.5f) * tintLinear;
        const glm::vec3 sun = L.lightColor * ndl * tintLinear;
        const glm::vec3 offset = n * (L.normalOffset * (0.5f + (1.0f - std::clamp(ndl, 0.0f, 1.0f))));
        // The fog once a face, at its first corner: over the long fog ramp it
        // changes by a fraction of a percent across a small face (and a crowd
        // near the camera stands short of where it starts).
        const float fog = std::clamp((glm::distance(first, L.eye) - L.fogStart) * fogSpan, 0.0f, 1.0f) * L.fogAmount;
        const glm::vec3 faceAmbient = ambient * (1.0f - fog), faceSun = sun * (1.0f - fog), fogged = L.fogColor * fog;
        const auto base = static_cast<uint32_t>(vertexCount);
        for (uint32_t c = 0; c < f.cornerCount; ++c) {
            const Corner& k = corners[c];
            const glm::vec3 w = c == 0 ? first : m * k.position + t;
            const glm::vec3 albedo(k.albedo);
            const glm::vec3 a = albedo * faceAmbient + fogged;
            const glm::vec3 s = albedo * faceSun;
            const glm::vec3 q = w + offset;
            BatchVertex& v = vertexOut[vertexCount++];
            v.position[0] = w.x;
            v.position[1] = w.y;
            v.position[2] = w.z;
            v.shadowPoint[0] = q.x;
            v.shadowPoint[1] = q.y;
            v.shadowPoint[2] = q.z;
            v.ambient[0] = a.r;
            v.ambient[1] = a.g;
            v.ambient[2] = a.b;
            v.ambient[3] = k.albedo.a * tint.a;
            v.sun[0] = s.r;
            v.sun[1] = s.g;
            v.sun[2] = s.b;
            v.glow[0] = glowBytes[0];
            v.glow[1] = glowBytes[1];
            v.glow[2] = glowBytes[2];
            v.glow[3] = glowBytes[3];
        }
        const uint32_t* idx = &p.indices[f.firstIndex];
        for (uint32_t i = 0; i < f.indexCount; ++i) indexOut[indexCount++] = base + idx[i];
    }
    m_vertices.resize(vertexCount);  // the faces left out
    m_indices.resize(indexCount);
}

}  // namespace bt::render
