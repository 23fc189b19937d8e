#pragma once
// Vector and rotation helpers of the player's movement and aim: a facing
// from a direction, turning a direction towards another by a bounded step,
// critically damped smoothing of a vector, and a normalised rotation lerp.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace bt::aim {

// Rotation whose forward (+z) points along `forward`, with `up` kept as the
// upward side. A zero direction gives the identity; a direction along `up`
// turns about the world x axis instead of failing.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0, 1, 0));

// Angle between two directions in degrees, 0 when either is (nearly) zero.
float AngleDegrees(glm::vec3 a, glm::vec3 b);

// `current` turned towards `target` by at most maxRadians, its length moved
// towards the target's by at most maxLengthDelta. Opposite directions turn
// about the world up axis (about world x when they lie along it).
glm::vec3 RotateTowards(glm::vec3 current, glm::vec3 target, float maxRadians, float maxLengthDelta);

// Critically damped spring from `current` towards `target`: `velocity` is
// the spring's state between calls, smoothTime roughly the seconds to get
// there. Never overshoots the target.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime, float deltaTime);

// Normalised linear interpolation along the shorter way, t clamped to [0, 1].
glm::quat LerpRotation(const glm::quat& from, const glm::quat& to, float t);

}  // namespace bt::aim
