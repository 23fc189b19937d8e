/*
 * Stateless arithmetic that projects a point into the listener's view to get a pan, and maps pans
 * and distances to gains.
 */
#include "host/audio/Spatial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace bt::spatial {

float ScreenPan(const AudioListener& l, const glm::vec3& point) {
    const glm::vec3 d = point - l.position;
    const float x = glm::dot(d, l.right);
    const float z = glm::dot(d, l.forward);
    const float halfWidth =
        std::tan(std::clamp(l.verticalFovDegrees, 1.0f, 179.0f) * 0.5f * std::numbers::pi_v<float> / 180.0f) *
        REFERENCE_ASPECT;
    // At or behind the camera's plane the division below would blow up or swap the sides, so only
    // the sign of x counts.
    if (z <= 1e-4f) return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    return std::clamp(x / (z * halfWidth), -1.0f, 1.0f);
}

StereoGain EqualPower(float pan) {
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * std::numbers::pi_v<float>;
    return {std::numbers::sqrt2_v<float> * std::cos(a), std::numbers::sqrt2_v<float> * std::sin(a)};
}

float DistanceGain(float distance, float minDistance, float maxDistance) {
    const float lo = std::max(minDistance, 0.01f);
    if (distance <= lo) return 1.0f;
    if (distance >= maxDistance) return 0.0f;
    const float g = lo / distance;
    // With lo = 1 and maxDistance = 11 the fade starts at 9; at distance 10 the gain is 0.1 * (1 /
    // 2) = 0.05.
    const float fadeStart = maxDistance - 0.2f * (maxDistance - lo);
    return distance <= fadeStart ? g : g * (maxDistance - distance) / (maxDistance - fadeStart);
}

}  // namespace bt::spatial
