// Fitting of the sun's shadow volume to the camera's view.

#include <gtest/gtest.h>

#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "host/render/ShadowFit.h"

namespace {

using bt::render::FitShadow;

glm::mat4 TopDownCamera(glm::vec3 eye, float pitchDegrees) {
    const float p = glm::radians(pitchDegrees);
    const glm::vec3 forward(0.0f, -std::sin(p), std::cos(p));
    return glm::perspective(glm::radians(50.0f), 16.0f / 9.0f, 0.5f, 300.0f) *
           glm::lookAt(eye, eye + forward, glm::vec3(0, 1, 0));
}

bool Inside(const glm::mat4& m, glm::vec3 p) {
    const glm::vec4 c = m * glm::vec4(p, 1.0f);
    const glm::vec3 n = glm::vec3(c) / c.w;
    return n.x >= -1.0f && n.x <= 1.0f && n.y >= -1.0f && n.y <= 1.0f && n.z >= -1.0f && n.z <= 1.0f;
}

// Where the camera ray through an NDC point meets the plane y = h, if that
// is in front of the camera and within `distance`.
std::optional<glm::vec3> Hit(const glm::mat4& viewProj, glm::vec2 ndc, float h, float distance) {
    const glm::mat4 inv = glm::inverse(viewProj);
    glm::vec4 a = inv * glm::vec4(ndc, -1, 1), b = inv * glm::vec4(ndc, 1, 1);
    const glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    const float t = (h - pa.y) / (pb.y - pa.y);
    if (!(t > 0.0f) || t * glm::length(pb - pa) > distance) return std::nullopt;
    return pa + (pb - pa) * t;
}

TEST(ShadowFitTest, EveryVisibleReceiverAndItsCasterIsInsideTheVolume) {
    const glm::vec3 sun = glm::normalize(glm::vec3(-0.55f, -1.0f, -0.35f));
    for (const glm::vec3 eye : {glm::vec3(0, 19, -13.5f), glm::vec3(37, 25, 80)}) {
        const glm::mat4 vp = TopDownCamera(eye, 55.0f);
        const auto frame = FitShadow(vp, sun, 110.0f, 45.0f, 2048);
        int checked = 0;
        for (float x = -1.0f; x <= 1.0f; x += 0.25f) {
            for (float y = -1.0f; y <= 1.0f; y += 0.25f) {
                for (float h : {0.0f, 10.0f, 40.0f}) {
                    const auto hit = Hit(vp, {x, y}, h, 110.0f);
                    if (!hit) continue;
                    ++checked;
                    const glm::vec3 receiver = *hit;
                    ASSERT_TRUE(Inside(frame.viewProj, receiver)) << x << "," << y << " h " << h;
                    // A caster up to the tallest building above it, towards the sun.
                    const float up = 45.0f - h;
                    const glm::vec3 caster = receiver - sun * (up / -sun.y);
                    EXPECT_TRUE(Inside(frame.viewProj, caster)) << x << "," << y << " h " << h;
                }
            }
        }
        EXPECT_GT(checked, 100);
        // Texels small enough for crisp character shadows (under 5 cm).
        EXPECT_LT(frame.texelWorld, 0.05f);
        EXPECT_GT(frame.texelWorld, 0.0f);
    }
}

TEST(ShadowFitTest, MovingTheCameraMovesTheVolumeInWholeTexels) {
    const glm::vec3 sun = glm::normalize(glm::vec3(-0.55f, -1.0f, -0.35f));
    const auto a = FitShadow(TopDownCamera({0, 19, -13.5f}, 55.0f), sun, 110.0f, 45.0f, 2048);
    const auto b = FitShadow(TopDownCamera({0.0137f, 19, -13.4871f}, 55.0f), sun, 110.0f, 45.0f, 2048);
    ASSERT_NEAR(a.texelWorld, b.texelWorld, 1e-5f);
    // The same world point lands on the same sub-texel position in both maps.
    const glm::vec3 p(3.3f, 0.0f, 7.7f);
    const glm::vec4 ca = a.viewProj * glm::vec4(p, 1), cb = b.viewProj * glm::vec4(p, 1);
    const float ta = (ca.x * 0.5f + 0.5f) * 2048.0f, tb = (cb.x * 0.5f + 0.5f) * 2048.0f;
    const float fa = ta - std::floor(ta), fb = tb - std::floor(tb);
    EXPECT_NEAR(std::min(std::abs(fa - fb), 1.0f - std::abs(fa - fb)), 0.0f, 0.02f);
}

}  // namespace
