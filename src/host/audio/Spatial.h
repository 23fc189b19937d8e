#pragma once
// Where a positional sound sits in the stereo picture: panned by its
// horizontal place in the camera's view, quieter with distance from the
// camera. The view's width is taken at a fixed aspect, so the mix is the
// same whatever the window's shape, and the same in a headless run.

#include <glm/vec3.hpp>

namespace bt {

// The camera the mix listens from: its place, its right and forward axes
// (unit, in world space) and its vertical field of view.
struct AudioListener {
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float verticalFovDegrees = 50.0f;
};

struct StereoGain {
    float left = 1.0f;
    float right = 1.0f;
};

namespace spatial {

// The aspect at which the view's horizontal extent is measured.
constexpr float REFERENCE_ASPECT = 16.0f / 9.0f;

// -1 at the left edge of the view, +1 at the right edge, 0 in the middle;
// beyond the edges it stays at +-1. A point behind the camera is at the edge
// of its side.
float ScreenPan(const AudioListener& listener, const glm::vec3& point);

// Equal-power pan of a position in [-1, 1], scaled so that the middle gives
// 1 on both channels (as an unpanned sound) and L^2 + R^2 = 2 everywhere.
StereoGain EqualPower(float pan);

// 1 within minDistance, minDistance / d beyond it, fading to 0 over the last
// fifth of the way to maxDistance, 0 past it.
float DistanceGain(float distance, float minDistance, float maxDistance);

}  // namespace spatial
}  // namespace bt
