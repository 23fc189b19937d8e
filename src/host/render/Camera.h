#pragma once
// A perspective camera. It looks along its object's forward axis (+Z) with
// its object's up (+Y). The scene's main camera is the first active camera
// flagged "main", else the first active camera.

#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

class Camera : public Component {
public:
    static void Reflect(Fields<Camera>& f) {
        f.Field("fieldOfView", &Camera::m_fieldOfView)
            .Field("near", &Camera::m_near)
            .Field("far", &Camera::m_far)
            .Field("clearColor", &Camera::m_clearColor)
            .Field("main", &Camera::m_main);
    }
    ~Camera() override;

    // The main camera among the enabled cameras of active objects; null if none.
    static Camera* Main();

    float FieldOfView() const { return m_fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    float Near() const { return m_near; }
    float Far() const { return m_far; }
    void SetClipPlanes(float nearPlane, float farPlane) {
        m_near = nearPlane;
        m_far = farPlane;
    }
    const glm::vec4& ClearColor() const { return m_clearColor; }
    void SetClearColor(const glm::vec4& c) { m_clearColor = c; }
    bool IsMain() const { return m_main; }
    void SetMain(bool main) { m_main = main; }

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;

    // Screen pixels (origin top left) of a world point; nullopt behind the camera.
    std::optional<glm::vec2> WorldToScreenPoint(const glm::vec3& world, glm::vec2 screenSize) const;
    // The ray from the camera through a screen pixel (origin top left).
    Ray ScreenPointToRay(glm::vec2 pixel, glm::vec2 screenSize) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static std::vector<Camera*>& Enabled();
    float m_fieldOfView = 50.0f;
    float m_near = 0.3f;
    float m_far = 400.0f;
    glm::vec4 m_clearColor{0.53f, 0.66f, 0.74f, 1.0f};
    bool m_main = false;
};

}  // namespace bt
