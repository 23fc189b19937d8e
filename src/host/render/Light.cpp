/*
 * Keeps a shared list of enabled lights in the order they were enabled, with Main returning the
 * front one. Disabling or destroying a light removes it, so the list holds no dead pointers.
 */
#include "host/render/Light.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace bt {

std::vector<Light*>& Light::Enabled() {
    static std::vector<Light*> lights;
    return lights;
}

Light::~Light() { std::erase(Enabled(), this); }

void Light::OnEnable() {
    auto& e = Enabled();
    if (std::find(e.begin(), e.end(), this) == e.end()) e.push_back(this);
}

void Light::OnDisable() { std::erase(Enabled(), this); }

Light* Light::Main() { return Enabled().empty() ? nullptr : Enabled().front(); }

glm::vec3 Light::Direction() const {
    const float len = glm::length(m_direction);
    // Written negated so that a NaN length also falls back to straight down.
    if (!(len > 1e-6f)) return glm::vec3(0.0f, -1.0f, 0.0f);
    return m_direction / len;
}

}  // namespace bt
