/*
 * Keeps a trail of world positions, oldest first, in a buffer whose first m_count entries are in
 * use. Each Simulate call ages the points, drops the expired ones from the front and then, while
 * emitting, moves the last point to the object or appends a new one. Width and colour are derived
 * from a point's age on request.
 */
#include "host/particles/TrailRenderer.h"

#include "host/particles/LiveList.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "host/SceneObject.h"

namespace bt {

namespace {

constexpr int32_t MAX_POINTS_LIMIT = 4096;

}  // namespace

void TrailRenderer::Reflect(Fields<TrailRenderer>& f) {
    f.Field("time", &TrailRenderer::time)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("startColor", &TrailRenderer::startColor)
        .Field("endColor", &TrailRenderer::endColor)
        .Field("maxPoints", &TrailRenderer::maxPoints)
        .Field("emitting", &TrailRenderer::emitting)
        .Field("unscaledTime", &TrailRenderer::unscaledTime);
    f.Operation("Clear", &TrailRenderer::Clear);
}

TrailRenderer::TrailRenderer() = default;

TrailRenderer::~TrailRenderer() {
    Unregister();
}

std::span<TrailRenderer* const> TrailRenderer::All() {
    return LiveList<TrailRenderer>::All();
}

void TrailRenderer::Unregister() {
    LiveList<TrailRenderer>::Remove(this, m_registered);
}

void TrailRenderer::Allocate() {
    // Two is the least that holds a fixed point and the moving head. Unlike a particle buffer, a
    // resized trail loses its points.
    maxPoints = std::clamp(maxPoints, 2, MAX_POINTS_LIMIT);
    if (m_points.size() == static_cast<size_t>(maxPoints)) return;
    m_points.assign(static_cast<size_t>(maxPoints), TrailPoint{});
    m_count = 0;
}

void TrailRenderer::OnCreate() {
    Allocate();
}

void TrailRenderer::OnEnable() {
    LiveList<TrailRenderer>::Add(this, m_registered);
}

void TrailRenderer::OnDisable() {
    Unregister();
}

void TrailRenderer::OnDestroyed() {
    Unregister();
}

float TrailRenderer::WidthAt(float age) const {
    // A lifetime of zero or less yields the end value instead of dividing by it.
    const float u = time > 0.0f ? std::clamp(age / time, 0.0f, 1.0f) : 1.0f;
    return glm::mix(startWidth, endWidth, u);
}

glm::vec4 TrailRenderer::ColorAt(float age) const {
    const float u = time > 0.0f ? std::clamp(age / time, 0.0f, 1.0f) : 1.0f;
    return glm::mix(startColor, endColor, u);
}

void TrailRenderer::Push(const glm::vec3& p) {
    // When full, the oldest point is shifted out.
    if (m_count == m_points.size()) {
        std::move(m_points.begin() + 1, m_points.end(), m_points.begin());
        --m_count;
    }
    m_points[m_count++] = TrailPoint{p, 0.0f};
}

void TrailRenderer::Simulate(float dt) {
    Allocate();
    for (size_t i = 0; i < m_count; ++i) m_points[i].age += dt;
    // Points are appended at age 0 and age together, so the expired ones are all at the front.
    size_t expired = 0;
    while (expired < m_count && m_points[expired].age > time) ++expired;
    if (expired > 0) {
        std::move(m_points.begin() + static_cast<std::ptrdiff_t>(expired),
                  m_points.begin() + static_cast<std::ptrdiff_t>(m_count), m_points.begin());
        m_count -= expired;
    }
    // With emission off, the remaining points, head included, just age away.
    if (!emitting) return;
    const glm::vec3 here = GetTransform().Position();
    if (m_count == 0) {
        Push(here);
        return;
    }
    // Spacing is measured from the point before the head, since the head moves along. With
    // distance 0.1 and points at 0 and 0.12, reaching 0.15 leaves 0.12 behind; 0.19 only moves the
    // head; 0.23 leaves 0.19 behind.
    TrailPoint& head = m_points[m_count - 1];
    if (m_count == 1) {
        // The first point marks where the trail starts.
        if (glm::distance(head.position, here) >= minVertexDistance)
            Push(here);
        else
            head.age = 0.0f;
    } else if (head.position != here &&
               glm::distance(m_points[m_count - 2].position, here) >= minVertexDistance) {
        Push(here);  // the old head stays behind as a point of the trail
    } else {
        head = TrailPoint{here, 0.0f};
    }
}

}  // namespace bt
