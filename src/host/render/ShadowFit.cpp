#include "host/render/ShadowFit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace bt::render {

namespace {

struct Collector {
    std::array<glm::vec3, 64> points{};
    int count = 0;
    void Add(const glm::vec3& p) {
        if (count < static_cast<int>(points.size())) points[static_cast<size_t>(count++)] = p;
    }
};

// Adds the part of segment a-b that lies between y = 0 and y = height.
void AddClipped(Collector& c, glm::vec3 a, glm::vec3 b, float height) {
    float t0 = 0.0f, t1 = 1.0f;
    const float dy = b.y - a.y;
    for (const float plane : {0.0f, height}) {
        const bool below = plane == 0.0f;  // keep y >= 0, or keep y <= height
        const float sa = below ? a.y - plane : plane - a.y;
        const float ds = below ? dy : -dy;
        if (std::abs(ds) < 1e-6f) {
            if (sa < 0.0f) return;
            continue;
        }
        const float t = -sa / ds;
        if (ds > 0.0f) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return;
    c.Add(a + (b - a) * t0);
    c.Add(a + (b - a) * t1);
}

}  // namespace

ShadowFrame FitShadow(const glm::mat4& cameraViewProj, const glm::vec3& lightDirection, float distance, float height,
                      int mapSize) {
    const glm::mat4 inv = glm::inverse(cameraViewProj);
    const auto unproject = [&](float x, float y, float z) {
        const glm::vec4 p = inv * glm::vec4(x, y, z, 1.0f);
        return glm::vec3(p) / p.w;
    };
    const std::array<glm::vec2, 4> corners{glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)};
    std::array<glm::vec3, 4> nearPts{}, farPts{};
    for (size_t i = 0; i < 4; ++i) {
        nearPts[i] = unproject(corners[i].x, corners[i].y, -1.0f);
        const glm::vec3 f = unproject(corners[i].x, corners[i].y, 1.0f);
        const glm::vec3 d = f - nearPts[i];
        const float len = glm::length(d);
        farPts[i] = len > distance ? nearPts[i] + d * (distance / len) : f;
    }
    Collector c;
    for (size_t i = 0; i < 4; ++i) {
        AddClipped(c, nearPts[i], farPts[i], height);            // side edges
        AddClipped(c, farPts[i], farPts[(i + 1) % 4], height);   // far rectangle
        AddClipped(c, nearPts[i], nearPts[(i + 1) % 4], height); // near rectangle
    }
    if (c.count == 0) {
        // Nothing of the slab is in view (looking at the sky): keep a small
        // volume below the camera so the matrix stays valid.
        const glm::vec3 below = nearPts[0] * glm::vec3(1, 0, 1);
        c.Add(below - glm::vec3(1, 0, 1));
        c.Add(below + glm::vec3(1, 0, 1));
    }

    glm::vec3 dir = glm::normalize(lightDirection);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f), dir, up);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < c.count; ++i) {
        const glm::vec3 p = glm::vec3(view * glm::vec4(c.points[static_cast<size_t>(i)], 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Square texels: both sides use the larger extent; snap to the texel grid.
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, 1.0f}) * 1.02f;
    const float texel = extent / static_cast<float>(std::max(mapSize, 1));
    const glm::vec2 centre = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
    glm::vec2 minXY = centre - glm::vec2(extent * 0.5f);
    minXY = glm::floor(minXY / texel) * texel;
    const glm::vec2 maxXY = minXY + glm::vec2(extent);
    // Casters up to `height` above the receivers, towards the sun.
    const float towardsSun = height / std::max(std::abs(dir.y), 0.2f) + 2.0f;
    const float nearPlane = -hi.z - towardsSun;
    const float farPlane = -lo.z + 1.0f;
    const glm::mat4 proj = glm::ortho(minXY.x, maxXY.x, minXY.y, maxXY.y, nearPlane, farPlane);
    return ShadowFrame{proj * view, texel};
}

}  // namespace bt::render
