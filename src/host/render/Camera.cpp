#include "host/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "host/SceneObject.h"
#include "host/Transform.h"

namespace bt {

std::vector<Camera*>& Camera::Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}

Camera::~Camera() { std::erase(Enabled(), this); }

void Camera::OnEnable() {
    auto& e = Enabled();
    if (std::find(e.begin(), e.end(), this) == e.end()) e.push_back(this);
}

void Camera::OnDisable() { std::erase(Enabled(), this); }

Camera* Camera::Main() {
    Camera* first = nullptr;
    for (Camera* c : Enabled()) {
        if (c->m_main) return c;
        if (first == nullptr) first = c;
    }
    return first;
}

// The scene's frame is left-handed (right +X, up +Y, forward +Z) while GL's
// view space is right-handed (forward -Z): the camera's right maps to screen
// right, its up to screen up, its forward into the screen. The mirror this
// takes turns front faces clockwise on screen (the renderer sets that).
glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const glm::vec3 eye = t.Position();
    const glm::quat q = t.Rotation();
    const glm::vec3 r = q * glm::vec3(1, 0, 0), u = q * glm::vec3(0, 1, 0), f = q * glm::vec3(0, 0, 1);
    glm::mat4 v(1.0f);
    v[0][0] = r.x;
    v[1][0] = r.y;
    v[2][0] = r.z;
    v[0][1] = u.x;
    v[1][1] = u.y;
    v[2][1] = u.z;
    v[0][2] = -f.x;
    v[1][2] = -f.y;
    v[2][2] = -f.z;
    v[3][0] = -glm::dot(r, eye);
    v[3][1] = -glm::dot(u, eye);
    v[3][2] = glm::dot(f, eye);
    return v;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    const float fov = std::clamp(m_fieldOfView, 1.0f, 179.0f);
    const float n = std::max(m_near, 0.001f);
    const float f = std::max(m_far, n + 0.01f);
    return glm::perspective(glm::radians(fov), std::max(aspect, 0.01f), n, f);
}

std::optional<glm::vec2> Camera::WorldToScreenPoint(const glm::vec3& world, glm::vec2 screenSize) const {
    const glm::vec4 clip = ProjectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * ViewMatrix() *
                           glm::vec4(world, 1.0f);
    if (clip.w <= 0.0f) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::vec2((ndc.x * 0.5f + 0.5f) * screenSize.x, (0.5f - ndc.y * 0.5f) * screenSize.y);
}

Ray Camera::ScreenPointToRay(glm::vec2 pixel, glm::vec2 screenSize) const {
    const glm::mat4 inv =
        glm::inverse(ProjectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * ViewMatrix());
    const glm::vec2 ndc(pixel.x / std::max(screenSize.x, 1.0f) * 2.0f - 1.0f,
                        1.0f - pixel.y / std::max(screenSize.y, 1.0f) * 2.0f);
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    a /= a.w;
    b /= b.w;
    return Ray{glm::vec3(a), glm::normalize(glm::vec3(b - a))};
}

}  // namespace bt
