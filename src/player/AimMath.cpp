/*
 * Stateless helpers on vectors and quaternions; the spring's velocity is the one value that lives
 * between calls, and the caller holds it. Lengths below EPSILON count as zero, so that directions
 * are not computed by dividing by almost nothing.
 */
#include "player/AimMath.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace bt::aim {

namespace {
constexpr float EPSILON = 1e-6f;
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    const float len = glm::length(forward);
    if (len < EPSILON) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 f = forward / len;
    glm::vec3 u = up;
    // A forward along the default up leaves no sideways axis for the look-at. Up then becomes -z
    // for an upward forward and +z for a downward one, both perpendicular to it.
    if (glm::length(glm::cross(f, u)) < EPSILON) u = glm::vec3(0, 0, f.y > 0.0f ? -1.0f : 1.0f);
    return glm::quatLookAtLH(f, u);
}

float AngleDegrees(glm::vec3 a, glm::vec3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < EPSILON || lb < EPSILON) return 0.0f;
    // Rounding can push the cosine just past 1 or -1, where acos gives NaN.
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

glm::vec3 RotateTowards(glm::vec3 current, glm::vec3 target, float maxRadians, float maxLengthDelta) {
    const float lc = glm::length(current), lt = glm::length(target);
    auto moveTowards = [](float from, float to, float step) {
        // Lands exactly when the gap fits in the step: from 2 to 5, a step of 1 gives 3 and a step
        // of 4 gives 5.
        if (std::abs(to - from) <= step) return to;
        return from + (to > from ? step : -step);
    };
    if (lc < EPSILON || lt < EPSILON) {
        // No direction to turn: only the length moves.
        const glm::vec3 d = target - current;
        const float l = glm::length(d);
        return l <= maxLengthDelta || l < EPSILON ? target : current + d / l * maxLengthDelta;
    }
    const glm::vec3 a = current / lc, b = target / lt;
    const float angle = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    glm::vec3 dir = b;
    if (angle > maxRadians) {
        glm::vec3 axis = glm::cross(a, b);
        // Parallel vectors have a zero cross product, so an opposite target needs a chosen axis;
        // normalising the zero one would give NaN.
        if (glm::length(axis) < EPSILON) {
            axis = glm::cross(a, glm::vec3(0, 1, 0));
            axis = glm::length(axis) < EPSILON ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        }
        dir = glm::angleAxis(maxRadians, glm::normalize(axis)) * a;
    }
    return dir * moveTowards(lc, lt, maxLengthDelta);
}

glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime, float deltaTime) {
    if (deltaTime <= 0.0f) return current;
    // Keeps the division below finite when the smoothing time is zero.
    smoothTime = std::max(1e-4f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 change = current - target;
    // Needs the velocity from the previous call, so it comes before the update of velocity.
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 out = target + (change + temp) * decay;
    // Past the target: stop on it.
    if (glm::dot(target - current, out - target) > 0.0f) {
        out = target;
        velocity = glm::vec3(0.0f);
    }
    return out;
}

glm::quat LerpRotation(const glm::quat& from, const glm::quat& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    glm::quat b = to;
    // q and -q are the same rotation; flipping the sign picks the shorter arc.
    if (glm::dot(from, b) < 0.0f) b = -b;
    const glm::quat q(from.w + (b.w - from.w) * t, from.x + (b.x - from.x) * t, from.y + (b.y - from.y) * t,
                      from.z + (b.z - from.z) * t);
    const float len = glm::length(q);
    // Blending shortens the quaternion: halfway between two perpendicular unit ones its length is
    // about 0.707, so it is scaled back to 1.
    return len < EPSILON ? to : q / len;
}

}  // namespace bt::aim
