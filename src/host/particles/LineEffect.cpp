/*
 * Computes the points of a jagged line between two scene objects. Refresh draws a random offset
 * for each inner point, and Simulate lays the points evenly along the current line and adds those
 * offsets. Allocate keeps both arrays at segments + 1 entries, while enabling and disabling the
 * component add it to and take it from the shared LiveList.
 */
#include "host/particles/LineEffect.h"

#include "host/particles/LiveList.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "host/Engine.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/SceneObject.h"

namespace bt {

namespace {

constexpr int32_t MAX_SEGMENTS = 64;

}  // namespace

void LineEffect::Reflect(Fields<LineEffect>& f) {
    f.Field("start", &LineEffect::start)
        .Field("end", &LineEffect::end)
        .Field("segments", &LineEffect::segments)
        .Field("jitter", &LineEffect::jitter)
        .Field("refreshInterval", &LineEffect::refreshInterval)
        .Field("width", &LineEffect::width)
        .Field("color", &LineEffect::color)
        .Field("unscaledTime", &LineEffect::unscaledTime);
    f.Operation("Refresh", &LineEffect::Refresh);
}

LineEffect::LineEffect() = default;

LineEffect::~LineEffect() {
    Unregister();
}

std::span<LineEffect* const> LineEffect::All() {
    return LiveList<LineEffect>::All();
}

// Reached from OnDisable, OnDestroyed and the destructor; m_registered turns the repeated calls
// into no-ops.
void LineEffect::Unregister() {
    LiveList<LineEffect>::Remove(this, m_registered);
}

// Clamps segments in place and returns true only if the arrays were resized. A value of 0 becomes
// 1, giving 2 points, so Simulate never divides by n - 1 = 0.
bool LineEffect::Allocate() {
    segments = std::clamp(segments, 1, MAX_SEGMENTS);
    const size_t n = static_cast<size_t>(segments) + 1;
    if (m_points.size() == n) return false;
    m_points.assign(n, glm::vec3(0.0f));
    m_offsets.assign(n, glm::vec3(0.0f));
    m_pointCount = 0;
    return true;
}

void LineEffect::OnCreate() {
    Allocate();
}

void LineEffect::OnEnable() {
    LiveList<LineEffect>::Add(this, m_registered);
    Refresh();
}

void LineEffect::OnDisable() {
    Unregister();
}

void LineEffect::OnDestroyed() {
    Unregister();
}

void LineEffect::Refresh() {
    Allocate();
    Random& rng = GetScene().GetEngine().CosmeticRng(CosmeticStream::PARTICLES);
    for (size_t i = 0; i < m_offsets.size(); ++i) {
        const bool endPoint = i == 0 || i + 1 == m_offsets.size();
        m_offsets[i] = endPoint ? glm::vec3(0.0f) : rng.InsideUnitSphere() * jitter;
    }
    m_sinceRefresh = 0.0f;
}

void LineEffect::Simulate(float dt) {
    // With refreshInterval 0.05 and steps of 0.02, the third step reaches 0.06 and redraws.
    // Refresh sets the timer to zero, so one long step gives one new shape.
    m_sinceRefresh += dt;
    // A new segment count gets a new shape at once.
    if (Allocate() || (refreshInterval > 0.0f && m_sinceRefresh >= refreshInterval)) Refresh();
    SceneObject* e = end.Get();
    if (e == nullptr) {
        m_pointCount = 0;
        return;
    }
    SceneObject* s = start.Get();
    const glm::vec3 a = s != nullptr ? s->GetTransform().Position() : GetTransform().Position();
    const glm::vec3 b = e->GetTransform().Position();
    const glm::vec3 along = b - a;
    const float len2 = glm::dot(along, along);
    const size_t n = m_points.size();
    for (size_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        // Works on a copy, because the line may turn before the next refresh. For along (10, 0, 0)
        // and off (0.2, 0.1, 0), the projection below leaves (0, 0.1, 0).
        glm::vec3 off = m_offsets[i];
        // Only the part across the line: the bolt stays as long as the gap.
        if (len2 > 1e-8f) off -= along * (glm::dot(off, along) / len2);
        m_points[i] = a + along * u + off;
    }
    m_pointCount = n;
}

}  // namespace bt
