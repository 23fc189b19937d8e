#pragma once
// The scene's directional light (the sun): the direction its rays travel, a
// colour and intensity, and the soft ambient of a sky colour from above and
// a ground colour from below. The first enabled light is used; with none the
// renderer's default sun shines.

#include <vector>

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Light : public Component {
public:
    static void Reflect(Fields<Light>& f) {
        f.Field("direction", &Light::m_direction)
            .Field("color", &Light::m_color)
            .Field("intensity", &Light::m_intensity)
            .Field("ambientColor", &Light::m_ambientColor)
            .Field("groundColor", &Light::m_groundColor)
            .Field("shadows", &Light::m_shadows);
    }
    ~Light() override;

    static Light* Main();

    // Unit direction the light travels (down is negative Y).
    glm::vec3 Direction() const;
    void SetDirection(const glm::vec3& d) { m_direction = d; }
    const glm::vec3& Color() const { return m_color; }
    float Intensity() const { return m_intensity; }
    const glm::vec3& AmbientColor() const { return m_ambientColor; }
    const glm::vec3& GroundColor() const { return m_groundColor; }
    bool Shadows() const { return m_shadows; }
    void SetShadows(bool on) { m_shadows = on; }
    void SetColor(const glm::vec3& c) { m_color = c; }
    void SetIntensity(float i) { m_intensity = i; }
    void SetAmbient(const glm::vec3& sky, const glm::vec3& ground) {
        m_ambientColor = sky;
        m_groundColor = ground;
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static std::vector<Light*>& Enabled();
    glm::vec3 m_direction{-0.45f, -1.0f, -0.35f};
    glm::vec3 m_color{1.0f, 0.95f, 0.86f};
    float m_intensity = 1.0f;
    glm::vec3 m_ambientColor{0.62f, 0.70f, 0.80f};
    glm::vec3 m_groundColor{0.42f, 0.38f, 0.34f};
    bool m_shadows = true;
};

}  // namespace bt
